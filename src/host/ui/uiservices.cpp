#include "host/ui/uiservices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include <stdexcept>

namespace {
UiServices *g_services = nullptr;
}

UiServices::~UiServices() = default;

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

void UiServices::progressStart(const QString &, qint64)
{
    busyStart(QApplication::activeWindow());
}

bool UiServices::progressUpdate(qint64)
{
    return true;
}

void UiServices::progressStop()
{
    busyStop();
}

bool UiServices::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
