#pragma once

#include "host/hostexport.h"
#include "host/report/reportlayout.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// Value formatting of the report engine, with the default QLocale (pt_BR in the application).
namespace reportformat {

// Whole cents as "1.234,56" (or "1234,56" without grouping); exact for every 64-bit amount.
GESTAO_HOST_EXPORT QString cents(qint64 value, bool grouping = true);
// A money column's value as whole cents: integers as they are, a text of digits, a float only
// when it holds a whole number. nullopt for null and for anything else.
GESTAO_HOST_EXPORT std::optional<qint64> toCents(const QVariant &value);
// A cell as the column shows it; empty for null.
GESTAO_HOST_EXPORT QString cell(const QVariant &value, const LayoutColumn &column);

// Fills "{NAME}" and "{NAME:format}" from lookup (null QVariant when unknown: left empty).
// Dates show as dd/MM/yyyy unless a date format is given; "#,##0.00" formats cents.
GESTAO_HOST_EXPORT QString expand(const QString &text, const std::function<QVariant(const QString &)> &lookup);

} // namespace reportformat
