#include "host/report/reportrenderer.h"

#include "host/report/reporterror.h"
#include "host/report/reportformat.h"
#include "host/report/reportpagination.h"

#include <QDir>

#include <QFileInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace {

using Kind = ReportBand::Kind;

// Measures in millimetres.
constexpr double kLine = 4.3;
constexpr double kPad = 1.2;
constexpr double kColumnHeader = 6.0;
constexpr double kFooter = 7.0;
constexpr double kCarry = 4.6;
constexpr double kContinuation = 5.5;

QFont makeFont(double points, bool bold = false, bool italic = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    // Without shaping, "fi" stays two letters in the PDF text (no ligature glyph).
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

using reportpagination::Synthetic;

class PagePainter
{
public:
    PagePainter(const ReportDocument &doc, const QPaintDevice &device, const RenderOptions &options)
        : m_doc(doc), m_layout(doc.layout), m_device(device), m_options(options)
    {
        m_scale = m_device.logicalDpiY() / 25.4;
        m_width = m_device.width() / m_scale;
        m_height = m_device.height() / m_scale;
        setupFonts();
        setupColumns();
        reportpagination::Geometry g;
        g.bodyTop = headerHeight() + kColumnHeader;
        g.bodyBottom = m_height - kFooter;
        g.carry = kCarry;
        g.continuation = kContinuation;
        m_heights.assign(m_doc.bands.size(), -1.0);
        m_paginator = std::make_unique<reportpagination::Paginator>(
            m_doc.bands.size(), [this](size_t i) { return box(i); }, g);
    }

    bool layOut(size_t bands) { return m_paginator->advance(bands); }
    bool laidOut() const { return m_paginator->done(); }
    int pagesReady() const { return m_paginator->completePages(); }
    int pageCount()
    {
        m_paginator->advance(m_doc.bands.size());
        return int(m_paginator->pages().size());
    }

    // One page, on a painter whose device has this one's resolution (or is scaled to it).
    void paint(QPainter &painter, int index)
    {
        m_p = &painter;
        paintPage(index, laidOut() ? int(m_paginator->pages().size()) : 0);
        m_p = nullptr;
    }

private:
    double px(double mm) const { return mm * m_scale; }
    QRectF rect(double x, double y, double w, double h) const { return QRectF(px(x), px(y), px(w), px(h)); }

    void setupFonts()
    {
        m_body = makeFont(7.5);
        m_bodyBold = makeFont(7.5, true);
        m_italic = makeFont(7.5, false, true);
        m_small = makeFont(6.5);
        m_company = makeFont(11, true);
        m_title = makeFont(14, true);
        m_headLine = makeFont(8.5);
        m_group1 = makeFont(9.5, true);
        m_group2 = makeFont(8.5, true);
        m_raw = QRawFont::fromFont(m_body);
        m_raw.setPixelSize(m_body.pointSizeF() * m_device.logicalDpiY() / 72.0);
        const QList<quint32> ellipsis = m_raw.glyphIndexesForString(QStringLiteral("…"));
        m_ellipsisGlyph = ellipsis.value(0);
        m_ellipsisAdvance = m_raw.advancesForGlyphIndexes(ellipsis).value(0).x();
    }

    void setupColumns()
    {
        double total = 0;
        for (const LayoutColumn &c : m_layout.columns)
            total += c.width;
        double x = 0;
        for (const LayoutColumn &c : m_layout.columns) {
            const double w = total > 0 ? m_width * c.width / total : 0;
            m_colX.push_back(x);
            m_colW.push_back(w);
            x += w;
        }
        m_balanceCol = -1;
        for (int i = 0; i < int(m_layout.columns.size()); ++i) {
            if (m_layout.columns[i].kind == LayoutColumn::Kind::Balance)
                m_balanceCol = i;
        }
        if (m_balanceCol < 0 && m_layout.balance)
            m_balanceCol = int(m_layout.columns.size()) - 1;
    }

    double headerHeight() const
    {
        int lines = 0;
        for (const ReportPageContext &c : m_doc.contexts)
            lines = std::max(lines, int(c.lines.size()));
        return 6.0 + 7.5 + lines * 4.4 + 2.5;
    }

    double closureHeight(const ReportBand &b) const
    {
        double h = 4.0;
        if (!b.label.isEmpty()) {
            const QRectF r = QFontMetricsF(m_body, &m_device)
                                 .boundingRect(QRectF(0, 0, px(m_width), 1e9), Qt::TextWordWrap, b.label);
            h += r.height() / m_scale + 3.0;
        }
        if (!b.signatures.isEmpty())
            h += 8.0 + 16.0 + 8.0;
        return h;
    }

    double height(const ReportBand &b) const
    {
        switch (b.kind) {
        case Kind::GroupHeader: return b.level <= 1 ? 8.0 : 6.5;
        case Kind::Opening: return 5.0;
        case Kind::Detail: return kLine * detailLines(b);
        case Kind::Empty: return 5.0;
        case Kind::Totals: return 5.5;
        case Kind::Closing: return 6.5;
        case Kind::GrandTotals: return 8.0;
        case Kind::Summary: return 5.0;
        case Kind::Closure: return closureHeight(b);
        }
        return kLine;
    }

    // Text cells wrap at blanks instead of being cut; a detail is as many lines high as its
    // longest text. Figures never wrap.
    bool wraps(size_t column) const { return m_layout.columns[column].kind == LayoutColumn::Kind::Text; }

    double cellWidth(size_t column) const { return px(m_colW[column] - 2 * kPad); }

    int detailLines(const ReportBand &b) const
    {
        int lines = 1;
        for (int c = 0; c < b.cells.size(); ++c) {
            if (wraps(size_t(c)) && !b.cells[c].isEmpty() && advance(b.cells[c]) > cellWidth(size_t(c)))
                lines = std::max(lines, int(wrapped(b.cells[c], cellWidth(size_t(c))).size()));
        }
        return lines;
    }

    double advance(const QString &text) const
    {
        double total = 0;
        for (const QPointF &a : m_raw.advancesForGlyphIndexes(m_raw.glyphIndexesForString(text), QRawFont::KernedAdvances))
            total += a.x();
        return total;
    }

    // The text in lines that fit the width, broken at blanks; a word wider than the width is
    // broken where it must be.
    QStringList wrapped(const QString &text, double width) const
    {
        QStringList lines;
        QString line;
        for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
            const QString candidate = line.isEmpty() ? word : line + u' ' + word;
            if (advance(candidate) <= width) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                lines.append(line);
            line = word;
            while (line.size() > 1 && advance(line) > width) {
                qsizetype keep = line.size() - 1;
                while (keep > 1 && advance(line.left(keep)) > width)
                    --keep;
                lines.append(line.left(keep));
                line = line.mid(keep);
            }
        }
        if (!line.isEmpty() || lines.isEmpty())
            lines.append(line);
        return lines;
    }

    // What the page breaking needs of a band; heights are measured once.
    reportpagination::Box box(size_t i)
    {
        const ReportBand &b = m_doc.bands[i];
        if (m_heights[i] < 0)
            m_heights[i] = height(b);
        return {b.kind, b.level, m_heights[i], b.newPage, b.context, b.label, b.balance};
    }

    void text(const QFont &font, const QRectF &r, int flags, const QString &s)
    {
        m_p->setFont(font);
        m_p->drawText(r, flags | Qt::TextSingleLine, s);
    }

    void rule(double y, double x0, double x1, double widthMm = 0.2, const QColor &color = Qt::black)
    {
        QPen pen(color);
        pen.setWidthF(px(widthMm));
        m_p->setPen(pen);
        m_p->drawLine(QPointF(px(x0), px(y)), QPointF(px(x1), px(y)));
        m_p->setPen(Qt::black);
    }

    void paintHeader(const ReportPageContext &ctx, int page, int total)
    {
        double y = 0;
        const QString company = ctx.company.isEmpty() ? QString() : ctx.company;
        text(m_company, rect(0, y, m_width * 0.7, 6.0), Qt::AlignLeft | Qt::AlignVCenter, company);
        text(m_headLine, rect(m_width * 0.6, y, m_width * 0.4, 6.0), Qt::AlignRight | Qt::AlignVCenter,
             pageText(page, total));
        y += 6.0;
        text(m_title, rect(0, y, m_width * 0.7, 7.5), Qt::AlignLeft | Qt::AlignVCenter, m_layout.title);
        y += 7.5;
        for (const QString &line : ctx.lines) {
            text(m_headLine, rect(0, y, m_width, 4.4), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += 4.4;
        }
        const double top = headerHeight();
        rule(top - 1.0, 0, m_width, 0.35);

        // Column headings on a light band between two rules.
        const double hy = top;
        m_p->fillRect(rect(0, hy, m_width, kColumnHeader - 0.8), QColor(232, 232, 232));
        for (size_t c = 0; c < size_t(m_layout.columns.size()); ++c) {
            const LayoutColumn &col = m_layout.columns[c];
            text(m_bodyBold, rect(m_colX[c] + kPad, hy, m_colW[c] - 2 * kPad, kColumnHeader - 0.8),
                 int(col.align) | Qt::AlignVCenter, col.title);
        }
        rule(hy + kColumnHeader - 0.8, 0, m_width, 0.25);
    }

    // The page count once every page is laid out (a preview may show a page before).
    static QString pageText(int page, int total)
    {
        return total > 0 ? QStringLiteral("Página %1 de %2").arg(page).arg(total) : QStringLiteral("Página %1").arg(page);
    }

    void paintFooter(int page, int total)
    {
        const double y = m_height - kFooter + 2.0;
        rule(y, 0, m_width, 0.2, QColor(120, 120, 120));
        m_p->setPen(QColor(80, 80, 80));
        text(m_small, rect(0, y + 0.5, m_width * 0.6, 4.0), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("%1 · %2").arg(m_layout.reportCode, m_layout.title));
        text(m_small, rect(m_width * 0.4, y + 0.5, m_width * 0.6, 4.0), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("Emitido em %1 às %2  ·  %3")
                 .arg(m_generated.date().toString(QStringLiteral("dd/MM/yyyy")),
                      m_generated.time().toString(QStringLiteral("HH:mm")), pageText(page, total)));
        m_p->setPen(Qt::black);
    }

    // Label from the left edge up to the column where the figures start.
    void labelAndBalance(const QFont &font, double y, double h, const QString &label, std::optional<qint64> balance)
    {
        const double labelEnd = m_balanceCol >= 0 ? m_colX[size_t(m_balanceCol)] : m_width;
        text(font, rect(kPad, y, labelEnd - 2 * kPad, h), Qt::AlignLeft | Qt::AlignVCenter, label);
        if (balance && m_balanceCol >= 0) {
            const size_t c = size_t(m_balanceCol);
            figure(font, rect(m_colX[c] + kPad, y, m_colW[c] - 2 * kPad, h), Qt::AlignRight | Qt::AlignVCenter,
                   reportformat::cents(*balance));
        }
    }

    // A figure in its room, whole: drawn narrower when it is wider than the room.
    void figure(const QFont &font, const QRectF &r, int flags, const QString &s)
    {
        const double wide = QFontMetricsF(font, &m_device).horizontalAdvance(s);
        if (wide <= r.width()) {
            text(font, r, flags, s);
            return;
        }
        m_p->save();
        m_p->translate(r.left(), r.top());
        m_p->scale(r.width() / wide, 1.0);
        text(font, QRectF(0, 0, wide, r.height()), flags, s);
        m_p->restore();
    }

    // A totals line: its label, then the opening balance of what it adds up (when it has one)
    // just before the figures, then the figures under their columns.
    void paintCells(const QFont &font, double y, double h, const ReportBand &b)
    {
        const QStringList &cells = b.cells;
        double labelEnd = m_width;
        for (int c = 0; c < cells.size(); ++c) {
            if (!cells[c].isEmpty()) {
                labelEnd = m_colX[size_t(c)];
                break;
            }
        }
        if (b.opening) {
            const QString note = b.openingLabel + QStringLiteral("  ") + reportformat::cents(*b.opening);
            const double noteWidth = QFontMetricsF(font, &m_device).horizontalAdvance(note) / m_scale;
            figure(font, rect(kPad, y, labelEnd - 2 * kPad, h), Qt::AlignRight | Qt::AlignVCenter, note);
            labelEnd = std::max(kPad, labelEnd - noteWidth - 3.0);
        }
        if (!b.label.isEmpty())
            text(font, rect(kPad, y, labelEnd - 2 * kPad, h), Qt::AlignLeft | Qt::AlignVCenter, b.label);
        for (int c = 0; c < cells.size(); ++c) {
            if (cells[c].isEmpty())
                continue;
            const LayoutColumn &col = m_layout.columns[size_t(c)];
            figure(font, rect(m_colX[size_t(c)] + kPad, y, m_colW[size_t(c)] - 2 * kPad, h),
                   int(col.align) | Qt::AlignVCenter, cells[c]);
        }
    }

    void paintDetail(const ReportBand &b, double y, bool shaded)
    {
        if (shaded)
            m_p->fillRect(rect(0, y, m_width, height(b)), QColor(245, 245, 245));
        // The body is most of the work on a long report: its cells are drawn as glyph runs of
        // the body font, placed by hand, which skips text layout and shaping (and so can never
        // form a ligature either).
        const double baseline = px(y) + (px(kLine) + m_raw.ascent() - m_raw.descent()) / 2;
        for (int c = 0; c < b.cells.size(); ++c) {
            const QString &cell = b.cells[c];
            if (cell.isEmpty())
                continue;
            const LayoutColumn &col = m_layout.columns[size_t(c)];
            const double left = px(m_colX[size_t(c)] + kPad);
            const double width = cellWidth(size_t(c));
            if (!wraps(size_t(c))) {
                drawRun(cell, left, width, baseline, col.align, Fit::Condense);
                continue;
            }
            const QStringList lines = advance(cell) > width ? wrapped(cell, width) : QStringList{cell};
            for (int l = 0; l < lines.size(); ++l)
                drawRun(lines[l], left, width, baseline + l * px(kLine), col.align, Fit::Cut);
        }
    }

    // What a text too wide for its room becomes: cut with an ellipsis (a word wider than a whole
    // line), or drawn narrower, whole (a figure is never cut).
    enum class Fit { Cut, Condense };

    void drawRun(const QString &text, double left, double width, double baseline, Qt::Alignment align, Fit fit)
    {
        QList<quint32> glyphs = m_raw.glyphIndexesForString(text);
        QList<QPointF> advances = m_raw.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
        double total = 0;
        for (const QPointF &a : advances)
            total += a.x();
        if (total > width && fit == Fit::Condense) {
            QList<QPointF> positions;
            positions.reserve(glyphs.size());
            double x = 0;
            for (const QPointF &a : advances) {
                positions.append(QPointF(x, 0));
                x += a.x();
            }
            QGlyphRun run;
            run.setRawFont(m_raw);
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            m_p->save();
            m_p->translate(left, baseline);
            m_p->scale(width / total, 1.0);
            m_p->drawGlyphRun(QPointF(0, 0), run);
            m_p->restore();
            return;
        }
        if (total > width) {
            // Cut at the last glyph that leaves room for the ellipsis.
            const double room = width - m_ellipsisAdvance;
            double used = 0;
            int keep = 0;
            while (keep < glyphs.size() && used + advances[keep].x() <= room)
                used += advances[keep++].x();
            glyphs.resize(keep);
            advances.resize(keep);
            glyphs.append(m_ellipsisGlyph);
            advances.append(QPointF(m_ellipsisAdvance, 0));
            total = used + m_ellipsisAdvance;
        }
        double x = left;
        if (align & Qt::AlignRight)
            x = left + width - total;
        else if (align & Qt::AlignHCenter)
            x = left + (width - total) / 2;
        QList<QPointF> positions;
        positions.reserve(glyphs.size());
        for (const QPointF &a : advances) {
            positions.append(QPointF(x, baseline));
            x += a.x();
        }
        QGlyphRun run;
        run.setRawFont(m_raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        m_p->drawGlyphRun(QPointF(0, 0), run);
    }

    void paintClosure(const ReportBand &b, double y)
    {
        y += 4.0;
        if (!b.label.isEmpty()) {
            m_p->setFont(m_body);
            const QRectF area = rect(0, y, m_width, 1000);
            const QRectF used = m_p->boundingRect(area, Qt::TextWordWrap, b.label);
            m_p->drawText(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, b.label);
            y += used.height() / m_scale + 3.0;
        }
        if (b.signatures.isEmpty())
            return;
        text(m_body, rect(0, y, m_width, 5.0), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Local e data: ______________________________________, ______ de ______________________ de ________."));
        y += 8.0 + 12.0;
        const int n = int(b.signatures.size());
        const double slot = m_width / n;
        const double lineW = std::min(70.0, slot - 10.0);
        for (int i = 0; i < n; ++i) {
            const double cx = slot * i + slot / 2;
            rule(y, cx - lineW / 2, cx + lineW / 2, 0.25);
            text(m_body, rect(cx - slot / 2, y + 0.8, slot, 4.5), Qt::AlignHCenter | Qt::AlignVCenter, b.signatures[i]);
        }
    }

    void paintBand(const ReportBand &b, double y, bool shaded)
    {
        switch (b.kind) {
        case Kind::Detail:
            paintDetail(b, y, shaded);
            break;
        case Kind::GroupHeader:
            if (b.level <= 1) {
                text(m_group1, rect(0, y + 2.0, m_width, 5.5), Qt::AlignLeft | Qt::AlignVCenter, b.label);
                rule(y + 7.6, 0, m_width, 0.3);
            } else {
                m_p->fillRect(rect(0, y + 1.0, m_width, 5.0), QColor(222, 230, 240));
                text(m_group2, rect(kPad, y + 1.0, m_width - 2 * kPad, 5.0), Qt::AlignLeft | Qt::AlignVCenter, b.label);
            }
            break;
        case Kind::Opening:
            labelAndBalance(m_bodyBold, y, 5.0, b.label, b.balance);
            rule(y + 5.0, 0, m_width, 0.15, QColor(150, 150, 150));
            break;
        case Kind::Empty:
            m_p->setPen(QColor(90, 90, 90));
            text(m_italic, rect(kPad, y, m_width - 2 * kPad, 5.0), Qt::AlignLeft | Qt::AlignVCenter, b.label);
            m_p->setPen(Qt::black);
            break;
        case Kind::Totals:
            rule(y + 0.3, 0, m_width, 0.25);
            paintCells(m_bodyBold, y + 0.3, 5.0, b);
            break;
        case Kind::Closing: {
            labelAndBalance(m_bodyBold, y, 5.5, b.label, b.balance);
            if (m_balanceCol >= 0) {
                // Double rule under the closing figure, as a ruled cash book has it.
                const size_t c = size_t(m_balanceCol);
                rule(y + 5.4, m_colX[c] + kPad, m_colX[c] + m_colW[c] - kPad, 0.2);
                rule(y + 5.9, m_colX[c] + kPad, m_colX[c] + m_colW[c] - kPad, 0.2);
            }
            break;
        }
        case Kind::Summary:
            paintCells(m_body, y, 5.0, b);
            rule(y + 5.0, 0, m_width, 0.15, QColor(170, 170, 170));
            break;
        case Kind::GrandTotals:
            rule(y + 1.5, 0, m_width, 0.35);
            paintCells(m_group2, y + 1.8, 5.5, b);
            rule(y + 7.5, 0, m_width, 0.35);
            break;
        case Kind::Closure:
            paintClosure(b, y);
            break;
        }
    }

    void paintPage(int index, int total)
    {
        const reportpagination::Page &page = m_paginator->pages()[size_t(index)];
        const ReportPageContext &ctx = m_doc.contexts[size_t(std::clamp(page.context, 0, int(m_doc.contexts.size()) - 1))];
        paintHeader(ctx, index + 1, total);
        int detailCount = 0;
        for (const reportpagination::Item &item : page.items) {
            switch (item.synthetic) {
            case Synthetic::None: {
                const ReportBand &b = m_doc.bands[size_t(item.band)];
                if (b.kind == Kind::Detail)
                    ++detailCount;
                else
                    detailCount = 0;
                paintBand(b, item.y, b.kind == Kind::Detail && detailCount % 2 == 0);
                break;
            }
            case Synthetic::Continuation:
                m_p->setPen(QColor(60, 60, 60));
                text(makeFont(8, true, true), rect(0, item.y, m_width, kContinuation - 0.5), Qt::AlignLeft | Qt::AlignVCenter, item.label);
                m_p->setPen(Qt::black);
                break;
            case Synthetic::CarryIn:
                labelAndBalance(m_italic, item.y, kCarry, item.label, item.balance);
                rule(item.y + kCarry, 0, m_width, 0.15, QColor(150, 150, 150));
                break;
            case Synthetic::CarryOut:
                rule(item.y + 0.2, 0, m_width, 0.15, QColor(150, 150, 150));
                labelAndBalance(m_italic, item.y + 0.2, kCarry, item.label, item.balance);
                break;
            }
        }
        paintFooter(index + 1, total);
    }

    const ReportDocument &m_doc;
    const ReportLayout &m_layout;
    const QPaintDevice &m_device;
    RenderOptions m_options;
    QDateTime m_generated = m_options.generatedAt.isValid() ? m_options.generatedAt : QDateTime::currentDateTime();
    QPainter *m_p = nullptr;
    double m_scale = 1;
    double m_width = 0;
    double m_height = 0;
    double m_bodyTop = 0;
    double m_bodyBottom = 0;
    QFont m_body, m_bodyBold, m_italic, m_small, m_company, m_title, m_headLine, m_group1, m_group2;
    QRawFont m_raw;
    quint32 m_ellipsisGlyph = 0;
    double m_ellipsisAdvance = 0;
    std::vector<double> m_colX;
    std::vector<double> m_colW;
    int m_balanceCol = -1;
    std::vector<double> m_heights;
    std::unique_ptr<reportpagination::Paginator> m_paginator;
};

} // namespace

ReportRenderer::ReportRenderer(const ReportDocument &document) : m_doc(document) {}

QPageLayout ReportRenderer::pageLayout(const ReportLayout &layout)
{
    return QPageLayout(QPageSize(QPageSize::A4), layout.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(15, 12, 12, 10), QPageLayout::Millimeter);
}

int ReportRenderer::render(QPagedPaintDevice &device, const RenderOptions &options) const
{
    device.setPageLayout(pageLayout(m_doc.layout));
    PagePainter pages(m_doc, device, options);
    const int total = pages.pageCount();
    QPainter p;
    if (!p.begin(&device))
        throw EReportError({ReportError::Kind::Io, QStringLiteral("Não foi possível iniciar a impressão do relatório.")});
    for (int i = 0; i < total; ++i) {
        if (options.cancelled && options.cancelled()) {
            p.end();
            return -1;
        }
        if (i > 0)
            device.newPage();
        pages.paint(p, i);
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
        : pages(doc, device, options)
    {
    }
    PagePainter pages;
};

PagedReport::PagedReport(const ReportDocument &document, const QPaintDevice &layoutDevice, const RenderOptions &options)
    : m_impl(std::make_unique<Impl>(document, layoutDevice, options))
{
}

PagedReport::~PagedReport() = default;

bool PagedReport::layOut(size_t bands) { return m_impl->pages.layOut(bands); }
bool PagedReport::laidOut() const { return m_impl->pages.laidOut(); }
int PagedReport::pagesReady() const { return m_impl->pages.pagesReady(); }
int PagedReport::pageCount() { return m_impl->pages.pageCount(); }

void PagedReport::paintPage(QPainter &painter, int index)
{
    if (index < 0 || index >= pagesReady())
        return;
    m_impl->pages.paint(painter, index);
}

int renderReportPdf(const ReportDocument &document, const QString &path, const RenderOptions &options)
{
    if (!QFileInfo(path).absoluteDir().exists())
        throw EReportError({ReportError::Kind::Io, QStringLiteral("A pasta do arquivo '%1' não existe.").arg(path)});
    // Written beside the file and put in its place only when whole: a cancelled or failed
    // rendering leaves no partial file (and an older file of that name as it was).
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EReportError({ReportError::Kind::Io, QStringLiteral("Não foi possível gravar o arquivo '%1'.").arg(path)});
    int pages = 0;
    {
        QPdfWriter writer(&file);
        writer.setTitle(document.layout.title);
        writer.setCreator(QStringLiteral("Gestão"));
        writer.setResolution(600);
        pages = ReportRenderer(document).render(writer, options);
    }
    if (pages < 0) {
        file.cancelWriting();
        return -1;
    }
    if (!file.commit())
        throw EReportError({ReportError::Kind::Io, QStringLiteral("Não foi possível gravar o arquivo '%1'.").arg(path)});
    return pages;
}
