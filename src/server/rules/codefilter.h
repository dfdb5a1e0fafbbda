#pragma once

#include "core/expected.h"

#include <QStringList>

namespace server {

// A selection argument as the rules use it: everything, nothing, or these codes. The codes
// are bound as parameters, one placeholder each.
struct CodeFilter
{
    enum class Mode { All, None, Codes };
    Mode mode = Mode::All;
    QStringList codes;

    bool all() const { return mode == Mode::All; }
    bool none() const { return mode == Mode::None || (mode == Mode::Codes && codes.isEmpty()); }
};

// The most codes one selection may name; a marked list of every branch is far below it.
inline constexpr int kMaxSelectionCodes = 1000;

// "T" is everything; an empty text is everything or nothing as the method says; a text
// without a comma is one code taken as it is (so a code the user typed is simply not found);
// a comma-separated list is parsed strictly. what names the argument in the error text.
core::Expected<CodeFilter> readCodeFilter(const QString &text, CodeFilter::Mode emptyMeans,
                                          const QString &what);

// Expense-type codes are numbers: "1,3" (also "3.0"); anything else is refused.
core::Expected<QList<qint64>> readTypeCodes(const CodeFilter &filter, const QString &what);

// "(?, ?, ?)" for n values.
QString placeholders(qsizetype n);

} // namespace server
