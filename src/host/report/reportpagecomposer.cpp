/*
 * Measures the bands of a report in millimetres and draws finished pages from them through a
 * ReportCanvas. Page breaking takes its measures from geometry() and box(), which draw nothing;
 * paintPage() then places header, bands and footer from the positions the page breaking chose.
 * Measuring and painting share the same constants, fonts and wrapping routine, so a change to one
 * side has to be matched on the other or bands will overlap. Drawing helpers reach the canvas
 * through m_canvas, which is set just for the duration of paintPage() and paintPageText(). When
 * the page count is not known yet, the texts that show it can be collected and drawn later with
 * paintPageText().
 */
#include "host/report/reportpagecomposer.h"

#include "host/report/reportformat.h"

#include <QPageSize>
#include <QStringList>

#include <algorithm>

namespace {

using Kind = ReportBand::Kind;
using reportpagination::Synthetic;

// Heights in millimetres, except kPad, which is the blank kept on both the left and right of a
// cell. kCarry and kContinuation are also handed to the page breaking through geometry(), so the
// space it reserves follows the space painted here.
constexpr double kLine = 4.3;
constexpr double kPad = 1.2;
constexpr double kColumnHeader = 6.0;
constexpr double kFooter = 7.0;
constexpr double kCarry = 4.6;
constexpr double kContinuation = 5.5;

// A total of 0 means the count is unknown: page 3 gives "Página 3", and with a total of 12 "Página
// 3 de 12".
QString pageText(int page, int total)
{
    return total > 0 ? QStringLiteral("Página %1 de %2").arg(page).arg(total) : QStringLiteral("Página %1").arg(page);
}

} // namespace

// The layout and the contexts are held by reference and must outlive the composer. Contexts are
// looked up again for each painted page, so they may grow, but column positions are worked out
// once here and would not follow a later change to the columns. The time is also fixed here, so
// all footers show the same moment; an invalid one is replaced by the current time.
ReportPageComposer::ReportPageComposer(const ReportLayout &layout, const std::vector<ReportPageContext> &contexts,
                                       BandAt bandAt, const QDateTime &generatedAt)
    : m_layout(layout), m_contexts(contexts), m_bandAt(std::move(bandAt)),
      m_generated(generatedAt.isValid() ? generatedAt : QDateTime::currentDateTime())
{
    using S = ReportFace::Style;
    // The fonts below keep pointers to these faces, so they depend on m_faces, as do the font
    // copies stored in a PageText.
    const ReportFace *regular = &m_faces.face(S::Regular);
    const ReportFace *bold = &m_faces.face(S::Bold);
    m_body = {regular, 7.5};
    m_bodyBold = {bold, 7.5};
    m_italic = {&m_faces.face(S::Oblique), 7.5};
    m_small = {regular, 6.5};
    m_company = {bold, 11};
    m_title = {bold, 14};
    m_headLine = {regular, 8.5};
    m_group1 = {bold, 9.5};
    m_group2 = {bold, 8.5};
    m_continued = {&m_faces.face(S::BoldOblique), 8};

    // The printable area, not the sheet: A4 portrait is 210 x 297 mm, and less the margins of
    // pageLayout() that leaves 183 x 275 mm. Landscape leaves 270 x 188 mm.
    const QRectF paper = pageLayout(layout).paintRect(QPageLayout::Millimeter);
    m_width = paper.width();
    m_height = paper.height();
    // Column widths are shares of the printable width. On 183 mm, weights 1, 2 and 1 become 45.75,
    // 91.5 and 45.75 mm. A total of zero gives columns of no width instead of a division by zero.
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
    // With several Balance columns the last one wins, as the loop does not stop at the first.
    for (int i = 0; i < int(m_layout.columns.size()); ++i) {
        if (m_layout.columns[i].kind == LayoutColumn::Kind::Balance)
            m_balanceCol = i;
    }
    // A layout that keeps a balance without a column of that kind shows it in its last column.
    // Without any columns this stays -1, which the painting code reads as "no place for a
    // balance".
    if (m_balanceCol < 0 && m_layout.balance)
        m_balanceCol = int(m_layout.columns.size()) - 1;
}

// Static, so a printer or PDF writer can be set up with the same paper and margins before a
// composer exists. The margins are left, top, right and bottom; the constructor derives its
// drawing area from this same layout.
QPageLayout ReportPageComposer::pageLayout(const ReportLayout &layout)
{
    return QPageLayout(QPageSize(QPageSize::A4), layout.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(15, 12, 12, 10), QPageLayout::Millimeter);
}

// Bands may occupy the height between the column headings and the footer. With two header lines on
// A4 portrait that is from 30.8 mm (24.8 + 6.0) to 268 mm (275 - 7.0).
reportpagination::Geometry ReportPageComposer::geometry() const
{
    reportpagination::Geometry g;
    g.bodyTop = headerHeight() + kColumnHeader;
    g.bodyBottom = m_height - kFooter;
    g.carry = kCarry;
    g.continuation = kContinuation;
    return g;
}

// As tall as the most context lines a page may have: every line of the layout's header.
double ReportPageComposer::headerHeight() const
{
    // Must match the steps in paintHeader(): 6.0 for the company line, 7.5 for the title, 4.4 for
    // each context line, then 2.5 of space that holds the rule. Two lines give 24.8 mm.
    return 6.0 + 7.5 + double(m_layout.header.lines.size()) * 4.4 + 2.5;
}

// Needs the font but no canvas, which is why bands can be measured before a page is painted.
double ReportPageComposer::advance(const ReportFont &font, QStringView text) const
{
    return font.mm(font.face->advance(text));
}

// Fills lines greedily: a word joins the current line while the whole still fits. With words of
// 20, 15 and 30 mm, blanks of 1 mm and 40 mm of room, the first two share a line (36 mm) and the
// third starts another. Runs of blanks collapse to one, and text without words still returns one
// empty line, so callers can count on at least one.
QStringList ReportPageComposer::wrapped(const ReportFont &font, const QString &text, double width) const
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString candidate = line.isEmpty() ? word : line + u' ' + word;
        if (advance(font, candidate) <= width) {
            line = candidate;
            continue;
        }
        if (!line.isEmpty())
            lines.append(line);
        line = word;
        // A word wider than the room is broken between characters. At least one character is taken
        // per round even if it does not fit, otherwise the loop would not end in a very narrow
        // column. The remainder stays in the current line, so following words can join it.
        while (line.size() > 1 && advance(font, line) > width) {
            qsizetype keep = line.size() - 1;
            while (keep > 1 && advance(font, QStringView(line).left(keep)) > width)
                --keep;
            lines.append(line.left(keep));
            line = line.mid(keep);
        }
    }
    if (!line.isEmpty() || lines.isEmpty())
        lines.append(line);
    return lines;
}

// Has to reserve what paintClosure() uses: the 4.0 mm lead, the wrapped text plus 3.0 mm, and 32
// mm when there are signatures.
double ReportPageComposer::closureHeight(const ReportBand &b) const
{
    double h = 4.0;
    if (!b.label.isEmpty()) {
        int lines = 0;
        // Line breaks are split off first because wrapped() breaks at blanks only. An empty
        // paragraph counts as one line, so blank lines in the text keep their height.
        for (const QString &paragraph : b.label.split(u'\n'))
            lines += int(wrapped(m_body, paragraph, m_width).size());
        h += lines * (m_body.ascent() + m_body.descent()) + 3.0;
    }
    if (!b.signatures.isEmpty())
        h += 8.0 + 16.0 + 8.0;
    return h;
}

bool ReportPageComposer::wraps(size_t column) const
{
    // Text cells wrap at blanks instead of being cut; figures never wrap.
    return m_layout.columns[column].kind == LayoutColumn::Kind::Text;
}

// Wrapping for the height and wrapping for the drawing both take this width; if they differed, the
// number of lines painted could exceed the height reserved.
double ReportPageComposer::cellWidth(size_t column) const { return m_colW[column] - 2 * kPad; }

// The tallest cell decides the height of the row. Wrapping is tried just for text cells wider than
// their column, the same test paintDetail() makes, so a cell drawn as one line is also counted as
// one.
int ReportPageComposer::detailLines(const ReportBand &b) const
{
    int lines = 1;
    for (int c = 0; c < b.cells.size(); ++c) {
        if (wraps(size_t(c)) && !b.cells[c].isEmpty() && advance(m_body, b.cells[c]) > cellWidth(size_t(c)))
            lines = std::max(lines, int(wrapped(m_body, b.cells[c], cellWidth(size_t(c))).size()));
    }
    return lines;
}

// These heights are what the page breaking reserves, and the offsets in paintBand() are chosen to
// stay within them. Details and closures depend on their text; the other kinds have a fixed
// height, so their labels are not wrapped.
double ReportPageComposer::measure(const ReportBand &b) const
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

// Caches heights by band number relative to m_heightsFirst: once bands before 10 are forgotten,
// band 12 is in slot 2. Slots skipped on the way hold -1 until their band is asked for.
double ReportPageComposer::heightOf(size_t band)
{
    // The slot of a forgotten band is gone, so its height is worked out again without being
    // stored. This happens when a page is painted after its measures were dropped, and needs the
    // band itself to be still obtainable.
    if (band < m_heightsFirst)
        return measure(m_bandAt(band));
    const size_t at = band - m_heightsFirst;
    if (at >= m_heights.size())
        m_heights.resize(at + 1, -1.0);
    if (m_heights[at] < 0)
        m_heights[at] = measure(m_bandAt(band));
    return m_heights[at];
}

reportpagination::Box ReportPageComposer::box(size_t band)
{
    // heightOf() may call m_bandAt again for the same band while this reference is in use, so the
    // reference must stay valid across that second call.
    const ReportBand &b = m_bandAt(band);
    return {b.kind, b.level, heightOf(band), b.newPage, b.context, b.label, b.balance};
}

// The first number moves on even when fewer heights are stored: with heights for bands 0 to 3,
// forgetting before 10 drops those four and still leaves slot 0 standing for band 10. A number at
// or below the current first changes nothing.
void ReportPageComposer::forgetBefore(size_t band)
{
    while (m_heightsFirst < band) {
        if (!m_heights.empty())
            m_heights.pop_front();
        ++m_heightsFirst;
    }
}

// One glyph run per text: placed here from the design widths, never laid out by the device.
void ReportPageComposer::text(const ReportFont &font, const QRectF &r, int flags, QStringView s, const QColor &color,
                              Fit fit)
{
    if (s.isEmpty())
        return;
    // Shaping fills the shared m_glyphs and m_advances, which the next call overwrites. Advances
    // are whole numbers in the face's own units and become millimetres through font.mm().
    double total = font.mm(font.face->shape(s, m_glyphs, m_advances));
    double scale = 1.0;
    // Condense squeezes the run to exactly the width: 30 mm of text in 24 mm is drawn at scale
    // 0.8. The total is reduced too, so that right and centred alignment below still come out
    // right. Overflow takes neither branch and may run past the rectangle.
    if (total > r.width() && fit == Fit::Condense) {
        scale = r.width() / total;
        total = r.width();
    } else if (total > r.width() && fit == Fit::Cut) {
        // Cut at the last glyph that leaves room for the ellipsis.
        const quint32 ellipsis = font.face->ellipsisGlyph();
        const int ellipsisAdvance = font.face->glyphAdvance(ellipsis);
        const double room = r.width() - font.mm(ellipsisAdvance);
        int used = 0;
        size_t keep = 0;
        // Summing whole units and converting the sum avoids piling up rounding from glyph to
        // glyph. If even the ellipsis has no room, no glyph is kept and the ellipsis stands alone.
        while (keep < m_glyphs.size() && font.mm(used + m_advances[keep]) <= room)
            used += m_advances[keep++];
        m_glyphs.resize(keep);
        m_advances.resize(keep);
        m_glyphs.push_back(ellipsis);
        m_advances.push_back(ellipsisAdvance);
        total = font.mm(used + ellipsisAdvance);
    }
    double x = r.left();
    if (flags & Qt::AlignRight)
        x = r.right() - total;
    else if (flags & Qt::AlignHCenter)
        x = r.left() + (r.width() - total) / 2;
    // Top alignment puts the ascent against the upper edge. Centring places the ascent and descent
    // together in the middle: with 3 and 1 mm in a height of 5, the baseline is at 3.5 and the
    // text spans 0.5 to 4.5.
    double baseline = r.top() + font.ascent();
    if (flags & Qt::AlignVCenter)
        baseline = r.top() + (r.height() + font.ascent() - font.descent()) / 2;
    else if (flags & Qt::AlignBottom)
        baseline = r.bottom() - font.descent();
    m_canvas->glyphs(font, x, baseline, m_glyphs, m_advances, scale, color);
}

void ReportPageComposer::rule(double y, double x0, double x1, double width, const QColor &color)
{
    m_canvas->line(QPointF(x0, y), QPointF(x1, y), width, color);
}

void ReportPageComposer::pageNumberText(const ReportFont &font, const QRectF &r, int flags, const QString &prefix,
                                        int page, int total, const QColor &color)
{
    // The prefix waits along with the number because these texts are right-aligned: where they
    // start depends on how wide the count turns out to be. Without a list to wait in, the text is
    // drawn at once and leaves out the count.
    if (total <= 0 && m_deferred) {
        m_deferred->push_back({font, r, flags, prefix, page, color});
        return;
    }
    text(font, r, flags, QString(prefix + pageText(page, total)), color);
}

// The rectangle is in page coordinates, so the canvas must be drawing on the page the text was
// deferred from.
void ReportPageComposer::paintPageText(ReportCanvas &canvas, const PageText &t, int total)
{
    m_canvas = &canvas;
    text(t.font, t.rect, t.flags, QString(t.prefix + pageText(t.page, total)), t.color);
    m_canvas = nullptr;
}

void ReportPageComposer::paintHeader(const ReportPageContext &ctx, int page, int total)
{
    double y = 0;
    text(m_company, QRectF(0, y, m_width * 0.7, 6.0), Qt::AlignLeft | Qt::AlignVCenter, ctx.company);
    pageNumberText(m_headLine, QRectF(m_width * 0.6, y, m_width * 0.4, 6.0), Qt::AlignRight | Qt::AlignVCenter, {},
                   page, total, Qt::black);
    y += 6.0;
    text(m_title, QRectF(0, y, m_width * 0.7, 7.5), Qt::AlignLeft | Qt::AlignVCenter, m_layout.title);
    y += 7.5;
    for (const QString &line : ctx.lines) {
        text(m_headLine, QRectF(0, y, m_width, 4.4), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += 4.4;
    }
    // Taken from the layout's line count rather than from y, so a context with fewer lines leaves
    // blank space and the column headings stay at the same height on all pages.
    const double top = headerHeight();
    rule(top - 1.0, 0, m_width, 0.35);

    // Column headings on a light band between two rules.
    m_canvas->fill(QRectF(0, top, m_width, kColumnHeader - 0.8), QColor(232, 232, 232));
    for (size_t c = 0; c < size_t(m_layout.columns.size()); ++c) {
        const LayoutColumn &col = m_layout.columns[c];
        text(m_bodyBold, QRectF(m_colX[c] + kPad, top, m_colW[c] - 2 * kPad, kColumnHeader - 0.8),
             int(col.align) | Qt::AlignVCenter, col.title);
    }
    rule(top + kColumnHeader - 0.8, 0, m_width, 0.25);
}

void ReportPageComposer::paintFooter(int page, int total)
{
    // Starts 2 mm below the lowest point of the body. On A4 portrait the rule is at 270 mm and the
    // text ends at 274.5, inside the 275 mm of the area.
    const double y = m_height - kFooter + 2.0;
    const QColor grey(80, 80, 80);
    rule(y, 0, m_width, 0.2, QColor(120, 120, 120));
    text(m_small, QRectF(0, y + 0.5, m_width * 0.6, 4.0), Qt::AlignLeft | Qt::AlignVCenter,
         QString(m_layout.reportCode + QStringLiteral(" · ") + m_layout.title), grey);
    pageNumberText(m_small, QRectF(m_width * 0.4, y + 0.5, m_width * 0.6, 4.0), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Emitido em %1 às %2  ·  ")
                       .arg(m_generated.date().toString(QStringLiteral("dd/MM/yyyy")),
                            m_generated.time().toString(QStringLiteral("HH:mm"))),
                   page, total, grey);
}

// Label from the left edge up to the column where the figures start.
void ReportPageComposer::labelAndBalance(const ReportFont &font, double y, double h, const QString &label,
                                         std::optional<qint64> balance)
{
    // Without a balance column the label gets the whole width and the figure is left out, even if
    // a balance was passed.
    const double labelEnd = m_balanceCol >= 0 ? m_colX[size_t(m_balanceCol)] : m_width;
    text(font, QRectF(kPad, y, labelEnd - 2 * kPad, h), Qt::AlignLeft | Qt::AlignVCenter, label);
    if (balance && m_balanceCol >= 0) {
        const size_t c = size_t(m_balanceCol);
        text(font, QRectF(m_colX[c] + kPad, y, m_colW[c] - 2 * kPad, h), Qt::AlignRight | Qt::AlignVCenter,
             reportformat::cents(*balance), Qt::black, Fit::Condense);
    }
}

// A totals line: its label, then the opening balance of what it adds up (when it has one) just
// before the figures, then the figures under their columns (a figure is never cut: drawn
// narrower when wider than its room).
void ReportPageComposer::paintCells(const ReportFont &font, double y, double h, const ReportBand &b)
{
    const QStringList &cells = b.cells;
    // The first cell with a figure marks where the label area ends; when all cells are empty it
    // reaches the right edge of the page. Cells are matched to columns by position, so a band must
    // not have more cells than the layout has columns.
    double labelEnd = m_width;
    for (int c = 0; c < cells.size(); ++c) {
        if (!cells[c].isEmpty()) {
            labelEnd = m_colX[size_t(c)];
            break;
        }
    }
    // The note ends one padding before the first figure: if that column starts at 120 mm, a 40 mm
    // note runs from 78.8 to 118.8. The label's area is then shortened by the note and a 3 mm gap.
    if (b.opening) {
        const QString note = b.openingLabel + QStringLiteral("  ") + reportformat::cents(*b.opening);
        const double noteWidth = advance(font, note);
        text(font, QRectF(kPad, y, labelEnd - 2 * kPad, h), Qt::AlignRight | Qt::AlignVCenter, note, Qt::black,
             Fit::Condense);
        labelEnd = std::max(kPad, labelEnd - noteWidth - 3.0);
    }
    if (!b.label.isEmpty())
        text(font, QRectF(kPad, y, labelEnd - 2 * kPad, h), Qt::AlignLeft | Qt::AlignVCenter, b.label);
    for (int c = 0; c < cells.size(); ++c) {
        if (cells[c].isEmpty())
            continue;
        const LayoutColumn &col = m_layout.columns[size_t(c)];
        text(font, QRectF(m_colX[size_t(c)] + kPad, y, m_colW[size_t(c)] - 2 * kPad, h),
             int(col.align) | Qt::AlignVCenter, cells[c], Qt::black, Fit::Condense);
    }
}

void ReportPageComposer::paintDetail(const ReportBand &b, size_t number, double y, bool shaded)
{
    // Painted before the cells because later drawing covers earlier. The height is that of the
    // whole row, so the shade reaches behind all lines of a wrapped cell.
    if (shaded)
        m_canvas->fill(QRectF(0, y, m_width, heightOf(number)), QColor(245, 245, 245));
    for (int c = 0; c < b.cells.size(); ++c) {
        const QString &cell = b.cells[c];
        if (cell.isEmpty())
            continue;
        const LayoutColumn &col = m_layout.columns[size_t(c)];
        const double left = m_colX[size_t(c)] + kPad;
        const double width = cellWidth(size_t(c));
        const int align = int(col.align) | Qt::AlignVCenter;
        // Figures take the first line of the row, so beside a wrapped text they align with its
        // first line and not with the middle.
        if (!wraps(size_t(c))) {
            text(m_body, QRectF(left, y, width, kLine), align, cell, Qt::black, Fit::Condense);
            continue;
        }
        if (advance(m_body, cell) <= width) {
            text(m_body, QRectF(left, y, width, kLine), align, cell, Qt::black, Fit::Cut);
            continue;
        }
        const QStringList lines = wrapped(m_body, cell, width);
        for (int l = 0; l < lines.size(); ++l)
            text(m_body, QRectF(left, y + l * kLine, width, kLine), align, lines[l], Qt::black, Fit::Cut);
    }
}

void ReportPageComposer::paintClosure(const ReportBand &b, double y)
{
    // The steps down the page repeat the sums of closureHeight(), including the split into
    // paragraphs and the wrapping width.
    y += 4.0;
    if (!b.label.isEmpty()) {
        const double lineHeight = m_body.ascent() + m_body.descent();
        for (const QString &paragraph : b.label.split(u'\n')) {
            for (const QString &line : wrapped(m_body, paragraph, m_width)) {
                text(m_body, QRectF(0, y, m_width, lineHeight), Qt::AlignLeft | Qt::AlignTop, line);
                y += lineHeight;
            }
        }
        y += 3.0;
    }
    if (b.signatures.isEmpty())
        return;
    text(m_body, QRectF(0, y, m_width, 5.0), Qt::AlignLeft | Qt::AlignVCenter,
         u"Local e data: ______________________________________, ______ de ______________________ de ________.");
    y += 8.0 + 12.0;
    // Not zero here because of the return above. Each signature gets an equal slot with its line
    // centred in it, at most 70 mm and at least 10 mm shorter than the slot: on 183 mm, two
    // signatures have 70 mm lines and three have 51 mm.
    const int n = int(b.signatures.size());
    const double slot = m_width / n;
    const double lineW = std::min(70.0, slot - 10.0);
    for (int i = 0; i < n; ++i) {
        const double cx = slot * i + slot / 2;
        rule(y, cx - lineW / 2, cx + lineW / 2, 0.25);
        text(m_body, QRectF(cx - slot / 2, y + 0.8, slot, 4.5), Qt::AlignHCenter | Qt::AlignVCenter, b.signatures[i]);
    }
}

void ReportPageComposer::paintBand(const ReportBand &b, size_t number, double y, bool shaded)
{
    // Offsets are relative to the top of the band and tied to the heights in measure(): the second
    // closing rule at 5.9 fits in 6.5, and the last grand-total rule at 7.5 fits in 8.0. Moving
    // one further down needs a taller band there.
    switch (b.kind) {
    case Kind::Detail:
        paintDetail(b, number, y, shaded);
        break;
    case Kind::GroupHeader:
        if (b.level <= 1) {
            text(m_group1, QRectF(0, y + 2.0, m_width, 5.5), Qt::AlignLeft | Qt::AlignVCenter, b.label);
            rule(y + 7.6, 0, m_width, 0.3);
        } else {
            m_canvas->fill(QRectF(0, y + 1.0, m_width, 5.0), QColor(222, 230, 240));
            text(m_group2, QRectF(kPad, y + 1.0, m_width - 2 * kPad, 5.0), Qt::AlignLeft | Qt::AlignVCenter, b.label);
        }
        break;
    case Kind::Opening:
        labelAndBalance(m_bodyBold, y, 5.0, b.label, b.balance);
        rule(y + 5.0, 0, m_width, 0.15, QColor(150, 150, 150));
        break;
    case Kind::Empty:
        text(m_italic, QRectF(kPad, y, m_width - 2 * kPad, 5.0), Qt::AlignLeft | Qt::AlignVCenter, b.label,
             QColor(90, 90, 90));
        break;
    case Kind::Totals:
        rule(y + 0.3, 0, m_width, 0.25);
        paintCells(m_bodyBold, y + 0.3, 5.0, b);
        break;
    case Kind::Closing:
        labelAndBalance(m_bodyBold, y, 5.5, b.label, b.balance);
        if (m_balanceCol >= 0) {
            // Double rule under the closing figure, as a ruled cash book has it.
            const size_t c = size_t(m_balanceCol);
            rule(y + 5.4, m_colX[c] + kPad, m_colX[c] + m_colW[c] - kPad, 0.2);
            rule(y + 5.9, m_colX[c] + kPad, m_colX[c] + m_colW[c] - kPad, 0.2);
        }
        break;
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

void ReportPageComposer::paintPage(ReportCanvas &canvas, const reportpagination::Page &page, int number, int total,
                                   std::vector<PageText> *deferred)
{
    // Set for the helpers called below and cleared at the end, so none of them can be used outside
    // a paint call.
    m_canvas = &canvas;
    m_deferred = deferred;
    static const ReportPageContext none;
    // A context number outside the list is moved to the nearest existing one; with no contexts at
    // all the page gets an empty company line and no context lines.
    const ReportPageContext &ctx = m_contexts.empty()
                                       ? none
                                       : m_contexts[size_t(std::clamp(page.context, 0, int(m_contexts.size()) - 1))];
    paintHeader(ctx, number, total);
    // Every second detail in a row is shaded. The count starts anew on each page and after any
    // other kind of band, so the first detail below a heading is plain; carried balances and
    // continuation headings leave the count as it is.
    int detailCount = 0;
    for (const reportpagination::Item &item : page.items) {
        switch (item.synthetic) {
        case Synthetic::None: {
            const ReportBand &b = m_bandAt(size_t(item.band));
            if (b.kind == Kind::Detail)
                ++detailCount;
            else
                detailCount = 0;
            paintBand(b, size_t(item.band), item.y, b.kind == Kind::Detail && detailCount % 2 == 0);
            break;
        }
        case Synthetic::Continuation:
            text(m_continued, QRectF(0, item.y, m_width, kContinuation - 0.5), Qt::AlignLeft | Qt::AlignVCenter,
                 item.label, QColor(60, 60, 60));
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
    paintFooter(number, total);
    m_canvas = nullptr;
    m_deferred = nullptr;
}
