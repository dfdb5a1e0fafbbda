/*
 * Holds the one installed UiServices pointer, which it neither owns nor deletes, and supplies the
 * base class defaults: page previews go through previewReport and save choices through chooseFile,
 * while long work runs on the calling thread.
 */
#include "host/ui/uiservices.h"

#include "host/report/reportrenderer.h"

#include <QDesktopServices>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QUrl>

#include <stdexcept>

namespace {
UiServices *g_services = nullptr;
}

UiServices::~UiServices() = default;

WorkProgress::~WorkProgress() = default;

void UiServices::previewPages(const QString &title, const QPageLayout &pageLayout, const PagesFn &pages)
{
    // Captures by reference, so previewReport has to call it before returning.
    previewReport(title, [&](QPagedPaintDevice &device) {
        // Set first, because pages() lays the report out for the device as it finds it.
        device.setPageLayout(pageLayout);
        const std::unique_ptr<PagedReport> report = pages(device);
        const int total = report->pageCount();
        QPainter painter(&device);
        for (int i = 0; i < total; ++i) {
            // A paged device starts on its first page, so three pages need two calls.
            if (i > 0)
                device.newPage();
            report->paintPage(painter, i);
        }
    });
}

bool UiServices::runWithProgress(const ProgressText &, const WorkFn &work)
{
    struct Inline final : WorkProgress
    {
        void report(int, int) override {}
        bool cancelled() const override { return false; }
    } progress;
    work(progress);
    return true;
}

UiServices &UiServices::instance()
{
    if (!g_services)
        throw std::logic_error("UiServices: nenhuma implementação instalada");
    return *g_services;
}

void UiServices::install(UiServices *services)
{
    g_services = services;
}

bool UiServices::installed()
{
    return g_services != nullptr;
}

QString UiServices::chooseSaveFile(const QString &caption, const QString &filter, const QString &)
{
    return chooseFile(caption, filter, true);
}

bool UiServices::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
