#pragma once

#include "host/hostexport.h"
#include "host/report/reportcanvas.h"
#include "host/report/reportdocument.h"
#include "host/report/reportpagination.h"

#include <QDateTime>
#include <QPageLayout>
#include <QString>

#include <deque>
#include <functional>
#include <vector>

// Everything a page of a report shows, and where: page header (company, title, the context lines
// such as branch and period, "Página x de y"), column headings, the bands the page breaking put
// on it, the balance carried from page to page, the footer. Draws on any ReportCanvas with the
// same measures, so the screen, the printer and the PDF file show one layout. Millimetres of the
// printable area of an A4 page.
class GESTAO_HOST_EXPORT ReportPageComposer
{
public:
    using BandAt = std::function<const ReportBand &(size_t)>;

    // The contexts may grow while the report is being made (one per branch as it comes).
    ReportPageComposer(const ReportLayout &layout, const std::vector<ReportPageContext> &contexts, BandAt bandAt,
                       const QDateTime &generatedAt);

    static QPageLayout pageLayout(const ReportLayout &layout);

    double width() const { return m_width; }
    double height() const { return m_height; }
    reportpagination::Geometry geometry() const;
    // What the page breaking needs of a band; heights are measured once.
    reportpagination::Box box(size_t band);
    // The measures of bands before this one are no longer needed.
    void forgetBefore(size_t band);

    // A text that shows the page count: drawn once the count is known when asked to wait for it.
    struct PageText
    {
        ReportFont font;
        QRectF rect;
        int flags = 0;
        QString prefix;
        int page = 0;
        QColor color;
    };
    // Draws a page numbered `number` of `total` (0: not known yet). With `deferred`, the texts
    // with the page count are handed there instead of drawn when the total is not known.
    void paintPage(ReportCanvas &canvas, const reportpagination::Page &page, int number, int total,
                   std::vector<PageText> *deferred = nullptr);
    void paintPageText(ReportCanvas &canvas, const PageText &text, int total);

    const ReportFaces &faces() const { return m_faces; }

private:
    enum class Fit { Overflow, Cut, Condense };

    double headerHeight() const;
    double closureHeight(const ReportBand &b) const;
    double measure(const ReportBand &b) const;
    bool wraps(size_t column) const;
    double cellWidth(size_t column) const;
    int detailLines(const ReportBand &b) const;
    double advance(const ReportFont &font, QStringView text) const;
    QStringList wrapped(const ReportFont &font, const QString &text, double width) const;
    double heightOf(size_t band);

    void text(const ReportFont &font, const QRectF &r, int flags, QStringView s, const QColor &color = Qt::black,
              Fit fit = Fit::Overflow);
    void rule(double y, double x0, double x1, double width = 0.2, const QColor &color = Qt::black);
    void pageNumberText(const ReportFont &font, const QRectF &r, int flags, const QString &prefix, int page, int total,
                        const QColor &color);
    void paintHeader(const ReportPageContext &ctx, int page, int total);
    void paintFooter(int page, int total);
    void labelAndBalance(const ReportFont &font, double y, double h, const QString &label, std::optional<qint64> balance);
    void paintCells(const ReportFont &font, double y, double h, const ReportBand &b);
    void paintDetail(const ReportBand &b, size_t number, double y, bool shaded);
    void paintClosure(const ReportBand &b, double y);
    void paintBand(const ReportBand &b, size_t number, double y, bool shaded);

    const ReportLayout &m_layout;
    const std::vector<ReportPageContext> &m_contexts;
    BandAt m_bandAt;
    QDateTime m_generated;
    ReportFaces m_faces;
    ReportFont m_body, m_bodyBold, m_italic, m_small, m_company, m_title, m_headLine, m_group1, m_group2, m_continued;
    double m_width = 0;
    double m_height = 0;
    std::vector<double> m_colX;
    std::vector<double> m_colW;
    int m_balanceCol = -1;
    std::deque<double> m_heights; // by band number from m_heightsFirst; < 0 until measured
    size_t m_heightsFirst = 0;

    ReportCanvas *m_canvas = nullptr;
    std::vector<PageText> *m_deferred = nullptr;
    std::vector<quint32> m_glyphs;
    std::vector<int> m_advances;
};
