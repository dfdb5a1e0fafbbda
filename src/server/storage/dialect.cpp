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
    static const QRegularExpression lock(QStringLiteral("\\{lock:([A-Za-z_]+)\\}"));
    out.replace(lock, m_postgres ? QStringLiteral("FOR UPDATE OF \\1") : QString());
    return out;
}

QString Dialect::dateText(const QDate &date)
{
    return date.toString(u"yyyy-MM-dd");
}

QString Dialect::timestampText(const QDateTime &wallClock)
{
    return wallClock.date().toString(u"yyyy-MM-dd") + u' ' + wallClock.time().toString(u"HH:mm:ss");
}

QDate Dialect::dateFrom(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    return QDate::fromString(value.toString().left(10), u"yyyy-MM-dd");
}

QDateTime Dialect::timestampFrom(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        return QDateTime(dt.date(), dt.time(), Qt::LocalTime);
    }
    const QString text = value.toString();
    const QDate d = QDate::fromString(text.left(10), u"yyyy-MM-dd");
    const QTime t = QTime::fromString(text.mid(11, 8), u"HH:mm:ss");
    return QDateTime(d, t.isValid() ? t : QTime(0, 0), Qt::LocalTime);
}

} // namespace server
