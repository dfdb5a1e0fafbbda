/*
 * Formats cents as decimal text using integer arithmetic only, so no rounding can occur.
 */
#include "server/rules/money.h"

namespace server {

QString formatAmount(qint64 cents)
{
    const bool negative = cents < 0;
    // Adding one before negating keeps the lowest qint64 from overflowing.
    const quint64 magnitude = negative ? quint64(-(cents + 1)) + 1 : quint64(cents);
    return QStringLiteral("%1%2,%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

} // namespace server
