/*
 * Turns the rows of a grouped query, one at a time, into the ordered bands of a report: headings,
 * opening balances, details, totals and closing texts. A row's keys are compared with those of the
 * open groups; ended levels are closed from the inside out, new ones opened from the outside in,
 * and then the row is added. Level 0 is the whole report, level g the layout's g-th group. Bands
 * go to a queue that numbers them for good, so settled ones can be taken while rows still arrive.
 * finish() must follow the last row to write the final totals.
 */
#include "host/report/reportbandbuilder.h"

#include "host/report/reporterror.h"
#include "host/report/reportformat.h"

#include <QLocale>

#include <optional>

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw EReportError({ReportError::Kind::InvalidLayout, message});
}

QString orDefault(const QString &text, const QString &fallback)
{
    return text.isEmpty() ? fallback : text;
}

} // namespace

class ReportBandBuilder::Impl
{
public:
    // Layout, parameters and the three output containers are held by reference and must outlive
    // the builder. The context list must come in empty, because the entry made here for level 0 is
    // later addressed as context 0.
    Impl(const ReportLayout &layout, const ReportParams &params, const QStringList &columns, ReportBandQueue &bands,
         std::vector<ReportPageContext> &contexts, std::vector<ReportGroupSummary> &groups)
        : m_layout(layout), m_params(params), m_columns(columns), m_bands(bands), m_contexts(contexts), m_groups(groups)
    {
        resolveColumns();
        const int depth = int(m_layout.groups.size());
        m_levels.resize(size_t(depth) + 1);
        m_keys.resize(size_t(depth) + 1);
        openLevel(0, nullptr);
    }

    // Finds the outermost level whose key differs; that level and those inside it start anew, even
    // where an inner key is equal. With two groups, going from keys (1, 7) to (2, 7) gives changed
    // = 1 and reopens both; (1, 7) to (1, 8) gives 2; an equal pair gives 3, and neither loop
    // below runs.
    void row(const QVariantList &values, int index)
    {
        const int depth = int(m_layout.groups.size());
        int changed = depth + 1;
        for (int g = 1; g <= depth; ++g) {
            if (!m_levels[size_t(g)].open || values[m_groupCol[size_t(g - 1)]] != m_keys[size_t(g)]) {
                changed = g;
                break;
            }
        }
        // Closing comes first because it needs the old group's first row, sums and page context,
        // which opening replaces.
        for (int g = depth; g >= changed; --g)
            closeLevel(g);
        for (int g = changed; g <= depth; ++g)
            openLevel(g, &values);
        addRow(values, index);
    }

    // Level 0 closes last, when the groups inside have added their balances to it. Levels that
    // were never opened, as when no row came, are skipped.
    void finish()
    {
        for (int g = int(m_layout.groups.size()); g >= 0; --g)
            closeLevel(g);
    }

    int movementCount() const { return m_movementCount; }

    // Bands numbered below the result no longer change. With bands 0 to 7 written and 7 the
    // opening band of a group without movements, this returns 7; once the first movement is
    // written as band 8, it returns 9. Band 7 must stay in the queue until then, since addRow
    // writes to it.
    size_t settledBands() const
    {
        const Level &in = m_levels[size_t(innermost())];
        if (in.open && in.movements == 0 && in.openingBand >= 0)
            return size_t(in.openingBand); // more opening rows may still add to it
        return m_bands.end();
    }

private:
    int indexOf(const QString &name) const
    {
        for (int i = 0; i < m_columns.size(); ++i) {
            if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }

private:
    struct Level
    {
        bool open = false;
        QVariantList first; // the group's first row: its headings and totals read its names
        // Groups opened directly inside this one.
        int children = 0;
        int movements = 0;
        std::vector<qint64> sums; // per layout column
        qint64 closingSum = 0;    // sum of the closing balances of the groups inside
        qint64 openingSum = 0;    // and of their opening balances
        // Innermost level only:
        qint64 balance = 0;
        qint64 opening = 0;
        qint64 entries = 0;
        qint64 exits = 0;
        // A queue number, not a position, so it stays right when earlier bands are taken; -1
        // without a running balance.
        qsizetype openingBand = -1;
        int summary = -1;
    };

    int column(const QString &field, const QString &what)
    {
        const int i = indexOf(field);
        if (i < 0)
            fail(QStringLiteral("O campo '%1' (%2) não existe no resultado da consulta do relatório '%3'.")
                     .arg(field, what, m_layout.title));
        return i;
    }

    // Looks up the fields once, so a layout naming a column the query lacks fails in the
    // constructor, before any band is written.
    void resolveColumns()
    {
        // A balance column is computed, not read: its -1 keeps m_colIndex in step with the
        // layout's columns.
        for (const LayoutColumn &c : m_layout.columns)
            m_colIndex.push_back(c.kind == LayoutColumn::Kind::Balance ? -1 : column(c.field, QStringLiteral("coluna '%1'").arg(c.title)));
        for (const LayoutGroup &g : m_layout.groups)
            m_groupCol.push_back(column(g.field, QStringLiteral("agrupamento")));
        if (m_layout.balance) {
            const LayoutBalance &b = *m_layout.balance;
            m_entryCol = column(b.entryField, QStringLiteral("entrada do saldo"));
            m_exitCol = column(b.exitField, QStringLiteral("saída do saldo"));
            // Without a kind field m_kindCol stays -1, every row is a movement and each balance
            // starts at zero.
            if (!b.kindField.isEmpty()) {
                m_kindCol = column(b.kindField, QStringLiteral("tipo da linha"));
                m_openingCol = column(b.openingField, QStringLiteral("saldo anterior"));
            }
        }
    }

    int innermost() const { return int(m_layout.groups.size()); }

    // A column of the row wins over a parameter of the same name, even when its value is null. An
    // invalid QVariant means neither has it, which newContext uses to drop a line.
    QVariant lookup(const QVariantList *row, const QString &name) const
    {
        if (row) {
            const int i = indexOf(name);
            if (i >= 0)
                return (*row)[i];
        }
        if (const ReportParam *p = m_params.FindParam(name)) {
            if (p->DataType() == ReportParamType::Date && !p->IsNull())
                return p->AsDate();
            return p->Value();
        }
        return {};
    }

    QString expand(const QString &text, const QVariantList *row) const
    {
        return reportformat::expand(text, [&](const QString &n) { return lookup(row, n); });
    }

    // Amounts are whole cents, so adding them up brings no rounding. Null counts as 0, while a
    // value that toCents rejects stops the report.
    qint64 money(const QVariantList &row, int col, const QString &what) const
    {
        const QVariant &v = row[col];
        if (v.isNull() || !v.isValid())
            return 0;
        const auto c = reportformat::toCents(v);
        if (!c)
            fail(QStringLiteral("Valor inválido em '%1' (%2): '%3' não é um valor em centavos.")
                     .arg(m_columns[col], what, v.toString()));
        return *c;
    }

    // The band is queued before the caller fills it in, so its number is already end() - 1.
    ReportBand &push(ReportBand::Kind kind, int level)
    {
        ReportBand b;
        b.kind = kind;
        b.level = level;
        b.context = m_context;
        b.cells.reserve(m_layout.columns.size());
        m_bands.push(std::move(b));
        return m_bands.at(m_bands.end() - 1);
    }

    void newContext(const QVariantList *row)
    {
        // A line naming something this row does not have (the report-wide context has no row)
        // is left out rather than printed half empty.
        auto strict = [&](const QString &text) -> std::optional<QString> {
            bool missing = false;
            const QString out = reportformat::expand(text, [&](const QString &n) {
                const QVariant v = lookup(row, n);
                if (!v.isValid() || v.isNull())
                    missing = true;
                return v;
            });
            if (missing)
                return std::nullopt;
            return out;
        };
        ReportPageContext ctx;
        ctx.company = strict(m_layout.header.company).value_or(QString());
        for (const QString &line : m_layout.header.lines) {
            if (const auto l = strict(line))
                ctx.lines.append(*l);
        }
        m_contexts.push_back(std::move(ctx));
        m_context = int(m_contexts.size()) - 1;
    }

    // The row is null only for level 0, opened before any row. Outer levels must be opened first:
    // opening one resets its count of children, which the next level then raises.
    void openLevel(int g, const QVariantList *row)
    {
        Level &lv = m_levels[size_t(g)];
        lv = Level{};
        lv.open = true;
        if (row)
            lv.first = *row;
        lv.sums.assign(m_layout.columns.size(), 0);
        if (g > 0) {
            m_keys[size_t(g)] = (*row)[m_groupCol[size_t(g - 1)]];
            ++m_levels[size_t(g - 1)].children;
        }
        // Page headings follow the outermost group; inner groups share its context.
        if (g == 0 || g == 1)
            newContext(row);
        if (g > 0) {
            const LayoutGroup &lg = m_layout.groups[g - 1];
            ReportBand &b = push(ReportBand::Kind::GroupHeader, g);
            b.label = expand(lg.caption, row);
            // The first group already starts on the first page.
            b.newPage = lg.newPage && m_bands.end() > 1;
        }
        if (g == innermost() && (g > 0 || row || m_layout.groups.isEmpty())) {
            ReportGroupSummary s;
            for (int k = 1; k <= g; ++k)
                s.keys.append(m_keys[size_t(k)].toString());
            // A group starts at its header, just pushed: with end() at 5 that is band 4. Without
            // groups it starts at the next band to come.
            s.firstBand = int(m_bands.end()) - (g > 0 ? 1 : 0);
            m_groups.push_back(s);
            lv.summary = int(m_groups.size()) - 1;
            if (m_layout.balance) {
                // Written as zero and updated by addRow when opening rows arrive, so a group
                // without any still shows an opening balance.
                ReportBand &b = push(ReportBand::Kind::Opening, g);
                b.label = expand(orDefault(m_layout.balance->openingLabel, QStringLiteral("Saldo anterior")), row);
                b.balance = 0;
                lv.openingBand = qsizetype(m_bands.end()) - 1;
            }
        }
    }

    void addRow(const QVariantList &row, int r)
    {
        Level &in = m_levels[size_t(innermost())];
        if (m_kindCol >= 0 && row[m_kindCol].toString() == m_layout.balance->openingKind) {
            // The details already written carry balances that a late opening row would make wrong,
            // so the query has to put it first.
            if (in.movements > 0)
                fail(QStringLiteral("No relatório '%1' a linha de saldo anterior deve vir antes dos movimentos do seu grupo; "
                                    "ordene a consulta.").arg(m_layout.title));
            // Several opening rows add up: 10000 and then 5000 cents leave the band at 15000.
            const qint64 v = money(row, m_openingCol, QStringLiteral("saldo anterior"));
            in.opening += v;
            in.balance += v;
            m_bands.at(size_t(in.openingBand)).balance = in.balance;
            return;
        }

        ++in.movements;
        ++m_movementCount;
        for (int g = 0; g < innermost(); ++g)
            ++m_levels[size_t(g)].movements;
        if (m_layout.balance) {
            // The balance moves before the cells are made, so a line shows the balance after it:
            // 15000 with an entry of 2500 and an exit of 500 gives 17000.
            const qint64 entry = money(row, m_entryCol, QStringLiteral("entrada"));
            const qint64 exit = money(row, m_exitCol, QStringLiteral("saída"));
            in.entries += entry;
            in.exits += exit;
            in.balance += entry - exit;
        }
        ReportBand &b = push(ReportBand::Kind::Detail, innermost());
        b.row = r;
        for (size_t c = 0; c < m_colIndex.size(); ++c) {
            const LayoutColumn &col = m_layout.columns[c];
            if (col.kind == LayoutColumn::Kind::Balance) {
                b.cells.append(reportformat::cents(in.balance, col.format != u"0.00"));
                continue;
            }
            const QVariant &v = row[m_colIndex[c]];
            b.cells.append(reportformat::cell(v, col));
            if (col.sum) {
                // Summed columns other than money are added as integers; a value that does not
                // convert counts as 0.
                const qint64 amount = col.kind == LayoutColumn::Kind::Money ? money(row, m_colIndex[c], col.title) : v.toLongLong();
                // Added to all levels at once, so a closing group has no column sums to pass up.
                for (Level &lv : m_levels)
                    lv.sums[c] += amount;
            }
        }
        if (m_layout.balance)
            b.balance = in.balance;
    }

    // The sums under their columns, as text and as the figures behind it.
    void fillSums(ReportBand &t, const Level &lv, std::optional<qint64> balance) const
    {
        t.cells.clear();
        t.amounts.clear();
        // One cell and one amount per layout column, blank where nothing is summed, so both lists
        // line up with the columns. The innermost level passes no balance because its Closing band
        // shows it.
        for (size_t c = 0; c < size_t(m_layout.columns.size()); ++c) {
            const LayoutColumn &col = m_layout.columns[c];
            if (col.kind == LayoutColumn::Kind::Balance && balance) {
                t.cells.append(reportformat::cents(*balance, col.format != u"0.00"));
                t.amounts.push_back(*balance);
            } else if (!col.sum) {
                t.cells.append(QString());
                t.amounts.push_back(std::nullopt);
            } else if (col.kind == LayoutColumn::Kind::Money) {
                t.cells.append(reportformat::cents(lv.sums[c], col.format != u"0.00"));
                t.amounts.push_back(lv.sums[c]);
            } else {
                t.cells.append(QLocale().toString(lv.sums[c]));
                t.amounts.push_back(lv.sums[c]);
            }
        }
    }

    void setOpening(ReportBand &t, const Level &lv, const QVariantList *row) const
    {
        t.opening = lv.openingSum;
        t.openingLabel = expand(orDefault(m_layout.balance->openingLabel, QStringLiteral("Saldo anterior")), row);
    }

    void closeLevel(int g)
    {
        Level &lv = m_levels[size_t(g)];
        if (!lv.open)
            return;
        lv.open = false;
        // Level 0 was opened without a row, so its texts can name only parameters.
        const QVariantList *row = lv.first.isEmpty() ? nullptr : &lv.first;
        const bool hasGroups = !m_layout.groups.isEmpty();

        if (g == innermost() && lv.summary >= 0) {
            // Opening rows are not movements: a group with nothing else still gets this notice.
            if (lv.movements == 0) {
                ReportBand &b = push(ReportBand::Kind::Empty, g);
                b.label = orDefault(m_layout.emptyText, QStringLiteral("Sem movimentação no período."));
            }
            ReportGroupSummary &s = m_groups[size_t(lv.summary)];
            s.opening = lv.opening;
            s.entries = lv.entries;
            s.exits = lv.exits;
            s.closing = lv.balance;
            s.movements = lv.movements;
            if (m_layout.balance) {
                // Balances, unlike column sums, are passed up at closing: inner groups ending at
                // 17000 and 3000 leave 20000 in the level around them before it closes.
                for (int k = 0; k < g; ++k) {
                    m_levels[size_t(k)].closingSum += lv.balance;
                    m_levels[size_t(k)].openingSum += lv.opening;
                }
                lv.closingSum = lv.balance;
                lv.openingSum = lv.opening;
                ReportBand &t = push(ReportBand::Kind::Totals, g);
                t.label = expand(orDefault(m_layout.balance->totalsLabel, QStringLiteral("Totais")), row);
                fillSums(t, lv, std::nullopt);
                ReportBand &c = push(ReportBand::Kind::Closing, g);
                c.label = expand(orDefault(m_layout.balance->closingLabel, QStringLiteral("Saldo final")), row);
                c.balance = lv.balance;
            } else if (hasGroups && m_layout.groups[g - 1].totals) {
                ReportBand &t = push(ReportBand::Kind::Totals, g);
                t.label = expand(orDefault(m_layout.groups[g - 1].totalsLabel, QStringLiteral("Totais")), row);
                fillSums(t, lv, std::nullopt);
            } else if (!hasGroups && m_layout.grandTotal) {
                ReportBand &t = push(ReportBand::Kind::GrandTotals, 0);
                t.label = orDefault(m_layout.grandTotalLabel, QStringLiteral("Total geral"));
                fillSums(t, lv, std::nullopt);
            }
        } else if (g > 0) {
            const LayoutGroup &lg = m_layout.groups[g - 1];
            if (lg.totals) {
                ReportBand &t = push(ReportBand::Kind::Totals, g);
                t.label = expand(orDefault(lg.totalsLabel, QStringLiteral("Totais")), row);
                fillSums(t, lv, m_layout.balance ? std::optional<qint64>(lv.closingSum) : std::nullopt);
                if (m_layout.balance) {
                    t.balance = lv.closingSum;
                    setOpening(t, lv, row);
                }
                // Kept for the general summary at the end. This branch needs a group nested
                // inside, so a layout with a single group collects no lines.
                if (g == 1) {
                    ReportBand line = t;
                    line.kind = ReportBand::Kind::Summary;
                    line.level = 0;
                    line.label = expand(lg.caption, row);
                    m_summary.push_back(std::move(line));
                }
            }
        } else if (lv.children == 0) {
            ReportBand &b = push(ReportBand::Kind::Empty, 0);
            b.label = QStringLiteral("Nenhum movimento encontrado para os parâmetros informados.");
        } else if (m_layout.grandTotal && lv.children > 1) {
            // A summary of the outermost groups, on a page of its own when they have theirs.
            if (!m_summary.empty()) {
                // The report-wide context, so that the summary does not appear under the last
                // group's headings.
                m_context = 0;
                ReportBand &h = push(ReportBand::Kind::GroupHeader, 1);
                h.label = QStringLiteral("Resumo geral");
                h.newPage = m_layout.groups[0].newPage;
                for (ReportBand b : m_summary) {
                    // The saved line still points to its own group's context.
                    b.context = 0;
                    m_bands.push(std::move(b));
                }
            }
            ReportBand &t = push(ReportBand::Kind::GrandTotals, 0);
            t.label = orDefault(m_layout.grandTotalLabel, QStringLiteral("Total geral"));
            fillSums(t, lv, m_layout.balance ? std::optional<qint64>(lv.closingSum) : std::nullopt);
            if (m_layout.balance) {
                t.balance = lv.closingSum;
                setOpening(t, lv, row);
            }
        }

        if (g > 0) {
            const LayoutGroup &lg = m_layout.groups[g - 1];
            if (!lg.signatures.isEmpty() || !lg.closingText.isEmpty()) {
                ReportBand &b = push(ReportBand::Kind::Closure, g);
                b.label = expand(lg.closingText, row);
                b.signatures = lg.signatures;
            }
        }
    }

    const ReportLayout &m_layout;
    const ReportParams &m_params;
    QStringList m_columns;
    ReportBandQueue &m_bands;
    std::vector<ReportPageContext> &m_contexts;
    std::vector<ReportGroupSummary> &m_groups;
    int m_movementCount = 0;
    std::vector<int> m_colIndex;
    std::vector<int> m_groupCol;
    int m_entryCol = -1;
    int m_exitCol = -1;
    int m_kindCol = -1;
    int m_openingCol = -1;
    std::vector<Level> m_levels;
    // Key values of the open groups; slot 0 is unused, so level g sits at index g.
    std::vector<QVariant> m_keys;
    std::vector<ReportBand> m_summary; // one line per outermost group, for the report's end
    int m_context = 0;
};


// Numbers count from the first band ever pushed. With 3, 4 and 5 queued, dropBefore(5) leaves band
// 5 and m_first at 5. A number past the end empties the queue, and m_first stops at the number the
// next band will get.
void ReportBandQueue::dropBefore(size_t number)
{
    while (m_first < number && !m_bands.empty()) {
        m_bands.pop_front();
        ++m_first;
    }
}

void ReportBandQueue::takeBefore(size_t number, std::vector<ReportBand> &out)
{
    while (m_first < number && !m_bands.empty()) {
        out.push_back(std::move(m_bands.front()));
        m_bands.pop_front();
        ++m_first;
    }
}

std::vector<ReportBand> ReportBandQueue::takeAll()
{
    std::vector<ReportBand> out;
    out.reserve(m_bands.size());
    for (ReportBand &b : m_bands)
        out.push_back(std::move(b));
    // Must come before clear(), which loses the size; numbering then goes on after the bands
    // taken.
    m_first += m_bands.size();
    m_bands.clear();
    return out;
}

ReportBandBuilder::ReportBandBuilder(const ReportLayout &layout, const ReportParams &params, const QStringList &columns,
                                     ReportBandQueue &bands, std::vector<ReportPageContext> &contexts,
                                     std::vector<ReportGroupSummary> &groups)
    : m_impl(std::make_unique<Impl>(layout, params, columns, bands, contexts, groups))
{
}

// Defined here because unique_ptr can delete Impl only where the type is complete.
ReportBandBuilder::~ReportBandBuilder() = default;

// The values must follow the order of the columns given to the constructor; index becomes the
// detail band's row.
void ReportBandBuilder::addRow(const QVariantList &row, int index) { m_impl->row(row, index); }
void ReportBandBuilder::finish() { m_impl->finish(); }
int ReportBandBuilder::movementCount() const { return m_impl->movementCount(); }
size_t ReportBandBuilder::settledBands() const { return m_impl->settledBands(); }
