/*
 * Runs AccountingStore::companyName against an in-memory SQLite database built anew for each run.
 * One test compares the names found for known, missing and empty codes; the other leaves out the
 * EMPRESA table, so the query itself fails. Both destroy the store before removing its named
 * connection.
 */
#include "accounting/accountingstore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

// The accounting store's reading of company names on a small SQLite database of its own: a
// failed query is a failure, not an empty name.
class tst_AccountingStore : public QObject
{
    Q_OBJECT

    static QSqlDatabase database(const QString &name, bool withCompanies)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // An in-memory database lives only as long as its connection, so nothing carries over
        // between rows.
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open())
            return db;
        if (withCompanies) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("CREATE TABLE EMPRESA (CDEMPRESA TEXT PRIMARY KEY, NMEMPRESA TEXT)"));
            // The two trailing blanks matter: the "known" row expects the name without them, so
            // the store has to trim what it reads.
            q.exec(QStringLiteral("INSERT INTO EMPRESA VALUES ('01', 'Comercial Horizonte Ltda.  ')"));
        }
        return db;
    }

private slots:
    void shouldReadTheCompanyName_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("name");
        QTest::newRow("known") << "01" << "Comercial Horizonte Ltda.";
        // A code without a row still gives ok(), with an empty name.
        QTest::newRow("not in the table") << "99" << "";
        QTest::newRow("no company") << "" << "";
    }
    void shouldReadTheCompanyName()
    {
        QFETCH(QString, company);
        {
            // The inner block destroys the store before removeDatabase, which requires that no
            // copy of the connection is still in use.
            AccountingStore store(database(QStringLiteral("empresas"), true));
            const auto name = store.companyName(company);
            QVERIFY2(name.ok(), qPrintable(name.error()));
            QTEST(*name, "name");
        }
        QSqlDatabase::removeDatabase(QStringLiteral("empresas"));
    }

    void shouldReportAFailedQuery()
    {
        {
            AccountingStore store(database(QStringLiteral("sem-tabela"), false));
            const auto name = store.companyName(QStringLiteral("01"));
            QVERIFY(!name.ok());
            QVERIFY2(name.error().startsWith(QStringLiteral("Erro ao ler a contabilização no banco de dados:")),
                     qPrintable(name.error()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("sem-tabela"));
    }
};

QTEST_GUILESS_MAIN(tst_AccountingStore)
#include "tst_accountingstore.moc"
