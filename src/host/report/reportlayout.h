#pragma once

#include "host/hostexport.h"
#include "host/report/reportparams.h"
#include "core/expected.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// A report layout as kept in its file in the reports folder (one JSON file per layout, under
// <reports>/<report code>/). Texts given as templates may name result columns and parameters
// in braces: "Filial {CDFILIAL} - {NMFILIAL}", "de {P_DTINICIAL} até {P_DTFINAL}",
// "{DTMOV:dd/MM/yyyy}".

struct LayoutParameter
{
    QString name;
    ReportParamType type = ReportParamType::String;
    bool required = false;
    QString label;
};

struct LayoutColumn
{
    enum class Kind { Text, Date, Money, Integer, Balance };

    QString field; // result column; empty for the running-balance column
    QString title;
    double width = 1.0; // relative to the other columns
    Qt::Alignment align = Qt::AlignLeft;
    Kind kind = Kind::Text;
    QString format; // "dd/MM/yyyy" for dates, "#,##0.00" for money (integer cents)
    bool sum = false; // summed in the totals bands
};

struct LayoutGroup
{
    QString field;          // a new group starts where this column's value changes
    QString caption;        // template of the group's heading
    bool newPage = false;   // start every group of this level on a new page
    bool totals = false;    // totals band at the end of each group
    QString totalsLabel;    // template
    QStringList signatures; // signature lines printed after the group (captions)
    QString closingText;    // template printed above the signatures
};

// The running balance, kept per group of the innermost level.
struct LayoutBalance
{
    QString kindField;     // column telling an opening-balance row from a movement
    QString openingKind;   // value of kindField on the opening-balance row
    QString openingField;  // cents: balance before the first day
    QString entryField;    // cents added by a movement
    QString exitField;     // cents taken by a movement
    QString openingLabel;  // template
    QString totalsLabel;   // template of the group's entries/exits line
    QString closingLabel;  // template
};

struct LayoutHeader
{
    QString company;    // template of the first line (bold)
    QStringList lines;  // templates under the title
};

struct GESTAO_HOST_EXPORT ReportLayout
{
    static constexpr int kFormatVersion = 1;

    QString reportCode;
    QString title;
    bool landscape = false;
    QList<LayoutParameter> parameters;
    QMap<QString, QString> queries; // dialect ("sqlite", "postgres") -> SQL
    QList<LayoutGroup> groups;      // outermost first
    QList<LayoutColumn> columns;
    std::optional<LayoutBalance> balance;
    LayoutHeader header;
    bool grandTotal = false;
    QString grandTotalLabel;
    QString emptyText; // shown in a group (or report) without movements

    QString filePath; // where it was read from; not part of the file

    const LayoutParameter *findParameter(const QString &name) const;
    // The parameter list handed to the report form, in declaration order, without values.
    ReportParams makeParams() const;
};

// Dialect names used as keys of ReportLayout::queries.
namespace reportdialect {
inline const QString sqlite = QStringLiteral("sqlite");
inline const QString postgres = QStringLiteral("postgres");
GESTAO_HOST_EXPORT QString fromDriverName(const QString &driverName); // "QPSQL" -> "postgres"
GESTAO_HOST_EXPORT QString displayName(const QString &dialect);       // "PostgreSQL"
}

// Reads and checks a layout. Errors are Portuguese sentences naming what is wrong.
GESTAO_HOST_EXPORT core::Expected<ReportLayout> parseReportLayout(const QByteArray &json);
GESTAO_HOST_EXPORT QByteArray reportLayoutToJson(const ReportLayout &layout);
// Every rule a layout must keep (also run by parseReportLayout). Empty when valid.
GESTAO_HOST_EXPORT QStringList validateReportLayout(const ReportLayout &layout);
