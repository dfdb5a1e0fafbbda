#include "core/wallclock.h"
#include "core/wirevalue.h"
#include "support/zonescope.h"

#include <QtTest>

using core::WallClock;

class tst_wallclock : public QObject
{
    Q_OBJECT

private:
    // What QDateTime makes of the text: its ISO reading taken to UTC.
    static std::optional<WallClock> qtReading(const QByteArray &text)
    {
        QDateTime dt = QDateTime::fromString(QString::fromUtf8(text), Qt::ISODateWithMs);
        if (!dt.isValid())
            return std::nullopt;
        if (dt.timeSpec() != Qt::UTC)
            dt = dt.toUTC();
        return WallClock{dt.date().toJulianDay(), dt.time().msecsSinceStartOfDay()};
    }

private slots:
    void shouldReadEveryTextAsQDateTimeReadsIt_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QByteArray>("text");
        const QByteArray texts[] = {
            "2026-12-18T00:00:00Z", "2026-12-18T23:59:59.999Z", "2026-12-19T13:45:07.120Z",
            // leap days, and the days that are none
            "2016-02-29T00:00:00Z", "2000-02-29T00:00:00Z", "2019-02-29T00:00:00Z", "1900-02-29T00:00:00Z",
            // Brazil's old summer time: began at midnight (the local clock skipped 00:00-00:59), ended at midnight
            "2018-11-04T00:00:00Z", "2018-11-04T00:30:00.500Z", "2018-11-04T01:00:00Z", "2018-11-03T23:59:59Z",
            "2019-02-16T23:30:00Z", "2019-02-17T00:00:00Z", "2008-10-19T00:00:00Z", "1985-11-02T00:00:00Z",
            // the ends of the calendar, and forms only QDateTime reads
            "1899-12-30T13:45:07Z", "0001-01-01T00:00:00Z", "9999-12-31T23:59:59.999Z", "0000-01-01T00:00:00Z",
            "2026-12-18T00:00:00-03:00", "2018-11-04T02:00:00+02:00", "2026-12-18T24:00:00Z", "2026-12-18T00:00:00.5Z",
            "2026-12-18T00:00:00", "2026-12-18T00:00Z", "2026-12-18",
            // not date-times
            "2026-13-01T00:00:00Z", "2026-12-32T00:00:00Z", "2026-12-18T25:00:00Z", "2026-12-18T00:60:00Z",
            "2026-12-18T00:00:61Z", "2026-12-18X00:00:00Z", "2026-12-18T00:00:00.12xZ", "2O26-12-18T00:00:00Z",
            "+026-12-18T00:00:00Z", "", "amanhã"};
        for (const QByteArray zone : {QByteArray("America/Sao_Paulo"), QByteArray()}) {
            for (const QByteArray &text : texts)
                QTest::addRow("%s %s", zone.isEmpty() ? "TZ unset" : zone.constData(), text.constData()) << zone << text;
        }
    }
    void shouldReadEveryTextAsQDateTimeReadsIt()
    {
        // Given a process in a zone and a wire text
        QFETCH(QByteArray, zone);
        QFETCH(QByteArray, text);
        ZoneScope scope(zone);
        // When it is read from its bytes
        const auto reading = core::wallClockFromUtcText(text);
        // Then the reading is QDateTime's, and a text it refuses gives none
        const auto expected = qtReading(text);
        QCOMPARE(reading.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(reading->julianDay, expected->julianDay);
            QCOMPARE(reading->msecs, expected->msecs);
        }
    }

    void shouldKeepEveryReadingAsADateTimeWithTheSameDateAndTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<bool>("skippedLocally");
        const QByteArray sp("America/Sao_Paulo");
        QTest::newRow("summer time began, midnight") << sp << QDate(2018, 11, 4) << QTime(0, 0) << true;
        QTest::newRow("summer time began, 00:59:59.999") << sp << QDate(2018, 11, 4) << QTime(0, 59, 59, 999) << true;
        QTest::newRow("summer time began, 01:00") << sp << QDate(2018, 11, 4) << QTime(1, 0) << false;
        QTest::newRow("summer time began 2008") << sp << QDate(2008, 10, 19) << QTime(0, 0) << true;
        QTest::newRow("summer time ended, midnight") << sp << QDate(2019, 2, 17) << QTime(0, 0) << false;
        QTest::newRow("summer time ended, 23:30 twice") << sp << QDate(2019, 2, 16) << QTime(23, 30) << false;
        QTest::newRow("leap day") << sp << QDate(2016, 2, 29) << QTime(0, 0) << false;
        QTest::newRow("after the rules ended") << sp << QDate(2026, 12, 18) << QTime(0, 0) << false;
        QTest::newRow("TZ unset, the same midnight") << QByteArray() << QDate(2018, 11, 4) << QTime(0, 0) << false;
        QTest::newRow("TZ unset, leap day") << QByteArray() << QDate(2000, 2, 29) << QTime(12, 0) << false;
    }
    void shouldKeepEveryReadingAsADateTimeWithTheSameDateAndTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(bool, skippedLocally);
        ZoneScope scope(zone);
        if (zone.isEmpty() && !QDateTime(date, time, Qt::LocalTime).isValid())
            QSKIP("this machine's own zone skips the reading");
        // When a reading becomes a QDateTime
        const QDateTime dt = core::wallClockDateTime(WallClock{date.toJulianDay(), time.msecsSinceStartOfDay()});
        // Then it is valid and shows the same date and time: in local time, or in UTC where the
        // local clock skips it
        QVERIFY(dt.isValid());
        QCOMPARE(dt.date(), date);
        QCOMPARE(dt.time(), time);
        QCOMPARE(dt.timeSpec(), skippedLocally ? Qt::UTC : Qt::LocalTime);
        // and it travels and comes back as itself
        const QDateTime back = core::dateTimeFromWire(QCborValue::fromCbor(core::dateTimeToWire(dt).toCbor()));
        QCOMPARE(back, dt);
        QCOMPARE(back.timeSpec(), dt.timeSpec());
        // and a plain day sent as an argument arrives as that day at midnight
        if (time == QTime(0, 0))
            QCOMPARE(core::dateTimeFromWire(QCborValue::fromCbor(core::variantToWire(QVariant(date)).toCbor())), dt);
    }

    void shouldGiveNothingForAnInvalidDay()
    {
        QVERIFY(!core::wallClockDateTime(QDate(), QTime(0, 0)).isValid());
    }
};

QTEST_GUILESS_MAIN(tst_wallclock)
#include "tst_wallclock.moc"
