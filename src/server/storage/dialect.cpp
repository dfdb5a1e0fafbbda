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
    return parseDay(value.toString());
}

QDate Dialect::parseDay(QStringView text)
{
    // Read by hand: this runs once per row of a list, and the format is always ours.
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return {};
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < lengths[p]; ++i) {
            const QChar c = text[starts[p] + i];
            if (c < u'0' || c > u'9')
                return {};
            parts[p] = parts[p] * 10 + (c.unicode() - u'0');
        }
    }
    return QDate(parts[0], parts[1], parts[2]);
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
