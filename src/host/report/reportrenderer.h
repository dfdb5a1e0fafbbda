#pragma once

#include "host/hostexport.h"
#include "host/report/reportdocument.h"

#include <QDateTime>
#include <QPageLayout>
#include <QString>

#include <functional>

class QPagedPaintDevice;

struct RenderOptions
{
    QDateTime generatedAt; // "Emitido em"; now when not given
    // Called after each page is painted with (pages done, page count).
    std::function<void(int, int)> progress;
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

// Renders the document to a PDF file. Throws EReportError (Io) when the file cannot be written.
// Returns the page count.
GESTAO_HOST_EXPORT int renderReportPdf(const ReportDocument &document, const QString &path,
                                       const RenderOptions &options = {});
