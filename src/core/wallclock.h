#pragma once

#include <QByteArrayView>
#include <QDateTime>

#include <optional>

namespace core {

// A date-time as the business means it: a day and a time of day, in no zone. Kept as two
// numbers it needs no zone lookup, which a QDateTime in local time makes whenever it is built
// (with TZ unset, a look at /etc/localtime each time).
struct WallClock
{
    qint64 julianDay = 0;
    int msecs = 0; // into the day: 0 to 86,399,999

    QDate date() const { return QDate::fromJulianDay(julianDay); }
    QTime time() const { return QTime::fromMSecsSinceStartOfDay(msecs); }
    bool operator==(const WallClock &) const = default;
};

// The reading of a wire date-time text (its UTC form). The server's own forms,
// "2026-12-18T00:00:00Z" and "2026-12-18T00:00:00.120Z", are read from the bytes; any other
// text the way QDateTime reads ISO 8601, an offset taken back to UTC. nullopt for a text that
// is no date-time.
std::optional<WallClock> wallClockFromUtcText(QByteArrayView utf8);

// The QDateTime of a reading: local time, as the client keeps its date-times. Where the local
// clock skips the reading (the hour a change to summer time jumps over: midnight on the day
// Brazil's old rules began it) a local QDateTime would be invalid and the value lost; there it
// is kept in UTC, which shows and sends the same date and time. Invalid only for an invalid day.
QDateTime wallClockDateTime(const QDate &date, const QTime &time);
inline QDateTime wallClockDateTime(const WallClock &reading)
{
    return wallClockDateTime(reading.date(), reading.time());
}

} // namespace core
