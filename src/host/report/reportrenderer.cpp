/*
 * Turns report bands into painted pages, from one of two sources. A finished document is indexed
 * directly, while a stream pulls query rows through a cursor into a builder and offers the bands
 * that are settled so far. Either way a paginator asks the composer for the box of a band and
 * gathers bands into pages, and the composer then paints a page on a canvas scaled to the device.
 * Bands are fetched through callbacks into the source, so the source has to stay alive while pages
 * are laid out or painted.
 */
#include "host/report/reportrenderer.h"

#include "host/report/reportbandbuilder.h"
#include "host/report/reporterror.h"
#include "host/report/reportpagecomposer.h"
#include "host/report/reportpagination.h"
#include "host/report/reportpaintercanvas.h"
#include "host/report/reportquery.h"

#include <QPagedPaintDevice>
#include <QPainter>

namespace {

// A whole document's pages, laid out as far as asked, for painting on a device.
struct DocumentPages
{
    // The callbacks capture `this` and `doc`, so this object must stay where it was built and the
    // document must outlive it. The composer is declared first because the paginator takes its
    // geometry during construction.
    DocumentPages(const ReportDocument &doc, const RenderOptions &options)
        : composer(doc.layout, doc.contexts, [&doc](size_t i) -> const ReportBand & { return doc.bands[i]; },
                   options.generatedAt),
          paginator(doc.bands.size(), [this](size_t i) { return composer.box(i); }, composer.geometry())
    {
    }
    ReportPageComposer composer;
    reportpagination::Paginator paginator;
};

// There are 25.4 mm to the inch, so a device of 254 dpi gives 10 pixels per mm.
double pixelsPerMm(const QPaintDevice &device) { return device.logicalDpiY() / 25.4; }

} // namespace

ReportRenderer::ReportRenderer(const ReportDocument &document) : m_doc(document) {}

QPageLayout ReportRenderer::pageLayout(const ReportLayout &layout) { return ReportPageComposer::pageLayout(layout); }

int ReportRenderer::render(QPagedPaintDevice &device, const RenderOptions &options) const
{
    // Set before the painter begins, so that the first page already has this size and orientation.
    device.setPageLayout(pageLayout(m_doc.layout));
    DocumentPages pages(m_doc, options);
    // Every band is placed before anything is painted, because each page is painted with the
    // total.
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
        // Beginning the painter already opened the first page; a call for i = 0 would leave a
        // blank one in front.
        if (i > 0)
            device.newPage();
        pages.composer.paintPage(canvas, pages.paginator.pages()[size_t(i)], i + 1, total);
        if (options.progress)
            options.progress(i + 1, total);
    }
    p.end();
    return total;
}

// ---- ReportStream ----

struct ReportStream::Impl
{
    // Members are built in declaration order: the cursor is given the copies of layout and params
    // held here, not the caller's, and the builder needs the cursor's columns. Keep both declared
    // after what they are given.
    Impl(const QSqlDatabase &db, const ReportLayout &l, const ReportParams &p)
        : layout(l), params(p), cursor(std::make_unique<ReportQueryCursor>(db, layout, params)),
          builder(std::make_unique<ReportBandBuilder>(layout, params, cursor->columns(), bands, contexts, groups))
    {
    }
    ReportLayout layout;
    ReportParams params;
    ReportBandQueue bands;
    std::vector<ReportPageContext> contexts;
    std::vector<ReportGroupSummary> groups;
    std::unique_ptr<ReportQueryCursor> cursor;
    std::unique_ptr<ReportBandBuilder> builder;
    QVariantList row;
    int index = 0;
};

ReportStream::ReportStream(const QSqlDatabase &db, const ReportLayout &layout, const ReportParams &params)
    : m_impl(std::make_unique<Impl>(db, layout, params))
{
}

ReportStream::~ReportStream() = default;

bool ReportStream::read(int rows)
{
    Impl &d = *m_impl;
    // A null cursor marks the end, so reading again does nothing. The end shows only when next()
    // fails: with 5 rows in all, read(5) still returns false and the following call finishes.
    for (int n = 0; n < rows && d.cursor; ++n) {
        if (!d.cursor->next(d.row)) {
            // finish() must run before the builder is dropped, since from then on bandCount()
            // counts the whole queue instead of the settled bands.
            d.builder->finish();
            d.builder.reset();
            d.cursor.reset(); // the query and its read-only hold end here
            break;
        }
        d.builder->addRow(d.row, d.index++);
    }
    return finished();
}

bool ReportStream::finished() const { return !m_impl->cursor; }
const ReportLayout &ReportStream::layout() const { return m_impl->layout; }
const std::vector<ReportPageContext> &ReportStream::contexts() const { return m_impl->contexts; }
size_t ReportStream::bandCount() const
{
    // Bands still open to change (an opening balance while its rows come) wait for the rest.
    return m_impl->builder ? m_impl->builder->settledBands() : m_impl->bands.end();
}
const ReportBand &ReportStream::band(size_t index) const { return m_impl->bands.at(index); }

// ---- PagedReport ----

struct PagedReport::Impl
{
    Impl(const ReportDocument &doc, const QPaintDevice &device, const RenderOptions &options)
        : composer(doc.layout, doc.contexts, [&doc](size_t i) -> const ReportBand & { return doc.bands[i]; },
                   options.generatedAt),
          paginator(doc.bands.size(), [this](size_t i) { return composer.box(i); }, composer.geometry()),
          scale(pixelsPerMm(device))
    {
    }
    // The composer's callback holds a bare pointer to the stream; the shared pointer, declared
    // ahead of the composer, keeps it valid.
    Impl(std::shared_ptr<ReportStream> s, const QPaintDevice &device, const RenderOptions &options)
        : stream(std::move(s)),
          composer(stream->layout(), stream->contexts(),
                   [st = stream.get()](size_t i) -> const ReportBand & { return st->band(i); }, options.generatedAt),
          paginator(0, [this](size_t i) { return composer.box(i); }, composer.geometry()), scale(pixelsPerMm(device))
    {
        // No bands yet, but more to come: the false tells the paginator that a count of zero is
        // not the end.
        paginator.setBandCount(0, false);
    }

    bool layOut(size_t bands)
    {
        // The cap keeps the row count within an int; a request for 100 bands reads up to 108 rows.
        // The new band count has to reach the paginator before it advances.
        if (stream) {
            // About one row a band: read as far as the bands asked for, then place them.
            stream->read(int(std::min<size_t>(bands, 1 << 20)) + 8);
            paginator.setBandCount(stream->bandCount(), stream->finished());
        }
        return paginator.advance(bands);
    }

    std::shared_ptr<ReportStream> stream;
    ReportPageComposer composer;
    reportpagination::Paginator paginator;
    double scale;
};

PagedReport::PagedReport(const ReportDocument &document, const QPaintDevice &layoutDevice, const RenderOptions &options)
    : m_impl(std::make_unique<Impl>(document, layoutDevice, options))
{
}

PagedReport::PagedReport(std::shared_ptr<ReportStream> stream, const QPaintDevice &layoutDevice,
                         const RenderOptions &options)
    : m_impl(std::make_unique<Impl>(std::move(stream), layoutDevice, options))
{
}

PagedReport::~PagedReport() = default;

bool PagedReport::layOut(size_t bands) { return m_impl->layOut(bands); }
bool PagedReport::laidOut() const { return m_impl->paginator.done(); }
int PagedReport::pagesReady() const { return m_impl->paginator.completePages(); }

int PagedReport::pageCount()
{
    // Each turn asks for 65536 more bands, for which a stream reads up to 65544 rows, until the
    // paginator reports the end.
    while (!m_impl->layOut(1 << 16)) {
    }
    return int(m_impl->paginator.pages().size());
}

void PagedReport::paintPage(QPainter &painter, int index)
{
    // A page still being filled is refused like an index out of range, as later bands could change
    // it.
    if (index < 0 || index >= pagesReady())
        return;
    const reportpagination::Paginator &p = m_impl->paginator;
    ReportPainterCanvas canvas(painter, m_impl->scale);
    m_impl->composer.paintPage(canvas, p.pages()[size_t(index)], index + 1, p.done() ? int(p.pages().size()) : 0);
}
