/*
 * Spreads a document's bands over spreadsheet sheets. The constructor walks the bands once, opens
 * a sheet at each group's first band and files the number of each following band with that sheet
 * or with the closing summary. Cells are made later, when the workbook's reader asks a row object
 * for a row, by going back from the band number to the document. The workbook holds bare pointers
 * to row objects owned by this class, so it can be used only while both this object and the
 * document live.
 */
#include "host/report/reportsheets.h"

#include "core/sqldate.h"
#include "host/report/reportformat.h"

#include <set>

using spreadsheet::Cell;

namespace {

Cell::Kind kindOf(const LayoutColumn &column)
{
    switch (column.kind) {
    case LayoutColumn::Kind::Date: return Cell::Kind::Date;
    case LayoutColumn::Kind::Money:
    case LayoutColumn::Kind::Balance: return Cell::Kind::Money;
    case LayoutColumn::Kind::Integer: return Cell::Kind::Integer;
    case LayoutColumn::Kind::Text: return Cell::Kind::Text;
    }
    return Cell::Kind::Text;
}

Cell amountCell(const LayoutColumn &column, qint64 amount, bool bold)
{
    if (column.kind == LayoutColumn::Kind::Integer)
        return Cell::ofInteger(amount);
    return Cell::ofCents(amount, bold);
}

int widthOf(const LayoutColumn &column)
{
    switch (column.kind) {
    case LayoutColumn::Kind::Date: return 12;
    case LayoutColumn::Kind::Money:
    case LayoutColumn::Kind::Balance: return 15;
    case LayoutColumn::Kind::Integer: return 10;
    // Text follows the layout's width within limits: 50 gives 40, 5 is raised to 10, and 100 gives
    // 80 and is cut to 60.
    case LayoutColumn::Kind::Text: return qBound(10, int(column.width * 0.8), 60);
    }
    return 12;
}

} // namespace

// The bands of one innermost group, one row each.
class ReportSheets::BandRows : public spreadsheet::SheetRows
{
public:
    // Looks up each column's place in the query's table once, so that row() need not search by
    // name for every cell. m_field runs parallel to the layout's columns, with -1 for a Balance
    // column, whose figure comes from the band.
    explicit BandRows(const ReportDocument &doc)
        : m_doc(doc)
    {
        const auto &columns = doc.layout.columns;
        for (int c = 0; c < int(columns.size()); ++c) {
            // The first Balance column is kept for the opening and closing lines.
            if (columns[c].kind == LayoutColumn::Kind::Balance && m_balance < 0)
                m_balance = c;
            m_field.push_back(columns[c].kind == LayoutColumn::Kind::Balance ? -1 : doc.table.indexOf(columns[c].field));
        }
    }
    // Indexes into the document's bands, filled by ReportSheets after the sheet has been added to
    // the workbook.
    std::vector<int> bands;

    int rowCount() const override { return int(bands.size()); }

    void row(int index, std::vector<Cell> &cells) const override
    {
        const ReportBand &b = m_doc.bands[size_t(bands[size_t(index)])];
        const auto &columns = m_doc.layout.columns;
        // Every cell starts blank, so the cases below write only what they have and can leave the
        // rest.
        cells.assign(columns.size(), Cell{});
        switch (b.kind) {
        case ReportBand::Kind::Detail: {
            const QVariantList &values = m_doc.table.rows[size_t(b.row)];
            for (size_t c = 0; c < columns.size(); ++c) {
                const LayoutColumn &col = columns[c];
                if (col.kind == LayoutColumn::Kind::Balance) {
                    if (b.balance)
                        cells[c] = Cell::ofCents(*b.balance);
                    continue;
                }
                const int f = m_field[c];
                const QVariant v = f >= 0 ? values[f] : QVariant();
                // A null stays a blank cell instead of turning into a zero or an empty text.
                if (!v.isValid() || v.isNull())
                    continue;
                switch (col.kind) {
                case LayoutColumn::Kind::Date: cells[c] = Cell::ofDate(core::sqlDate(v)); break;
                case LayoutColumn::Kind::Money:
                    // A value that does not convert to cents leaves the cell blank.
                    if (const auto cents = reportformat::toCents(v))
                        cells[c] = Cell::ofCents(*cents);
                    break;
                case LayoutColumn::Kind::Integer: cells[c] = Cell::ofInteger(v.toLongLong()); break;
                default: cells[c] = Cell::ofText(v.toString()); break;
                }
            }
            return;
        }
        case ReportBand::Kind::Opening:
        case ReportBand::Kind::Closing:
            // The label takes the first column, so the layout must have at least one.
            cells[0] = Cell::ofText(b.label, true);
            if (m_balance >= 0 && b.balance)
                cells[size_t(m_balance)] = Cell::ofCents(*b.balance, true);
            return;
        case ReportBand::Kind::Totals:
        case ReportBand::Kind::GrandTotals:
        case ReportBand::Kind::Summary:
            cells[0] = Cell::ofText(b.label, true);
            // The amounts may be fewer than the columns, and a column without a sum has no amount;
            // both stay blank.
            for (size_t c = 0; c < columns.size() && c < b.amounts.size(); ++c)
                if (b.amounts[c])
                    cells[c] = amountCell(columns[c], *b.amounts[c], true);
            return;
        default: cells[0] = Cell::ofText(b.label); return;
        }
    }

private:
    const ReportDocument &m_doc;
    std::vector<int> m_field;
    int m_balance = -1;
};

// The outer groups' totals and the grand total: label, opening balance, then the sums.
class ReportSheets::SummaryRows : public spreadsheet::SheetRows
{
public:
    SummaryRows(const ReportDocument &doc, std::vector<int> sumColumns)
        : m_doc(doc), m_columns(std::move(sumColumns)) {}
    std::vector<int> bands;

    int rowCount() const override { return int(bands.size()); }
    void row(int index, std::vector<Cell> &cells) const override
    {
        const ReportBand &b = m_doc.bands[size_t(bands[size_t(index)])];
        const bool bold = b.kind == ReportBand::Kind::GrandTotals;
        // Appends where BandRows::row() assigns, so `cells` has to arrive empty for the columns to
        // line up. The order here, label, opening, then one cell per entry of m_columns, must
        // match the columns set up for "Resumo".
        cells.push_back(Cell::ofText(b.label, bold));
        cells.push_back(b.opening ? Cell::ofCents(*b.opening, bold) : Cell{});
        for (const int c : m_columns) {
            const auto &amount = size_t(c) < b.amounts.size() ? b.amounts[size_t(c)] : std::nullopt;
            cells.push_back(amount ? amountCell(m_doc.layout.columns[size_t(c)], *amount, bold) : Cell{});
        }
    }

private:
    const ReportDocument &m_doc;
    std::vector<int> m_columns;
};

ReportSheets::~ReportSheets() = default;

ReportSheets::ReportSheets(const ReportDocument &document)
    : m_doc(document)
{
    const ReportLayout &layout = m_doc.layout;
    // Groups are numbered from 1 at the outside, so the number of groups is also the innermost
    // level; it is 0 for a report without groups.
    const int innermost = int(layout.groups.size());
    QList<spreadsheet::Column> columns;
    std::vector<int> sumColumns;
    for (int c = 0; c < int(layout.columns.size()); ++c) {
        const LayoutColumn &col = layout.columns[c];
        columns.append({col.title, kindOf(col), widthOf(col)});
        // Balance columns join the summed ones on the summary sheet even when they are not marked
        // as sums.
        if (col.sum || col.kind == LayoutColumn::Kind::Balance)
            sumColumns.push_back(c);
    }
    std::set<int> starts;
    // Finds the summary from a band's index without a search. If two summaries name the same first
    // band, the later one is kept.
    std::vector<const ReportGroupSummary *> groupAt(m_doc.bands.size() + 1, nullptr);
    for (const ReportGroupSummary &g : m_doc.groups) {
        starts.insert(g.firstBand);
        if (g.firstBand >= 0 && size_t(g.firstBand) < groupAt.size())
            groupAt[size_t(g.firstBand)] = &g;
    }

    auto summary = std::make_unique<SummaryRows>(m_doc, sumColumns);
    std::vector<QString> headers(size_t(innermost) + 1);
    BandRows *current = nullptr;
    for (int i = 0; i < int(m_doc.bands.size()); ++i) {
        const ReportBand &b = m_doc.bands[size_t(i)];
        // A new heading clears the deeper ones: when level 1 changes, the level 2 label of the
        // previous group must not appear on the next sheet. This runs before the sheet is opened,
        // so a heading that is itself a group's first band is counted.
        if (b.kind == ReportBand::Kind::GroupHeader && b.level <= innermost) {
            headers[size_t(b.level)] = b.label;
            for (size_t l = size_t(b.level) + 1; l < headers.size(); ++l)
                headers[l].clear();
        }
        if (starts.count(i)) {
            // The object is on the heap, so the pointer kept in the sheet and in `current` stays
            // valid when m_rows grows. Bands pushed later reach the sheet through that pointer,
            // although the sheet is appended while still without rows.
            auto rows = std::make_unique<BandRows>(m_doc);
            current = rows.get();
            spreadsheet::Sheet sheet;
            const ReportGroupSummary *g = groupAt[size_t(i)];
            // Keys "A" and "B" name the sheet "A - B"; without keys the report's title is used.
            sheet.name = g && !g->keys.isEmpty() ? g->keys.join(QStringLiteral(" - ")) : layout.title;
            sheet.titleLines << layout.title;
            if (b.context >= 0 && size_t(b.context) < m_doc.contexts.size()) {
                const ReportPageContext &ctx = m_doc.contexts[size_t(b.context)];
                if (!ctx.company.isEmpty())
                    sheet.titleLines << ctx.company;
                sheet.titleLines << ctx.lines;
            }
            for (int l = 1; l <= innermost; ++l)
                if (!headers[size_t(l)].isEmpty())
                    sheet.titleLines << headers[size_t(l)];
            sheet.columns = columns;
            sheet.rows = current;
            m_book.sheets.append(sheet);
            m_rows.push_back(std::move(rows));
        }
        switch (b.kind) {
        case ReportBand::Kind::GroupHeader:
        case ReportBand::Kind::Closure: break; // headings above the table; the declaration is for paper
        case ReportBand::Kind::Totals:
        case ReportBand::Kind::Summary:
        case ReportBand::Kind::GrandTotals:
            // With two group levels, a total of level 1 goes to the summary and one of level 2
            // falls through to its group's own sheet. Without groups every total stays on the
            // sheet with the rows.
            if (innermost > 0 && b.level < innermost) {
                summary->bands.push_back(i);
                break;
            }
            [[fallthrough]];
        default:
            if (current)
                current->bands.push_back(i);
            else
                summary->bands.push_back(i); // an empty report: its one line
            break;
        }
    }
    // Skipped when no band was filed here; the unused row object is then released with the local
    // pointer.
    if (!summary->bands.empty()) {
        spreadsheet::Sheet sheet;
        sheet.name = QStringLiteral("Resumo");
        sheet.titleLines << layout.title;
        if (!m_doc.contexts.empty())
            sheet.titleLines << m_doc.contexts.front().lines;
        sheet.columns.append({QStringLiteral("Descrição"), Cell::Kind::Text, 40});
        // The column is kept, untitled, for a report without balance, because SummaryRows writes a
        // second cell in any case.
        sheet.columns.append({layout.balance ? QStringLiteral("Saldo anterior") : QString(), Cell::Kind::Money, 15});
        for (const int c : sumColumns)
            sheet.columns.append(columns[c]);
        sheet.rows = summary.get();
        m_book.sheets.append(sheet);
        // The sheet took its pointer before this move; ownership changes hands but the object
        // stays where it is.
        m_rows.push_back(std::move(summary));
    }
}
