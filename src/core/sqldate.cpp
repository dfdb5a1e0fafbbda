/*
 * Brings the date values of different databases to one QDate or QDateTime form. Native types are
 * taken directly; anything else goes through its text, whose day part sqlDay reads for both
 * callers.
 */
#include "core/sqldate.h"

#include <QTime>

namespace core {

QDate sqlDate(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate: return value.toDate();
    case QMetaType::QDateTime: return value.toDateTime().date();
    default: return sqlDay(value.toString());
    }
}

QDate sqlDay(QStringView text)
{
    // The length test comes first because the indexes below reach 9; whatever follows the tenth
    // character is ignored.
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
    // Ranges are left to QDate: "2023-02-30" passes the digit loop but gives an invalid date.
    return QDate(parts[0], parts[1], parts[2]);
}

QDateTime sqlTimestamp(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        // Rebuilt from its parts instead of converted, so 10:00 stays 10:00 whatever zone the
        // value carried.
        return QDateTime(dt.date(), dt.time(), Qt::LocalTime);
    }
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0), Qt::LocalTime);
    const QString text = value.toString();
    const QDate d = sqlDay(text);
    if (!d.isValid())
        return {};
    // Skips the separator at position 10 and drops fractions: "2024-05-01 10:20:30.5" yields
    // 10:20:30.
    const QTime t = QTime::fromString(text.mid(11, 8), u"HH:mm:ss");
    return QDateTime(d, t.isValid() ? t : QTime(0, 0), Qt::LocalTime);
}

} // namespace core
