/*
 * Translates the markers of SQL templates for the engine in use and formats dates as text. Each
 * value marker leaves exactly one placeholder, so bound values keep their order on both engines.
 */
#include "server/storage/dialect.h"

#include <QRegularExpression>

namespace server {

QString Dialect::sql(const QString &text) const
{
    QString out = text;
    if (m_postgres) {
        out.replace(QStringLiteral("{date}"), QStringLiteral("CAST(? AS DATE)"));
        out.replace(QStringLiteral("{ts}"), QStringLiteral("CAST(? AS TIMESTAMP)"));
        out.replace(QStringLiteral("{DATE}"), QStringLiteral("DATE"));
        out.replace(QStringLiteral("{TS}"), QStringLiteral("TIMESTAMP"));
    } else {
        out.replace(QStringLiteral("{date}"), QStringLiteral("?"));
        out.replace(QStringLiteral("{ts}"), QStringLiteral("?"));
        out.replace(QStringLiteral("{DATE}"), QStringLiteral("TEXT"));
        out.replace(QStringLiteral("{TS}"), QStringLiteral("TEXT"));
    }
    // {lock:p} becomes FOR UPDATE OF p on PostgreSQL and vanishes on SQLite, which has no row
    // locks.
    static const QRegularExpression lock(QStringLiteral("\\{lock:([A-Za-z_]+)\\}"));
    out.replace(lock, m_postgres ? QStringLiteral("FOR UPDATE OF \\1") : QString());
    return out;
}

QString Dialect::dateText(const QDate &date)
{
    return date.toString(u"yyyy-MM-dd");
}

// Converts no time zone; the fixed-width text sorts in time order in a TEXT column.
QString Dialect::timestampText(const QDateTime &wallClock)
{
    return wallClock.date().toString(u"yyyy-MM-dd") + u' ' + wallClock.time().toString(u"HH:mm:ss");
}

} // namespace server
