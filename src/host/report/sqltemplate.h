#pragma once

#include "host/hostexport.h"
#include "host/report/reportparams.h"
#include "core/expected.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

// The SQL of a layout with its named parameters. A parameter is written ":NAME"; a selection
// parameter may also be written SELECTED(column, :NAME), which stands for "column is one of the
// selected codes" and is true for every row when the selection is "T". The text is cut once
// into pieces; binding builds positional SQL in which every value, and every code of a selection,
// is its own placeholder: no value is ever pasted into the SQL.
class GESTAO_HOST_EXPORT SqlTemplate
{
public:
    struct Bound
    {
        QString sql;         // with "?" placeholders
        QVariantList values; // in placeholder order
    };

    // Refuses more than one statement, a statement that is not a SELECT (or WITH … SELECT),
    // bare "?" placeholders and a malformed SELECTED(…).
    static core::Expected<SqlTemplate> parse(const QString &sql);

    // Parameter names in order of first use (as written).
    QStringList parameterNames() const;
    // Names used as the selection of a SELECTED(…).
    QStringList selectionNames() const;
    bool uses(const QString &name) const;

    // Values from the parameter list; each placeholder needs a declared parameter. Dates are
    // bound as 'YYYY-MM-DD' text for SQLite (its date columns are such text) and as dates for
    // PostgreSQL. A null selection stands for all; an empty or malformed one is refused.
    core::Expected<Bound> bind(const ReportParams &params, const QString &dialect) const;

private:
    struct Piece
    {
        enum class Kind { Text, Param, Selected } kind = Kind::Text;
        QString text; // Text: SQL; Selected: the column expression
        QString name; // Param, Selected
    };
    std::vector<Piece> m_pieces;
};
