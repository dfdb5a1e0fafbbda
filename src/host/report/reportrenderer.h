#pragma once

#include "host/hostexport.h"
#include "host/report/reportdocument.h"

#include <QDateTime>
#include <QPageLayout>
#include <QString>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QSqlDatabase;
class QPaintDevice;
class QPainter;

struct RenderOptions
{
    QDateTime generatedAt; // "Emitido em"; now when not given
    // Called after each page is painted with (pages done, page count); the count is 0 while a
    // report written as its rows arrive does not know it yet.
    std::function<void(int, int)> progress;
    // Asked before each page: true stops the rendering (render() then returns -1).
    std::function<bool()> cancelled;
};

// Paginates a report document and paints it: page header (company, title, the context lines such
// as branch and period, "Página x de y"), column headings on every page, group headings carried
// over to continuation pages with the balance carried forward, totals, and the closing text with
// signature lines. All measures are in millimetres of an A4 page.
class GESTAO_HOST_EXPORT ReportRenderer
{
public:
    explicit ReportRenderer(const ReportDocument &document);

    static QPageLayout pageLayout(const ReportLayout &layout);

    // Sets the page layout on the device and paints every page. Returns the page count.
    int render(QPagedPaintDevice &device, const RenderOptions &options = {}) const;

private:
    const ReportDocument &m_doc;
};

// A report read from its query as far as its pages are asked for (a preview shows page 1 while
// the rest is still being read). Every band read is kept: the person may go back to any page.
// Holds the query open, on the connection of the thread that made it, until every row is read.
class GESTAO_HOST_EXPORT ReportStream
{
public:
    ReportStream(const QSqlDatabase &db, const ReportLayout &layout, const ReportParams &params);
    ~ReportStream();
    ReportStream(const ReportStream &) = delete;
    ReportStream &operator=(const ReportStream &) = delete;

    // Reads up to `rows` more rows; true once every row is read (the query is then closed).
    bool read(int rows);
    bool finished() const;
    const ReportLayout &layout() const;
    const std::vector<ReportPageContext> &contexts() const;
    size_t bandCount() const;
    const ReportBand &band(size_t index) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The pages of a document laid out for a device's resolution, painted one at a time and laid
// out only as far as asked: a preview shows the first page while the rest is laid out. The page
// header shows the page count once every page is laid out.
class GESTAO_HOST_EXPORT PagedReport
{
public:
    PagedReport(const ReportDocument &document, const QPaintDevice &layoutDevice, const RenderOptions &options = {});
    // Read from the query as the pages are laid out.
    PagedReport(std::shared_ptr<ReportStream> stream, const QPaintDevice &layoutDevice, const RenderOptions &options = {});
    ~PagedReport();
    PagedReport(const PagedReport &) = delete;
    PagedReport &operator=(const PagedReport &) = delete;

    bool layOut(size_t bands); // lays out up to that many more bands; true when all are
    bool laidOut() const;
    int pagesReady() const;    // pages whose content is final
    int pageCount();           // lays out the rest first
    // Paints a ready page on a painter in the layout device's coordinates.
    void paintPage(QPainter &painter, int index);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Renders the document to a PDF file. Throws EReportError (Io) when the file cannot be written.
// Returns the page count, or -1 when options.cancelled stopped it (no file is left then).
GESTAO_HOST_EXPORT int renderReportPdf(const ReportDocument &document, const QString &path,
                                       const RenderOptions &options = {});

// Runs the layout's query and writes the report to a PDF file as the rows arrive: the rows, the
// bands and the pages are held only until their page is written, so memory stays flat however
// long the report. The same pages as renderReportPdf of the whole document. Throws
// EReportError; returns the page count, or -1 when cancelled (no file is left then).
GESTAO_HOST_EXPORT int streamReportPdf(const QSqlDatabase &db, const ReportLayout &layout, const ReportParams &params,
                                       const QString &path, const RenderOptions &options = {});
