/*
 * Asks a running server with demo data two questions: whether a day lies in an open accounting
 * period of a company, and what balance a branch and cost centre have on a day. Each function
 * ending in _data fills a table, and Qt Test runs the function of the same name once per row. The
 * kind column repeats the same expectations for SQLite and PostgreSQL, and a last test sends
 * malformed dates, which must come back as faults.
 */
#include "serverfixture.h"

#include <QtTest>

// GetVdPeriodoContabil and GetSaldoDisp: the accounting period and the available balance.
class tst_checks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void shouldTellWhetherADayIsInAnOpenPeriod_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("kind");
        // The expected open range runs from two months before the current month to the end of the
        // second month after it. On 15 June it is 1 April to 31 August, so 31 March and 1
        // September are both closed. All days move with today's date, so no row goes stale.
        const QDate month(QDate::currentDate().year(), QDate::currentDate().month(), 1);
        for (const QString &kind : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            const auto row = [&](const char *name, const char *company, const QDate &d, bool open) {
                QTest::newRow(qPrintable(kind + u'/' + QString::fromLatin1(name)))
                    << QString::fromLatin1(company) << d << open << kind;
            };
            row("processing date", "01", processingDate(), true);
            row("other company", "02", processingDate(), true);
            row("first day of the open range", "01", month.addMonths(-2), true);
            row("last day of the open range", "02", month.addMonths(3).addDays(-1), true);
            row("after the last period", "01", month.addMonths(3), false);
            row("last day of the closed period", "01", month.addMonths(-2).addDays(-1), false);
            row("closed period", "02", month.addMonths(-3).addDays(10), false);
            row("unknown company", "99", processingDate(), false);
            // The processing date is open for company 01, so an answer of true here would mean
            // that the quotes had become part of the SQL condition instead of being compared as a
            // company code.
            row("company as data", "01' OR '1'='1", processingDate(), false);
        }
    }
    void shouldTellWhetherADayIsInAnOpenPeriod()
    {
        QFETCH(QString, company);
        QFETCH(QDate, day);
        QFETCH(bool, open);
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(s.connect(c));
        // a time of day does not matter
        const QCborValue answer = c.data(QStringLiteral("GetVdPeriodoContabil"),
                                         {company, core::dateTimeToWire(QDateTime(day, QTime(17, 45)))});
        // toBool() gives false for a value of another type, so without this check a wrong answer
        // would pass the rows that expect false.
        QVERIFY(answer.isBool());
        QCOMPARE(answer.toBool(), open);
    }

    void shouldAnswerTheBalanceUpToAndIncludingTheDay_data()
    {
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("costCentre");
        QTest::addColumn<int>("offset");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("kind");
        for (const QString &kind : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            const auto row = [&](const char *name, const char *b, const char *cc, int offset, double balance) {
                QTest::newRow(qPrintable(kind + u'/' + QString::fromLatin1(name)))
                    << QString::fromLatin1(b) << QString::fromLatin1(cc) << offset << balance << kind;
            };
            // Offsets count days from the processing date. The 500 allotted on day -20 drops by
            // 200 on day -15 and by 150 on day -8, each change already counting on its own day.
            row("before the allotment", "0002", "0004", -21, 0);
            row("day of the allotment", "0002", "0004", -20, 500);
            row("day of the first posting", "0002", "0004", -15, 300);
            row("day of the second posting", "0002", "0004", -8, 150);
            row("processing date", "0002", "0004", 0, 150);
            row("not linked", "0002", "0005", 0, 0);
            row("unknown branch", "9999", "0004", 0, 0);
        }
    }
    void shouldAnswerTheBalanceUpToAndIncludingTheDay()
    {
        QFETCH(QString, branch);
        QFETCH(QString, costCentre);
        QFETCH(int, offset);
        QFETCH(double, balance);
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(s.connect(c));
        const QCborValue answer = c.data(QStringLiteral("GetSaldoDisp"),
                                         {branch, costCentre, wireDay(processingDate().addDays(offset))});
        QVERIFY(answer.isDouble());
        QCOMPARE(answer.toDouble(), balance);
    }

    void shouldFaultWhenTheDateIsNotADate_data() { addDatabaseKinds(); }
    void shouldFaultWhenTheDateIsNotADate()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        WireClient c;
        QVERIFY(s.connect(c));
        // The three malformed calls are a plain number in place of a date, a missing date argument
        // and an undefined value.
        QVERIFY(c.call(QStringLiteral("GetSaldoDisp"), {"0001", "0001", 45000}).isFault);
        QVERIFY(c.call(QStringLiteral("GetVdPeriodoContabil"), {"01"}).isFault);
        QVERIFY(c.call(QStringLiteral("GetVdPeriodoContabil"), {"01", QCborValue()}).isFault);
    }
};

QTEST_GUILESS_MAIN(tst_checks)
#include "tst_checks.moc"
