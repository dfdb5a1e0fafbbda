#include "core/databasehint.h"

#include <QTest>

// What the person reads when the database fails: what failed, what to do, then the driver's text.
class tst_DatabaseHint : public QObject
{
    Q_OBJECT

private slots:
    void shouldSayWhatToDoAndKeepTheLibraryText_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("advice");
        QTest::newRow("read-only sqlite") << "attempt to write a readonly database Unable to fetch row"
                                          << "permissão de escrita no arquivo do banco e na sua pasta";
        QTest::newRow("sqlite not openable") << "unable to open database file Error opening database"
                                             << "confira se a pasta existe";
        QTest::newRow("no password") << "connection to server at \"127.0.0.1\", port 5432 failed: fe_sendauth: no "
                                        "password supplied\nQPSQL: Unable to connect"
                                     << "ponha a senha no ~/.pgpass";
        QTest::newRow("refused") << "connection to server at \"127.0.0.1\", port 1 failed: Connection refused"
                                 << "confira se ele está rodando";
        QTest::newRow("locked") << "database is locked Unable to fetch row" << "bloqueado por outro programa";
    }

    void shouldSayWhatToDoAndKeepTheLibraryText()
    {
        QFETCH(QString, library);
        QFETCH(QString, advice);
        const QString text = core::databaseFailureText(QStringLiteral("não foi possível abrir o banco de dados x"), library);
        QVERIFY2(text.startsWith(QStringLiteral("não foi possível abrir o banco de dados x: ")), qPrintable(text));
        QVERIFY2(text.contains(advice), qPrintable(text));
        // The library's own text stays, on one line, after the advice.
        QVERIFY2(text.endsWith(QStringLiteral("(%1)").arg(library.simplified())), qPrintable(text));
    }

    void shouldKeepAnUnknownTextAsItCame()
    {
        QCOMPARE(core::databaseFailureText(QStringLiteral("falha ao executar comando SQL"), QStringLiteral("no such table: X")),
                 QStringLiteral("falha ao executar comando SQL (no such table: X)"));
        QCOMPARE(core::databaseFailureText(QStringLiteral("Uma consulta não tem texto SQL"), QString()),
                 QStringLiteral("Uma consulta não tem texto SQL"));
    }
};

QTEST_APPLESS_MAIN(tst_DatabaseHint)
#include "tst_databasehint.moc"
