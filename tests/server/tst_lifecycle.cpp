#include "serverfixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QTcpServer>
#include <QUrl>
#include <QtTest>

#include <csignal>

// Starting, stopping, the command line, the schema and what the log may never show.
class tst_lifecycle : public QObject
{
    Q_OBJECT

private:
    struct Run
    {
        int exitCode = -1;
        QString out;
        QString err;
    };
    static Run runServer(const QStringList &args)
    {
        QProcess p;
        p.start(ServerProcess::executable(), args);
        p.waitForFinished(30000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void shouldExplainItsCommandLineInPortuguese()
    {
        const Run help = runServer({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains(QStringLiteral("Uso: gestao-appserver --listen ENDEREÇO:PORTA --database BANCO [--demo]")));
        QVERIFY(help.out.contains(QStringLiteral("--demo")));
        const Run unknown = runServer({QStringLiteral("--banana")});
        QCOMPARE(unknown.exitCode, 2);
        QVERIFY(unknown.err.contains(QStringLiteral("opção desconhecida: --banana")));
        const Run noDatabase = runServer({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
        QCOMPARE(noDatabase.exitCode, 2);
        QVERIFY(noDatabase.err.contains(QStringLiteral("--database")));
        const Run badPort = runServer({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:99999"),
                                       QStringLiteral("--database"), QStringLiteral("x.db")});
        QCOMPARE(badPort.exitCode, 2);
    }

    void shouldStopCleanlyOnSigtermAndSigint_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void shouldStopCleanlyOnSigtermAndSigint()
    {
        QFETCH(int, signalNumber);
        GESTAO_DEMO_SERVER(s, QStringLiteral("sqlite"));
        WireClient idle; // a connection that is just open must not hold the stop up
        QVERIFY(s.connect(idle));
        ::kill(pid_t(s.server->pid()), signalNumber);
        QTRY_VERIFY_WITH_TIMEOUT(!s.server->isRunning(), 10000);
        QCOMPARE(s.server->exitCode(), 0);
        const QString log = s.server->log();
        QCOMPARE(log.count(QStringLiteral(" iniciado (")), 1);
        QCOMPARE(log.count(QStringLiteral(" parado")), 1);
        QVERIFY(log.contains(QStringLiteral("ouvindo em 127.0.0.1:%1").arg(s.server->port())));
    }

    void shouldCreateTheSchemaOnceAndSeedOnlyANewDatabase()
    {
        GESTAO_DEMO_SERVER(s, QStringLiteral("sqlite"));
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT MAX(NRVERSAO) FROM SCHEMA_VERSION")).toInt(), 2);
        WireClient c;
        QVERIFY(s.connect(c));
        NewPosting n;
        QVERIFY(!resultOf(c.call(QStringLiteral("SetLancDesp"), {insertPacket(c, n)})).failed);
        c.close();
        // a restart with --demo again keeps what is there
        QVERIFY(s.server->restart());
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM LANCDESP")).toInt(), 39);
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM EMPRESA")).toInt(), 2);
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM SCHEMA_VERSION")).toInt(), 2);
        QCOMPARE(s.server->log().count(QStringLiteral("dados de demonstração criados")), 1);
    }

    void shouldStartEmptyWithoutDemo_data() { addDatabaseKinds(); }
    void shouldStartEmptyWithoutDemo()
    {
        QFETCH(QString, kind);
        DemoServer s(kind);
        if (!s.db.available())
            QSKIP(qPrintable(s.db.skipReason()));
        QVERIFY2(s.start(false), qPrintable(s.server->error()));
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM EMPRESA")).toInt(), 0);
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM ERROCTB")).toInt(), 5);
        WireClient c;
        QVERIFY(s.connect(c));
        const QCborArray rows = packetRows(c.data(QStringLiteral("getGeral_qvr")));
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows.at(0).toArray().at(0).isNull());
        QCOMPARE(packetRows(c.data(QStringLiteral("getFilial"), {QString()})).size(), 0);
        QCOMPARE(nextSequence(c), 1.0);
    }

    void shouldTellClientsBeyondTheConnectionLimitThatItIsBusy()
    {
        TestDatabase db = TestDatabase::sqlite();
        ServerProcess server(db.address(), true, {QStringLiteral("--max-connections"), QStringLiteral("2")});
        QVERIFY2(server.start(), qPrintable(server.error()));
        WireClient a, b, c;
        QVERIFY(a.connectTo(server.host(), server.port()));
        QVERIFY(b.connectTo(server.host(), server.port()));
        QVERIFY(!a.call(QStringLiteral("getGeral_qvr")).isFault);
        QVERIFY(!b.call(QStringLiteral("getGeral_qvr")).isFault);
        QVERIFY(c.connectTo(server.host(), server.port()));
        const auto item = c.readItem();
        QVERIFY(item.has_value());
        QVERIFY(core::RpcResponse::fromCbor(*item)->fault.contains(QStringLiteral("ocupado")));
        QVERIFY(c.waitForClosed());
        // a place freed is taken again, once the server has seen the client go
        a.close();
        bool served = false;
        QElapsedTimer timer;
        timer.start();
        while (!served && timer.elapsed() < 30000) {
            WireClient d;
            served = d.connectTo(server.host(), server.port()) && !d.call(QStringLiteral("getGeral_qvr"), {}, 2000).isFault;
            if (!served)
                QThread::msleep(100);
        }
        QVERIFY(served);
    }

    void shouldRefuseADatabaseNewerThanItself()
    {
        GESTAO_DEMO_SERVER(s, QStringLiteral("sqlite"));
        QVERIFY(s.server->stop());
        QVERIFY(s.db.exec(QStringLiteral("INSERT INTO SCHEMA_VERSION (NRVERSAO, DTAPLICACAO) VALUES (99, '2030-01-01 00:00:00')")));
        s.db.closeConnections();
        QVERIFY(!s.server->restart(5000));
        QVERIFY(s.server->log().contains(QStringLiteral("versão 99 do esquema")));
        QCOMPARE(s.server->exitCode(), 1);
    }

    void shouldRefuseAnAddressInUse()
    {
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
        TestDatabase db = TestDatabase::sqlite();
        const Run r = runServer({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(taken.serverPort()),
                                 QStringLiteral("--database"), db.address()});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains(QStringLiteral("não foi possível atender em 127.0.0.1:%1").arg(taken.serverPort())));
    }

    void shouldNeverLogTheDatabasePassword()
    {
        TestDatabase pg = TestDatabase::postgres();
        if (!pg.available())
            QSKIP(qPrintable(pg.skipReason()));
        // trust authentication accepts any password, so the URL may carry one
        QUrl url(pg.address());
        url.setPassword(QStringLiteral("s3gr3d0-Muito"));
        ServerProcess server(url.toString(), true);
        QVERIFY2(server.start(), qPrintable(server.error()));
        WireClient c;
        QVERIFY(c.connectTo(server.host(), server.port()));
        QVERIFY(c.call(QStringLiteral("SetLancDesp"), {QStringLiteral("x")}).isFault);
        QVERIFY(server.stop());
        QVERIFY(!server.log().contains(QStringLiteral("s3gr3d0")));
        QVERIFY(server.log().contains(QStringLiteral(":***@")));
        // nor when the database cannot be reached
        QUrl unreachable(url);
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        unreachable.setPort(probe.serverPort());
        probe.close();
        const Run r = runServer({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--database"),
                                 unreachable.toString()});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains(QStringLiteral("não foi possível abrir o banco de dados")));
        QVERIFY(!r.err.contains(QStringLiteral("s3gr3d0")));
    }
};

QTEST_GUILESS_MAIN(tst_lifecycle)
#include "tst_lifecycle.moc"
