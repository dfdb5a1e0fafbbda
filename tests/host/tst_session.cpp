#include "host/data/edatabaseerror.h"
#include "core/databaseaddress.h"
#include "host/db/dbgeral.h"
#include "host/session.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

} // namespace

class tst_session : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

    void exec(const QString &sql)
    {
        QSqlDatabase db = QSqlDatabase::database("setup");
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        m_path = m_dir.filePath("geral.db");
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setup");
        db.setDatabaseName(m_path);
        QVERIFY(db.open());
        exec("CREATE TABLE FILIAL (CDFILIAL VARCHAR(4) PRIMARY KEY, NMFILIAL VARCHAR(30), "
             "CDEMPRESA VARCHAR(2), DTPROC TEXT, CDCONTCAIXA VARCHAR(20))");
        exec("INSERT INTO FILIAL VALUES ('0001', 'Matriz', '01', '2026-12-18', NULL)");
        exec("INSERT INTO FILIAL VALUES ('0002', 'Sem data', '01', NULL, NULL)");
    }

    void init()
    {
        Session::instance().reset();
        Session::instance().databaseAddress = m_path;
        Session::instance().branch = "0001";
    }

    void shouldStartWithTheTeamsDefaults()
    {
        Session::instance().reset();
        QCOMPARE(WebURL(), QString("127.0.0.1"));
        QCOMPARE(WebPort(), 8765);
        QCOMPARE(FiliProc(), QString());
        QVERIFY(!ModuFili());
        Session &s = Session::instance();
        s.branch = "0003";
        s.branchBound = true;
        s.operatorName = "maria";
        s.serverHost = "10.0.0.5";
        s.serverPort = 9000;
        QCOMPARE(FiliProc(), QString("0003"));
        QVERIFY(ModuFili());
        QCOMPARE(Operador(), QString("maria"));
        QCOMPARE(WebURL(), QString("10.0.0.5"));
        QCOMPARE(WebPort(), 9000);
    }

    void shouldReadProcessingDatesFromTheSharedDatabase()
    {
        QCOMPARE(DataProc("0001"), QDate(2026, 12, 18));
        QCOMPARE(DataProc("1"), QDate(2026, 12, 18)); // stored form of the code
        QVERIFY(DataProc("0002").isNull());
        QVERIFY(DataProc("9999").isNull());
        QVERIFY(DataProc("").isNull());
    }

    void shouldKeepDatesUntilRefreshed()
    {
        QCOMPARE(DataProc("0001"), QDate(2026, 12, 18));
        exec("UPDATE FILIAL SET DTPROC = '2026-12-20' WHERE CDFILIAL = '0001'");
        QCOMPARE(DataProc("0001"), QDate(2026, 12, 18));
        Session::instance().refreshProcessingDates();
        QCOMPARE(DataProc("0001"), QDate(2026, 12, 20));
        exec("UPDATE FILIAL SET DTPROC = '2026-12-18' WHERE CDFILIAL = '0001'");
        Session::instance().refreshProcessingDates();
    }

    void shouldLockDatesBeforeTheProcessingDate_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<bool>("locked");
        QTest::newRow("day before") << at(2026, 12, 17) << true;
        QTest::newRow("day before, late") << at(2026, 12, 17, 23, 59) << true;
        QTest::newRow("long before") << at(1899, 12, 30) << true;
        QTest::newRow("same day") << at(2026, 12, 18) << false;
        QTest::newRow("same day, afternoon") << at(2026, 12, 18, 15, 30) << false;
        QTest::newRow("after") << at(2026, 12, 19) << false;
        QTest::newRow("no date") << QDateTime() << false;
    }
    void shouldLockDatesBeforeTheProcessingDate()
    {
        QFETCH(QDateTime, date);
        QFETCH(bool, locked);
        QCOMPARE(DtProcBloq("QVR_", "maria", date, QCborValue()), locked);
    }

    void shouldLockNothingForABranchWithoutProcessingDate()
    {
        Session::instance().branch = "0002";
        QVERIFY(!DtProcBloq("QVR_", "maria", at(2000, 1, 1), QCborValue()));
    }

    void shouldRefuseTheLockCheckWithoutASessionBranch()
    {
        Session::instance().branch.clear();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, DtProcBloq("QVR_", "maria", at(2026, 1, 1), QCborValue()));
    }

    void shouldReportAMissingDatabaseInsteadOfCreatingIt()
    {
        const QString missing = m_dir.filePath("nao-existe.db");
        Session::instance().databaseAddress = missing;
        try {
            DataProc("0001");
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains("não encontrado"), qPrintable(e.message()));
        }
        QVERIFY(!QFile::exists(missing));
        Session::instance().databaseAddress.clear();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, TdtmDBGeral::instance().adcGeral());
    }

    void shouldParseDatabaseAddresses()
    {
        auto pg = core::DatabaseAddress::parse("postgresql://gestor:s3gr%40do@db.local:5433/gestao?sslmode=disable");
        QVERIFY(pg.ok());
        QVERIFY(pg->isPostgres());
        QCOMPARE(pg->host, QString("db.local"));
        QCOMPARE(pg->port, 5433);
        QCOMPARE(pg->database, QString("gestao"));
        QCOMPARE(pg->user, QString("gestor"));
        QCOMPARE(pg->password, QString("s3gr@do"));
        QCOMPARE(pg->connectOptions, QString("sslmode=disable"));
        QVERIFY(!pg->redacted().contains("s3gr"));
        QVERIFY(pg->redacted().contains("***"));
        auto lite = core::DatabaseAddress::parse("/var/lib/gestao/geral.db");
        QVERIFY(lite.ok());
        QCOMPARE(lite->dialect(), QString("sqlite"));
        QVERIFY(!core::DatabaseAddress::parse("mysql://x@y/z").ok());
        QVERIFY(!core::DatabaseAddress::parse("postgresql://u@h/db?options=-c%20x").ok());
        QVERIFY(!core::DatabaseAddress::parse("").ok());
        QVERIFY(!core::DatabaseAddress::redact("postgresql://u:segredo@h/db").contains("segredo"));
        QVERIFY(!core::DatabaseAddress::redact("postgresql://u@h/db?password=segredo").contains("segredo"));
    }

    void shouldNeverShowThePasswordWhenTheServerCannotBeReached()
    {
        // Port 1 on the loopback refuses at once.
        Session::instance().databaseAddress = "postgresql://gestor:segredo123@127.0.0.1:1/gestao?connect_timeout=2";
        QVERIFY(TdtmDBGeral::instance().isPostgres());
        QVERIFY(!TdtmDBGeral::instance().redactedAddress().contains("segredo123"));
        try {
            TdtmDBGeral::instance().adcGeral();
            QFAIL("connected");
        } catch (const EDatabaseError &e) {
            QVERIFY2(!e.message().contains("segredo123"), qPrintable(e.message()));
            QVERIFY(e.message().contains("127.0.0.1:1"));
        }
    }
};

QTEST_GUILESS_MAIN(tst_session)
#include "tst_session.moc"
