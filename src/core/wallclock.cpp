#include "core/wallclock.h"

#include <QString>
#include <QUtf8StringView>

namespace core {

namespace {

// Digits at p[0..n), or -1.
int digits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// "YYYY-MM-DDTHH:MM:SS[.mmm]Z" with every part in its ordinary range; nullopt for anything
// else, which QDateTime then reads (and may still take: "24:00:00", other fractions, offsets).
std::optional<WallClock> serverForm(QByteArrayView text)
{
    const qsizetype n = text.size();
    if (n != 20 && n != 24)
        return std::nullopt;
    const char *p = text.data();
    if (p[4] != '-' || p[7] != '-' || p[10] != 'T' || p[13] != ':' || p[16] != ':' || p[n - 1] != 'Z')
        return std::nullopt;
    const int year = digits(p, 4), month = digits(p + 5, 2), day = digits(p + 8, 2);
    const int hour = digits(p + 11, 2), minute = digits(p + 14, 2), second = digits(p + 17, 2);
    int msec = 0;
    if (n == 24) {
        if (p[19] != '.')
            return std::nullopt;
        msec = digits(p + 20, 3);
    }
    if (year < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0
        || !QDate::isValid(year, month, day))
        return std::nullopt;
    return WallClock{QDate(year, month, day).toJulianDay(), ((hour * 60 + minute) * 60 + second) * 1000 + msec};
}

} // namespace

std::optional<WallClock> wallClockFromUtcText(QByteArrayView utf8)
{
    if (auto reading = serverForm(utf8))
        return reading;
    if (!QUtf8StringView(utf8.data(), utf8.size()).isValidUtf8())
        return std::nullopt;
    QDateTime utc = QDateTime::fromString(QString::fromUtf8(utf8), Qt::ISODateWithMs);
    if (!utc.isValid())
        return std::nullopt;
    // Keep the reading of the UTC form, whatever zone the text named.
    if (utc.timeSpec() != Qt::UTC)
        utc = utc.toUTC();
    return WallClock{utc.date().toJulianDay(), utc.time().msecsSinceStartOfDay()};
}

QDateTime wallClockDateTime(const QDate &date, const QTime &time)
{
    if (!date.isValid())
        return {};
    QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid())
        return local;
    return QDateTime(date, time, Qt::UTC);
}

} // namespace core
