#include "host/report/reportrenderer.h"

#include "host/report/reporterror.h"
#include "host/report/reportpagecomposer.h"
#include "host/report/reportpagination.h"
#include "host/report/reportpaintercanvas.h"

#include <QPagedPaintDevice>
#include <QPainter>

namespace {

// A whole document's pages, laid out as far as asked, for painting on a device.
struct DocumentPages
{
    DocumentPages(const ReportDocument &doc, const RenderOptions &options)
        : composer(doc.layout, doc.contexts, [&doc](size_t i) -> const ReportBand & { return doc.bands[i]; },
                   options.generatedAt),
          paginator(doc.bands.size(), [this](size_t i) { return composer.box(i); }, composer.geometry())
    {
    }
    ReportPageComposer composer;
    reportpagination::Paginator paginator;
};

double pixelsPerMm(const QPaintDevice &device) { return device.logicalDpiY() / 25.4; }

} // namespace

ReportRenderer::ReportRenderer(const ReportDocument &document) : m_doc(document) {}

QPageLayout ReportRenderer::pageLayout(const ReportLayout &layout) { return ReportPageComposer::pageLayout(layout); }

int ReportRenderer::render(QPagedPaintDevice &device, const RenderOptions &options) const
{
    device.setPageLayout(pageLayout(m_doc.layout));
    DocumentPages pages(m_doc, options);
    pages.paginator.advance(m_doc.bands.size());
    const int total = int(pages.paginator.pages().size());
    QPainter p;
    if (!p.begin(&device))
        throw EReportError({ReportError::Kind::Io, QStringLiteral("Não foi possível iniciar a impressão do relatório.")});
    ReportPainterCanvas canvas(p, pixelsPerMm(device));
    for (int i = 0; i < total; ++i) {
        if (options.cancelled && options.cancelled()) {
            p.end();
            return -1;
        }
        if (i > 0)
            device.newPage();
        pages.composer.paintPage(canvas, pages.paginator.pages()[size_t(i)], i + 1, total);
        if (options.progress)
            options.progress(i + 1, total);
    }
    p.end();
    return total;
}

// ---- PagedReport ----

struct PagedReport::Impl
{
    Impl(const ReportDocument &doc, const QPaintDevice &device, const RenderOptions &options)
        : pages(doc, options), scale(pixelsPerMm(device))
    {
    }
    DocumentPages pages;
    double scale;
};

PagedReport::PagedReport(const ReportDocument &document, const QPaintDevice &layoutDevice, const RenderOptions &options)
    : m_impl(std::make_unique<Impl>(document, layoutDevice, options))
{
}

PagedReport::~PagedReport() = default;

bool PagedReport::layOut(size_t bands) { return m_impl->pages.paginator.advance(bands); }
bool PagedReport::laidOut() const { return m_impl->pages.paginator.done(); }
int PagedReport::pagesReady() const { return m_impl->pages.paginator.completePages(); }

int PagedReport::pageCount()
{
    m_impl->pages.paginator.advance(std::numeric_limits<size_t>::max());
    return int(m_impl->pages.paginator.pages().size());
}

void PagedReport::paintPage(QPainter &painter, int index)
{
    if (index < 0 || index >= pagesReady())
        return;
    const reportpagination::Paginator &p = m_impl->pages.paginator;
    ReportPainterCanvas canvas(painter, m_impl->scale);
    m_impl->pages.composer.paintPage(canvas, p.pages()[size_t(index)], index + 1,
                                     p.done() ? int(p.pages().size()) : 0);
}
