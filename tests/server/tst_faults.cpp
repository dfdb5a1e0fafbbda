/*
 * Checks what a client is told in two kinds of failure. Texts with control characters are sent in
 * a posting and as a plain argument, and the refusal must name the place and the character. Then
 * the PostgreSQL database is renamed while the server is using it, and each fault must carry a
 * reference that also stands in the server's log, without revealing connection details. The
 * database gets its name back before the faults are examined, and the server must then recover by
 * itself.
 */
#include "serverfixture.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QtTest>

// What a client is told when something goes wrong: texts with control characters are refused
// naming the field, and a database failure reaches the client as a reference into the
// server's log, never with the database's address, user, host or name.
class tst_faults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    // The field column picks the member to fill, while the expected message names the field by its
    // Portuguese label.
    void shouldRefuseAPostingWhoseTextsHoldControlCharacters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // A NUL ends a C string, so code that treated the text as one would see just "Material"
        // and find nothing to refuse.
        QTest::newRow("NUL in the description")
            << "DSLANCDESP" << QStringLiteral("Material") + QChar(0) + QStringLiteral("escondido")
            << "Descrição contém um caractere de controle (U+0000), que não é aceito; remova-o.";
        QTest::newRow("line break in the description")
            << "DSLANCDESP" << QStringLiteral("Linha 1\nLinha 2")
            << "Descrição contém um caractere de controle (U+000A), que não é aceito; remova-o.";
        // The literal is split because a hex escape takes every hex digit that follows; unsplit,
        // the 1 would become part of the escape.
        QTest::newRow("escape in the branch") << "CDFILIAL" << QStringLiteral("00\x1b" "1")
                                              << "Filial contém um caractere de controle (U+001B), que não é aceito; remova-o.";
        // U+0085 lies beyond ASCII, so looking only for codes below 0x20 would miss it.
        QTest::newRow("C1 control in the cost centre")
            << "CDCENTCUST" << QStringLiteral("00") + QChar(0x85) + QStringLiteral("1")
            << "Centro de Custo contém um caractere de controle (U+0085), que não é aceito; remova-o.";
    }
    void shouldRefuseAPostingWhoseTextsHoldControlCharacters()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        GESTAO_DEMO_SERVER(s, QStringLiteral("sqlite"));
        WireClient c;
        QVERIFY(s.connect(c));
        const QStringList before = snapshot(s.db);
        NewPosting n;
        // The last branch takes whatever is left, so a row for another field needs its own branch
        // here or its value lands in the cost centre.
        if (field == u"DSLANCDESP")
            n.description = value;
        else if (field == u"CDFILIAL")
            n.branch = value;
        else
            n.costCentre = value;
        // The refusal must be a failed server result; resultOf fails the test on a fault.
        // insertPacket draws a sequence number first, but the snapshot reads only stored rows, so
        // that does not show up as a change.
        const core::ServerResult r = resultOf(c.call(QStringLiteral("SetLancDesp"), {insertPacket(c, n)}));
        QVERIFY(r.failed);
        QCOMPARE(r.error, message);
        QCOMPARE(snapshot(s.db), before);
    }

    void shouldRefuseATextArgumentWithAControlCharacterNamingIt()
    {
        GESTAO_DEMO_SERVER(s, QStringLiteral("sqlite"));
        WireClient c;
        QVERIFY(s.connect(c));
        // Unlike a refused posting, a bad argument is answered with a fault, which gives the
        // argument's position counted from 1.
        const core::RpcResponse r = c.call(QStringLiteral("getFilial"), {QStringLiteral("00") + QChar(0) + QStringLiteral("1")});
        QVERIFY(r.isFault);
        QCOMPARE(r.fault, QStringLiteral("Argumentos inválidos: getFilial: o argumento 1 contém um caractere de controle "
                                         "(U+0000), que não é aceito."));
    }

    void shouldNeverTellTheClientWhereTheDatabaseIs()
    {
        GESTAO_DEMO_SERVER(s, QStringLiteral("postgres"));
        const QUrl address(s.db.address());
        // The URL path starts with a slash, which is dropped to get the bare database name.
        const QString name = address.path().mid(1);
        WireClient c;
        QVERIFY(s.connect(c));
        QVERIFY(!c.call(QStringLiteral("getGeral_qvr")).isFault);
        // Given the database taken away from under the server (its connections ended, renamed)
        s.db.closeConnections();
        {
            // Connects to the database named in the environment variable because PostgreSQL does
            // not rename the database a session is connected to. The block ends the local handles,
            // while the connection stays registered as "admin".
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("admin"));
            const QUrl adminUrl(qEnvironmentVariable("GESTAO_TEST_PG_URL"));
            admin.setHostName(adminUrl.host());
            admin.setPort(adminUrl.port(5432));
            admin.setUserName(adminUrl.userName());
            admin.setPassword(adminUrl.password());
            admin.setDatabaseName(adminUrl.path().mid(1));
            QVERIFY2(admin.open(), qPrintable(admin.lastError().text()));
            QSqlQuery q(admin);
            // PostgreSQL refuses the rename while any session is connected, so the sessions are
            // ended first. The result tells whether the rename worked.
            const auto takeAway = [&] {
                q.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%1'")
                           .arg(name));
                const bool renamed = q.exec(QStringLiteral("ALTER DATABASE \"%1\" RENAME TO \"%1_fora\"").arg(name));
                if (!renamed)
                    qInfo("%s", qPrintable(q.lastError().text()));
                return renamed;
            };
            bool takenAway = false;
            // A session may still be closing, or the server may have reconnected, when the rename
            // is tried. Up to 50 tries, 100 ms apart, allow about five seconds.
            for (int attempt = 0; attempt < 50 && !takenAway; ++attempt) {
                takenAway = takeAway();
                if (!takenAway)
                    QTest::qWait(100);
            }
            QVERIFY(takenAway);
        }
        // When the client calls (the first call finds the connection gone, the next cannot
        // open one)
        QStringList faults;
        for (int i = 0; i < 3; ++i) {
            const core::RpcResponse r = c.call(QStringLiteral("getGeral_qvr"));
            if (r.isFault)
                faults << r.fault;
        }
        {
            // Renamed back before the faults are checked, since a failing check returns at once
            // and would leave the database under the other name.
            QSqlDatabase admin = QSqlDatabase::database(QStringLiteral("admin"));
            QSqlQuery q(admin);
            QVERIFY(q.exec(QStringLiteral("ALTER DATABASE \"%1_fora\" RENAME TO \"%1\"").arg(name)));
        }
        // Qt wants no handle or query on a connection to be alive when it is removed, which is why
        // both uses sit in blocks of their own.
        QSqlDatabase::removeDatabase(QStringLiteral("admin"));
        // Then each fault carries a reference found in the log, and nothing of the database
        QVERIFY(!faults.isEmpty());
        // The group captures the bare reference: from "(referência 1A2B-7 no registro do
        // servidor)" it takes 1A2B-7, and the log must then contain [1A2B-7].
        const QRegularExpression reference(QStringLiteral("\\(referência ([0-9A-Z]+-[0-9A-Z]+) no registro do servidor\\)"));
        for (const QString &fault : faults) {
            QVERIFY2(fault.startsWith(QStringLiteral("Falha no banco de dados do servidor de aplicação")), qPrintable(fault));
            for (const QString &secret : {name, address.host(), QString::number(address.port()), address.userName(),
                                          QStringLiteral("postgresql"), QStringLiteral("postgres")})
                QVERIFY2(!fault.contains(secret, Qt::CaseInsensitive), qPrintable(fault));
            const auto match = reference.match(fault);
            QVERIFY2(match.hasMatch(), qPrintable(fault));
            QVERIFY(s.server->log().contains(QStringLiteral("[%1]").arg(match.captured(1))));
        }
        // and the server serves again once the database is back
        QTRY_VERIFY_WITH_TIMEOUT(!c.call(QStringLiteral("getGeral_qvr")).isFault, 10000);
    }
};

QTEST_GUILESS_MAIN(tst_faults)
#include "tst_faults.moc"
