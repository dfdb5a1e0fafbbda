/*
 * Runs queries through TADOIBQuery and compares the answers with a small fixed schema, first on a
 * scratch SQLite file and then, when an environment variable gives an address, on a PostgreSQL
 * database created for the run. The queries name no database: the address goes into Session and
 * the shared connection of TdtmDBGeral follows it. Tables must be filled before a query opens, and
 * the shared connection must be closed before the temporary database is dropped. One set of checks
 * serves both databases, so a difference between dialects shows as a failure.
 */
#include "host/data/edatabaseerror.h"
#include "host/db/adoibquery.h"
#include "core/databaseaddress.h"
#include "host/db/dbgeral.h"
#include "host/db/namedparameters.h"
#include "host/session.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The cost-centre check of the expense screen, as the screen keeps it: general text only.
const QStringList kCentCustFil = {
    "SELECT CF.CDCENTCUST, CC.NMCENTCUST",
    " FROM CENTCUST CC, CENTCUSTFIL CF",
    "WHERE",
    "   ((CF.CDCENTCUST = :P_CDCENTCUST) OR (:P_TCDCENTCUST = 'T')) AND",
    "   CC.CDCENTCUST = CF.CDCENTCUST AND",
    "   CF.CDFILIAL = :P_CDFILIAL",
    "ORDER BY",
    "   CF.CDCENTCUST",
};

// The %1 is the type of the date column, TEXT on SQLite and DATE on PostgreSQL. The counts in the
// tests rest on these rows: three centres, three links for branch 0001 and one for 0002. The
// doubled quote stores the code O'1.
const QStringList kSchema = {
    "CREATE TABLE CENTCUST (CDCENTCUST VARCHAR(4) PRIMARY KEY, NMCENTCUST VARCHAR(40))",
    "CREATE TABLE CENTCUSTFIL (CDFILIAL VARCHAR(4), CDCENTCUST VARCHAR(4), PRIMARY KEY (CDFILIAL, CDCENTCUST))",
    "CREATE TABLE FILIAL (CDFILIAL VARCHAR(4) PRIMARY KEY, NMFILIAL VARCHAR(30), DTPROC %1)",
    "INSERT INTO CENTCUST VALUES ('0001', 'Administração')",
    "INSERT INTO CENTCUST VALUES ('0002', 'Vendas')",
    "INSERT INTO CENTCUST VALUES ('O''1', 'Código com aspa')",
    "INSERT INTO CENTCUSTFIL VALUES ('0001', '0001')",
    "INSERT INTO CENTCUSTFIL VALUES ('0001', '0002')",
    "INSERT INTO CENTCUSTFIL VALUES ('0001', 'O''1')",
    "INSERT INTO CENTCUSTFIL VALUES ('0002', '0002')",
    "INSERT INTO FILIAL VALUES ('0001', 'Matriz', '2026-12-18')",
};

// Walks the whole result in the query's own order and leaves the cursor at the end, so a caller
// must go back to the first row before reading a field.
QStringList codes(TADOIBQuery &q)
{
    QStringList out;
    for (q.First(); !q.Eof(); q.Next())
        out << q.FieldByName("CDCENTCUST").AsString();
    return out;
}

} // namespace

// Qt Test runs the slots in the order they are declared. The PostgreSQL slot points the session at
// another database and does not point it back, so it stays after the tests that expect SQLite.
class tst_adoibquery : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_pgAdmin;    // connection name to the cluster's maintenance database
    QString m_pgDatabase; // throw-away database of this run

    void createSchema(QSqlDatabase db, const QString &dateType)
    {
        // Stops at the first statement that fails. The place marker is filled only where it
        // occurs, because QString::arg warns when a text has none.
        for (const QString &sql : kSchema) {
            QSqlQuery q(db);
            QVERIFY2(q.exec(sql.contains("%1") ? sql.arg(dateType) : sql), qPrintable(q.lastError().text()));
        }
    }

    // The checks every dialect must pass, through the session's shared database.
    void runSharedChecks()
    {
        // One query object serves the steps up to the date check. Parameter values outlive
        // Close(), so each step sets only what changes from the one before.
        TADOIBQuery q;
        q.setObjectName("qryCentCustFil");
        q.SetSQL(kCentCustFil);
        q.ParamByName("P_CDCENTCUST").SetAsString("0002");
        // A cleared flag must not equal 'T'. The OR then rests on the code alone, and branch 0001
        // with code 0002 gives one row.
        q.ParamByName("P_TCDCENTCUST").Clear();
        q.ParamByName("P_CDFILIAL").SetAsString("0001");
        q.Open();
        QVERIFY(!q.IsEmpty());
        QCOMPARE(codes(q), QStringList{"0002"});
        // codes() has left the cursor past the last row.
        q.First();
        // The lower-case name checks that fields are found whatever their case: PostgreSQL folds
        // unquoted column names to lower case, while SQLite keeps them as written.
        QCOMPARE(q.FieldByName("nmcentcust").AsString(), QString("Vendas"));
        q.Close();

        // Not linked to that branch
        q.ParamByName("P_CDFILIAL").SetAsString("0002");
        q.ParamByName("P_CDCENTCUST").SetAsString("0001");
        q.Open();
        QVERIFY(q.IsEmpty());
        q.Close();

        // "T" for all centres of the branch
        q.ParamByName("P_CDFILIAL").SetAsString("0001");
        q.ParamByName("P_TCDCENTCUST").SetAsString("T");
        q.Open();
        // P_CDCENTCUST still holds 0001, yet the flag makes the OR true for each link of the
        // branch: 0001, 0002 and O'1.
        QCOMPARE(q.RecordCount(), 3);
        q.Close();

        // A quote is data: it finds the code that has one and injects nothing
        q.ParamByName("P_TCDCENTCUST").Clear();
        q.ParamByName("P_CDCENTCUST").SetAsString("O'1");
        q.Open();
        QCOMPARE(codes(q), QStringList{"O'1"});
        q.Close();
        // Pasted into the SQL, this text would close the bracket and add a condition that is
        // always true. Bound as a value, it is compared whole with the codes and matches none.
        q.ParamByName("P_CDCENTCUST").SetAsString("x') OR ('1' = '1");
        q.Open();
        QVERIFY(q.IsEmpty());
        q.Close();

        // A date parameter against a stored date, and a date read back
        TADOIBQuery d;
        // The two comparisons together mean equality, and both need the same value. On SQLite the
        // column is text, so a bound value with a time part added would sort after '2026-12-18'
        // and fail the second half.
        d.SetSQL({"SELECT CDFILIAL, DTPROC FROM FILIAL WHERE DTPROC <= :P_DATA AND DTPROC >= :P_DATA"});
        d.ParamByName("P_DATA").SetAsDateTime(QDateTime(QDate(2026, 12, 18), QTime(0, 0), Qt::LocalTime));
        d.Open();
        QCOMPARE(d.RecordCount(), 1);
        QCOMPARE(d.FieldByName("DTPROC").AsDateTime(), QDateTime(QDate(2026, 12, 18), QTime(0, 0), Qt::LocalTime));
        QVERIFY(!d.FieldByName("DTPROC").IsNull());
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        const QString path = m_dir.filePath("geral.db");
        {
            // The named connection keeps the filling of the file apart from the shared connection
            // that the queries use.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setup");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            createSchema(db, "TEXT");
        }
        Session::instance().databaseAddress = path;
    }

    // The names come back in upper case, one for each question mark and in the same order, so
    // values can be bound by position: ":p_a OR :P_A" gives P_A twice. Colons inside quotes and
    // comments, and the double colon of a cast, are left as they are.
    void shouldTurnNamedParametersIntoPositionalOnes_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("positional");
        QTest::addColumn<QStringList>("occurrences");
        QTest::newRow("plain") << "A = :P_A" << "A = ?" << QStringList{"P_A"};
        QTest::newRow("repeated") << ":p_a OR :P_A" << "? OR ?" << QStringList{"P_A", "P_A"};
        QTest::newRow("in quotes") << "':P_A' = :P_B" << "':P_A' = ?" << QStringList{"P_B"};
        QTest::newRow("doubled quote") << "'it''s :X' || :Y" << "'it''s :X' || ?" << QStringList{"Y"};
        QTest::newRow("cast") << ":D::date" << "?::date" << QStringList{"D"};
        QTest::newRow("line comment") << "-- :X\n:Y" << "-- :X\n?" << QStringList{"Y"};
        QTest::newRow("block comment") << "/* :X */ :Y" << "/* :X */ ?" << QStringList{"Y"};
        QTest::newRow("time literal") << "'10:30'" << "'10:30'" << QStringList{};
    }
    void shouldTurnNamedParametersIntoPositionalOnes()
    {
        QFETCH(QString, sql);
        QFETCH(QString, positional);
        QFETCH(QStringList, occurrences);
        const NamedParameters p = NamedParameters::parse(sql);
        QCOMPARE(p.positionalSql, positional);
        QCOMPARE(p.occurrences, occurrences);
    }

    void shouldRunTheCostCentreCheckOnSQLite() { runSharedChecks(); }

    void shouldBindARepeatedNameEverywhere()
    {
        TADOIBQuery q;
        // With 0002 in both places the rows 0002/0002 and 0001/0002 match. If only the first place
        // were bound, the count would be 1.
        q.SetSQL({"SELECT COUNT(*) AS N FROM CENTCUSTFIL WHERE CDFILIAL = :P_F OR (CDCENTCUST = :P_F)"});
        q.ParamByName("P_F").SetAsString("0002");
        q.Open();
        QCOMPARE(q.FieldByName("N").AsInteger(), 2); // the branch 0002 row, which also links 0002, and 0001/0002
    }

    // The selected literal tells which text was run. A dialect without a text of its own, here
    // oracle, gets the general one.
    void shouldPreferTheDialectsOwnText()
    {
        TADOIBQuery q;
        q.SetSQL({"SELECT 'geral' AS ORIGEM"});
        q.SetSQL("sqlite", {"SELECT 'sqlite' AS ORIGEM"});
        q.SetSQL("postgres", {"SELECT 'postgres' AS ORIGEM"});
        q.Open();
        QCOMPARE(q.FieldByName("ORIGEM").AsString(), QString("sqlite"));
        QCOMPARE(q.SQLFor("oracle"), QStringList{"SELECT 'geral' AS ORIGEM"});
    }

    void shouldRefuseAnythingButQueries_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("delete") << "DELETE FROM CENTCUST";
        // Starts like a query and ends in a SELECT, so looking at the first word is not enough to
        // refuse it.
        QTest::newRow("hidden in with") << "WITH X AS (DELETE FROM CENTCUST RETURNING *) SELECT * FROM X";
        QTest::newRow("second statement") << "SELECT 1; DROP TABLE CENTCUST";
        QTest::newRow("pragma") << "PRAGMA writable_schema = 1";
    }
    void shouldRefuseAnythingButQueries()
    {
        QFETCH(QString, sql);
        TADOIBQuery q;
        q.SetSQL({sql});
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Open());
        // Counts through a new query after the refusal: the three centres must still be there,
        // which shows that the statement did not run before the exception.
        TADOIBQuery count;
        count.SetSQL({"SELECT COUNT(*) AS N FROM CENTCUST"});
        count.Open();
        QCOMPARE(count.FieldByName("N").AsInteger(), 3);
    }

    void shouldNameWhatIsMissing()
    {
        TADOIBQuery q;
        q.setObjectName("qryCentCustFil");
        q.SetSQL(kCentCustFil);
        try {
            q.ParamByName("P_NADA");
            QFAIL("found");
        } catch (const EDatabaseError &e) {
            QVERIFY(e.message().contains("P_NADA"));
        }
        // The names are listed once each and in alphabetical order, not in the order of the text,
        // and the failed lookup above has added none.
        QCOMPARE(q.ParamNames(), (QStringList{"P_CDCENTCUST", "P_CDFILIAL", "P_TCDCENTCUST"}));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.FieldByName("CDCENTCUST")); // closed
        q.ParamByName("P_CDFILIAL").SetAsString("0001");
        q.ParamByName("P_CDCENTCUST").SetAsString("0001");
        // P_TCDCENTCUST has been given no value, and the query must still open.
        q.Open();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.FieldByName("CDNADA"));
        TADOIBQuery bad;
        // The text passes as a query, so the error comes from the database and must arrive as the
        // same exception type.
        bad.SetSQL({"SELECT NADA FROM CENTCUST"});
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, bad.Open());
    }

    void shouldRunTheCostCentreCheckOnPostgreSQL()
    {
        const QString url = qEnvironmentVariable("GESTAO_TEST_PG_URL");
        if (url.isEmpty())
            QSKIP("GESTAO_TEST_PG_URL não definida: teste contra PostgreSQL não executado");
        // Given a throw-away database on the test cluster
        auto admin = core::DatabaseAddress::parse(url);
        QVERIFY2(admin.ok(), qPrintable(admin.error()));
        m_pgAdmin = "pgadmin";
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", m_pgAdmin);
            db.setHostName(admin->host);
            db.setPort(admin->port);
            db.setDatabaseName(admin->database);
            db.setUserName(admin->user);
            db.setPassword(admin->password);
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            // The process id keeps runs on the same cluster apart. The name is stored before the
            // database exists, so the cleanup also covers a failure further down.
            m_pgDatabase = QString("gestao_hostdata_%1").arg(QCoreApplication::applicationPid());
            QSqlQuery q(db);
            // Removes what an earlier run with the same process id may have left. Its result is
            // not checked, since the CREATE below fails if the name is still taken.
            q.exec("DROP DATABASE IF EXISTS " + m_pgDatabase);
            QVERIFY2(q.exec("CREATE DATABASE " + m_pgDatabase), qPrintable(q.lastError().text()));
        }
        // Only the path changes; user, password, host and port stay those of the given address.
        QUrl target(url);
        target.setPath("/" + m_pgDatabase);
        Session::instance().databaseAddress = target.toString();
        // Earlier tests used the shared connection on SQLite, so this checks that it follows the
        // new address before the tables are created through it.
        QVERIFY(TdtmDBGeral::instance().isPostgres());
        createSchema(TdtmDBGeral::instance().adcGeral(), "DATE");
        // When the screen's query runs through the shared database, then it answers as on SQLite
        runSharedChecks();
        TADOIBQuery q;
        q.SetSQL({"SELECT 'geral' AS ORIGEM"});
        q.SetSQL("postgres", {"SELECT 'postgres'::text AS ORIGEM"});
        q.Open();
        QCOMPARE(q.FieldByName("origem").AsString(), QString("postgres"));
    }

    void cleanupTestCase()
    {
        // PostgreSQL refuses to drop a database that still has sessions, so the shared connection
        // goes first. The drop runs on the maintenance connection, and a failure there gives a
        // warning without failing the run.
        TdtmDBGeral::instance().closeConnection();
        if (!m_pgDatabase.isEmpty()) {
            QSqlQuery q(QSqlDatabase::database(m_pgAdmin));
            if (!q.exec("DROP DATABASE IF EXISTS " + m_pgDatabase))
                qWarning("%s", qPrintable(q.lastError().text()));
        }
    }
};

QTEST_GUILESS_MAIN(tst_adoibquery)
#include "tst_adoibquery.moc"
