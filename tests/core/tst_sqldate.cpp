/*
 * Table-driven checks of sqlDate, sqlDay and sqlTimestamp, fed with text, bytes, typed dates and
 * empty values. Each _data slot fills the rows that the slot of the same name then runs one by
 * one. Unreadable input is expected to give an invalid QDate or QDateTime.
 */
#include "core/sqldate.h"

#include <QtTest>

// Dates and timestamps as SQLite (text) and PostgreSQL (typed values) hand them back, read by
// the one reader the server, the accounting module and the report engine share.
class tst_SqlDate : public QObject
{
    Q_OBJECT

private slots:
    void shouldReadTheDay_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QDate>("day");
        const QDate day(2026, 2, 3);
        QTest::newRow("sqlite date text") << QVariant(QStringLiteral("2026-02-03")) << day;
        QTest::newRow("sqlite timestamp text") << QVariant(QStringLiteral("2026-02-03 04:05:06")) << day;
        QTest::newRow("iso timestamp text") << QVariant(QStringLiteral("2026-02-03T04:05:06")) << day;
        QTest::newRow("utf-8 bytes") << QVariant(QByteArray("2026-02-03")) << day;
        QTest::newRow("postgres date") << QVariant(day) << day;
        // The last second of the day shows that the time part is dropped without moving the date
        // to February 4.
        QTest::newRow("postgres timestamp") << QVariant(QDateTime(day, QTime(23, 59, 59))) << day;
        QTest::newRow("leap day") << QVariant(QStringLiteral("2024-02-29")) << QDate(2024, 2, 29);
        // February 30 must come back invalid, not roll over to March 2.
        QTest::newRow("no such day") << QVariant(QStringLiteral("2026-02-30")) << QDate();
        QTest::newRow("month 13") << QVariant(QStringLiteral("2026-13-01")) << QDate();
        QTest::newRow("short") << QVariant(QStringLiteral("2026-2-3")) << QDate();
        QTest::newRow("brazilian form is not stored form") << QVariant(QStringLiteral("03/02/2026")) << QDate();
        QTest::newRow("letters") << QVariant(QStringLiteral("2026-0a-03")) << QDate();
        QTest::newRow("empty") << QVariant(QString()) << QDate();
        // A null that still has the QString type, so unlike the invalid QVariant below it also
        // goes through sqlDay, as an empty string.
        QTest::newRow("null") << QVariant(QMetaType(QMetaType::QString)) << QDate();
        QTest::newRow("invalid") << QVariant() << QDate();
    }
    void shouldReadTheDay()
    {
        QFETCH(QVariant, value);
        QTEST(core::sqlDate(value), "day");
        // Text rows run through sqlDay as well and must give the same day; bytes, typed dates and
        // the invalid value have only the sqlDate check.
        if (value.typeId() == QMetaType::QString)
            QTEST(core::sqlDay(value.toString()), "day");
    }

    void shouldReadTheTimestamp_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QDateTime>("timestamp");
        const QDate day(2026, 2, 3);
        const QDateTime at(day, QTime(4, 5, 6), Qt::LocalTime);
        QTest::newRow("sqlite text") << QVariant(QStringLiteral("2026-02-03 04:05:06")) << at;
        // The fraction is discarded: the time must equal 04:05:06 exactly, so keeping the 789
        // milliseconds would fail the comparison.
        QTest::newRow("sqlite text with fraction") << QVariant(QStringLiteral("2026-02-03 04:05:06.789")) << at;
        QTest::newRow("date only: midnight") << QVariant(QStringLiteral("2026-02-03"))
                                             << QDateTime(day, QTime(0, 0), Qt::LocalTime);
        // The UTC value is relabelled, not converted: 04:05:06 UTC must read as 04:05:06 local
        // time. On a machine set to UTC a conversion would give the same result, so this row tells
        // them apart only in other zones.
        QTest::newRow("postgres timestamp") << QVariant(QDateTime(day, QTime(4, 5, 6), Qt::UTC)) << at;
        QTest::newRow("postgres date") << QVariant(day) << QDateTime(day, QTime(0, 0), Qt::LocalTime);
        QTest::newRow("no such day") << QVariant(QStringLiteral("2026-02-30 04:05:06")) << QDateTime();
        QTest::newRow("null") << QVariant(QMetaType(QMetaType::QDateTime)) << QDateTime();
        QTest::newRow("empty") << QVariant(QString()) << QDateTime();
    }
    void shouldReadTheTimestamp()
    {
        QFETCH(QVariant, value);
        QFETCH(QDateTime, timestamp);
        const QDateTime read = core::sqlTimestamp(value);
        // Validity is compared for every row; those expecting an invalid timestamp have nothing
        // further to check.
        QCOMPARE(read.isValid(), timestamp.isValid());
        if (timestamp.isValid()) {
            // Wall-clock time: the same date and time of day, in local time.
            QCOMPARE(read.date(), timestamp.date());
            QCOMPARE(read.time(), timestamp.time());
            QCOMPARE(read.timeSpec(), Qt::LocalTime);
        }
    }
};

QTEST_GUILESS_MAIN(tst_SqlDate)
#include "tst_sqldate.moc"
