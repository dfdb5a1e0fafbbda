#pragma once

#include "host/hostexport.h"
#include "host/report/reportlayout.h"
#include "host/report/reportparams.h"
#include "host/report/reportquery.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One horizontal strip of the report, in reading order; the renderer only paginates and paints.
struct ReportBand
{
    enum class Kind {
        GroupHeader, // label = the group's caption
        Opening,     // label, balance = balance before the first movement
        Detail,      // cells, balance = balance after this movement, row = table row
        Empty,       // label: the group (or report) has no movements
        Totals,      // label, cells (sums under their columns), balance = closing when kept;
                     // an outer group's also opening (with openingLabel) when kept
        Closing,     // label, balance = closing balance
        Closure,     // label = closing text, signatures
        Summary,     // an outermost group's totals again at the report's end: label = its caption
        GrandTotals, // label, cells, balance = sum of the closing balances
    };

    Kind kind = Kind::Detail;
    int level = 0; // 0 = the whole report, 1 = outermost group, …
    QString label;
    QStringList cells; // one per layout column
    std::optional<qint64> balance;
    // Totals, Summary and GrandTotals of a book with a balance: the opening balance of what they
    // add up, so that opening + entries - exits = closing reads on the line itself.
    std::optional<qint64> opening;
    QString openingLabel;
    // Totals, Summary and GrandTotals: the figures behind cells, per layout column (whole cents
    // for money and balance columns, units for integer ones; none where the cell is empty).
    std::vector<std::optional<qint64>> amounts;
    int row = -1;
    int context = 0; // page header (ReportDocument::contexts) in force
    bool newPage = false;
    QStringList signatures;
};

// What a group of the innermost level added up to.
struct ReportGroupSummary
{
    QStringList keys; // the group fields' values, outermost first
    qint64 opening = 0;
    qint64 entries = 0;
    qint64 exits = 0;
    qint64 closing = 0;
    int movements = 0;
    int firstBand = 0; // its GroupHeader (or Opening when the report has no groups)
};

// The page header of a part of the report (a branch, say).
struct ReportPageContext
{
    QString company;
    QStringList lines;
};

struct ReportDocument
{
    ReportLayout layout;
    ReportParams params;
    ReportTable table;
    std::vector<ReportBand> bands;
    std::vector<ReportPageContext> contexts;
    std::vector<ReportGroupSummary> groups;
    int movementCount = 0;
};

// Groups the rows, keeps the running balance in whole cents and adds the totals. Throws
// EReportError (InvalidLayout) when the result lacks a column the layout names, a money column
// holds something that is not whole cents, or an opening-balance row comes after movements of
// its group (the query must order each group's opening row first).
GESTAO_HOST_EXPORT ReportDocument buildReportDocument(ReportLayout layout, ReportParams params, ReportTable table);
