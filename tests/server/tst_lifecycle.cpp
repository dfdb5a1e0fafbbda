/*
 * Runs the server executable as a child process and judges it from outside: by exit code, printed
 * text, log, the files it leaves and the rows in its database. Command lines that make the server
 * end by itself go through runServer or a plain QProcess. Tests that need it listening mostly use
 * the fixture's server objects, talk to it through WireClient and look at the tables with direct
 * SQL. The class has no fields, so nothing is carried from one test to the next. Functions ending
 * in _data supply the rows for the test of the same name.
 */
#include "serverfixture.h"

#include <QDir>
#include "support/adminprocess.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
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
    // What is left of a server process once it has ended, with both streams already decoded. The
    // tests tell three endings apart: 0 for success, 1 when startup fails, 2 for a usage error.
    struct Run
    {
        int exitCode = -1;
        QString out;
        QString err;
    };
    // Blocks until the process ends, for 30 seconds at most, so it suits only command lines on
    // which the server stops by itself. The child inherits the environment of the test run,
    // GESTAO_DATABASE included.
    static Run runServer(const QStringList &args)
    {
        QProcess p;
        p.start(ServerProcess::executable(), args);
        p.waitForFinished(30000);
        // The output is decoded as UTF-8 whatever the system locale, because the expected texts
        // contain accented Portuguese.
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

private slots:
    // This sets the default locale of the test process only; the server processes started later do
    // not inherit it.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void shouldExplainItsCommandLineInPortuguese()
    {
        const Run help = runServer({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        // The newline belongs to the expected prefix, so the first line must match in full; text
        // added at its end would fail too.
        QVERIFY2(help.out.startsWith(QStringLiteral(
                     "Uso: gestao-appserver [--listen HOST:PORTA] [--database BANCO] [--demo] [opções]\n")),
                 qPrintable(help.out));
        // Each option is also the failure message, so a missing one is named in the test output.
        for (const char *option : {"--listen HOST:PORTA", "--database BANCO", "--demo", "--max-connections N",
                                   "-h, --help", "-v, --version"})
            QVERIFY2(help.out.contains(QString::fromUtf8(option)), option);
        // Only names an administrator knows.
        QVERIFY(!help.out.contains(QStringLiteral("QVR")));
        // Both searches are case sensitive and cover just these spellings.
        QVERIFY(!help.out.contains(QStringLiteral("rdm")));
    }

    void shouldTellItsVersion()
    {
        const Run r = runServer({QStringLiteral("--version")});
        QCOMPARE(r.exitCode, 0);
        // GESTAO_VERSION has to be a string literal, since it is joined to its neighbours at
        // compile time. Comparing the whole output means nothing else may be printed to stdout.
        QCOMPARE(r.out, QStringLiteral("gestao-appserver " GESTAO_VERSION "\n"));
    }

    // Each row pairs a faulty command line with the text expected between the program name and the
    // hint. Rows about some other mistake mostly carry a database as well, so that a missing one
    // cannot be the error reported. "unknown" has none and still expects the unknown option, which
    // therefore takes precedence.
    void shouldAnswerEveryUsageErrorWithOneLineAndTheHint_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("line");
        // The path is relative, so a server that opened it too early would leave x.db in the
        // test's working folder, where the last check looks.
        const QString db = QStringLiteral("--database=x.db");
        QTest::newRow("unknown") << QStringList{"--banana"} << "opção desconhecida: --banana";
        QTest::newRow("unknown short") << QStringList{"-x", db} << "opção desconhecida: -x";
        QTest::newRow("missing value") << QStringList{"--listen"} << "opção --listen: falta o valor HOST:PORTA";
        QTest::newRow("switch with value") << QStringList{"--demo=sim", db} << "opção --demo: não aceita valor";
        QTest::newRow("stray") << QStringList{"iniciar", db} << "argumento inesperado: iniciar";
        // The address is valid here, which leaves the absent database as the only mistake.
        QTest::newRow("no database") << QStringList{"--listen", "127.0.0.1:0"}
                                     << "informe o banco de dados com --database (ou GESTAO_DATABASE)";
        QTest::newRow("empty database") << QStringList{"--database="} << "opção --database: falta o valor BANCO";
        // The message names the refused key, options, and leaves out its value.
        QTest::newRow("bad database url") << QStringList{"--database", "postgresql://h/db?options=-c%20x"}
                                          << "opção --database: opção desconhecida na URL do PostgreSQL: options";
        QTest::newRow("bare number") << QStringList{"--listen", "1234", db}
                                     << "opção --listen: endereço inválido \"1234\" (use HOST:PORTA)";
        QTest::newRow("port too big") << QStringList{"--listen", "127.0.0.1:99999", db}
                                      << "opção --listen: porta inválida \"99999\" (use um número de 0 a 65535)";
        // Without brackets the text is ambiguous: ::1:8765 is itself a valid IPv6 address, so the
        // last colon cannot be taken as the start of a port.
        QTest::newRow("unbracketed ipv6") << QStringList{"--listen", "::1:8765", db}
                                          << "opção --listen: endereço inválido \"::1:8765\" (um endereço IPv6 vai "
                                             "entre colchetes: [::1]:PORTA)";
        QTest::newRow("brackets without ipv6") << QStringList{"--listen", "[localhost]:8765", db}
                                               << "opção --listen: endereço inválido \"[localhost]:8765\" (entre "
                                                  "colchetes vai um endereço IPv6)";
        QTest::newRow("bad connections") << QStringList{"--max-connections", "0", db}
                                         << "opção --max-connections: \"0\" não é um número positivo";
        // Zero lies just below the accepted range. The two row limits have different upper ends,
        // 1000000000 here and 10000000 for --list-part-rows, and each message must quote its own.
        QTest::newRow("no list rows") << QStringList{"--max-list-rows", "0", db}
                                      << "opção --max-list-rows: \"0\" não é um número de 1 a 1000000000";
        QTest::newRow("bad part rows") << QStringList{"--list-part-rows", "muitas", db}
                                       << "opção --list-part-rows: \"muitas\" não é um número de 1 a 10000000";
    }

    void shouldAnswerEveryUsageErrorWithOneLineAndTheHint()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, line);
        // Given a working folder where a database file would appear
        QTemporaryDir dir;
        QProcess p;
        p.setWorkingDirectory(dir.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A GESTAO_DATABASE set on the machine would supply the database and make the "no
        // database" row fail.
        environment.remove(QStringLiteral("GESTAO_DATABASE"));
        p.setProcessEnvironment(environment);
        p.start(ServerProcess::executable(), arguments);
        QVERIFY(p.waitForFinished(30000));
        // Then the one line, the hint, exit code 2, and nothing created
        QCOMPARE(p.exitCode(), 2);
        // The whole of stderr is compared, so an extra warning or a second error line fails the
        // test as well.
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()),
                 QStringLiteral("gestao-appserver: %1\nUse \"gestao-appserver --help\" para ver as opções.\n").arg(line));
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    // Port 0 lets the system pick a free port, so the expected text stops at the colon. The "name"
    // row expects localhost to be logged as the numeric address it resolved to.
    void shouldListenOnTheAddressForms_data()
    {
        QTest::addColumn<QString>("listen");
        QTest::addColumn<QString>("logged");
        QTest::newRow("ipv4") << "127.0.0.1:0" << "ouvindo em 127.0.0.1:";
        QTest::newRow("name") << "localhost:0" << "ouvindo em 127.0.0.1:";
    }

    void shouldListenOnTheAddressForms()
    {
        QFETCH(QString, listen);
        QFETCH(QString, logged);
        TestDatabase db = TestDatabase::sqlite();
        QProcess p;
        // Merging the channels lets the test find the line whichever stream the server writes it
        // to.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(ServerProcess::executable(), {QStringLiteral("--listen"), listen, QStringLiteral("--database"), db.address()});
        QString log;
        // The macro evaluates this expression again and again. readAll hands over only what is
        // new, so the pieces are added up in log; otherwise a line split between two reads would
        // be missed.
        QTRY_VERIFY_WITH_TIMEOUT((log += QString::fromUtf8(p.readAll())).contains(logged), 20000);
        p.terminate();
        QVERIFY(p.waitForFinished(15000));
        // terminate sends SIGTERM on Unix, so exit code 0 shows that the server handled the signal
        // and ended by itself.
        QCOMPARE(p.exitCode(), 0);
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
        // The wait is shorter than those for whole runs, because the idle client must not delay
        // the stop.
        QTRY_VERIFY_WITH_TIMEOUT(!s.server->isRunning(), 10000);
        QCOMPARE(s.server->exitCode(), 0);
        const QString log = s.server->log();
        // Counting, rather than just searching, also catches a start or stop line that is written
        // twice.
        QCOMPARE(log.count(QStringLiteral(" iniciado (")), 1);
        QCOMPARE(log.count(QStringLiteral(" parado")), 1);
        QVERIFY(log.contains(QStringLiteral("ouvindo em 127.0.0.1:%1").arg(s.server->port())));
    }

    void shouldCreateTheSchemaOnceAndSeedOnlyANewDatabase()
    {
        GESTAO_DEMO_SERVER(s, QStringLiteral("sqlite"));
        // The highest version is 5, and after the restart below the table must still hold five
        // rows: no step was recorded a second time.
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT MAX(NRVERSAO) FROM SCHEMA_VERSION")).toInt(), 5);
        WireClient c;
        QVERIFY(s.connect(c));
        NewPosting n;
        // This adds one posting to the demo's 38. The 39 expected after the restart shows both
        // that it survived and that seeding did not run again.
        QVERIFY(!resultOf(c.call(QStringLiteral("SetLancDesp"), {insertPacket(c, n)})).failed);
        c.close();
        // a restart with --demo again keeps what is there
        QVERIFY(s.server->restart());
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM LANCDESP")).toInt(), 39);
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM EMPRESA")).toInt(), 2);
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM SCHEMA_VERSION")).toInt(), 5);
        QCOMPARE(s.server->log().count(QStringLiteral("dados de demonstração criados")), 1);
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM OPERADOR")).toInt(), 2);
    }

    void shouldStartEmptyWithoutDemo_data() { addDatabaseKinds(); }
    void shouldStartEmptyWithoutDemo()
    {
        QFETCH(QString, kind);
        // DemoServer is used directly because this test starts the server without the demo data,
        // and has to skip by itself when the database kind is not available.
        DemoServer s(kind);
        if (!s.db.available())
            QSKIP(qPrintable(s.db.skipReason()));
        QVERIFY2(s.start(false), qPrintable(s.server->error()));
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM EMPRESA")).toInt(), 0);
        // These five rows are present without --demo, so they come with the schema and not with
        // the demonstration data.
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM ERROCTB")).toInt(), 5);
        // Nobody can sign in until the first operator is made with gestao-admin
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM OPERADOR")).toInt(), 0);
        WireClient c;
        QVERIFY(s.connect(c));
        // The connection itself succeeds without an operator; it is the call that is refused. The
        // same connection is signed in further down.
        QCOMPARE(c.call(QStringLiteral("getGeral_qvr")).fault, QStringLiteral("Sessão não autenticada."));
        // The operator is added while the server is running, and the sign-in that follows must
        // accept it without a restart. The password is passed apart from the arguments and ends in
        // a newline.
        const AdminRun add = runAdmin(s.db.address(),
                                      {QStringLiteral("adicionar"), QStringLiteral("admin"), QStringLiteral("--nome"),
                                       QStringLiteral("Administrador"), QStringLiteral("--filiais"), QStringLiteral("todas"),
                                       QStringLiteral("--administra")},
                                      "primeira-senha-boa\n");
        QVERIFY2(add.exitCode == 0, qPrintable(add.err));
        QVERIFY(!resultOf(c.signIn(QStringLiteral("admin"), QStringLiteral("primeira-senha-boa"), QStringLiteral("X"))).failed);
        const QCborArray rows = packetRows(c.data(QStringLiteral("getGeral_qvr")));
        // Even with EMPRESA empty the answer has one row, whose first field is null, rather than
        // no rows at all.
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
        // The sign-in of start() used a connection of its own; its place is free only once the
        // server has seen it go, which on a busy machine can come after the next connections.
        const auto connectServed = [&server](WireClient &client) {
            // Tries for up to 30 seconds, closing the client and pausing 100 ms after each
            // refusal. Connecting is not proof enough, since a client over the limit is also let
            // in before it is told the server is busy; only an answered call shows that it holds a
            // place.
            QElapsedTimer timer;
            timer.start();
            while (timer.elapsed() < 30000) {
                if (client.connectTo(server.host(), server.port())
                    && !client.call(QStringLiteral("getGeral_qvr"), {}, 2000).isFault)
                    return true;
                client.close();
                QThread::msleep(100);
            }
            return false;
        };
        WireClient a, b, c;
        QVERIFY(connectServed(a));
        QVERIFY(connectServed(b));
        // Both places are held by a and b. The third client sends no request: the busy fault must
        // arrive unasked, and then the server closes the connection.
        QVERIFY(c.connectAnonymous(server.host(), server.port()));
        const auto item = c.readItem();
        QVERIFY(item.has_value());
        QVERIFY(core::RpcResponse::fromCbor(*item)->fault.contains(QStringLiteral("ocupado")));
        QVERIFY(c.waitForClosed());
        // a place freed is taken again, once the server has seen the client go
        a.close();
        WireClient d;
        // b is still connected, so d can only get the place that a gave up.
        QVERIFY(connectServed(d));
    }

    void shouldRefuseADatabaseNewerThanItself()
    {
        GESTAO_DEMO_SERVER(s, QStringLiteral("sqlite"));
        QVERIFY(s.server->stop());
        // Version 99 is far above the 5 this server creates, as if a later release had upgraded
        // the database.
        QVERIFY(s.db.exec(QStringLiteral("INSERT INTO SCHEMA_VERSION (NRVERSAO, DTAPLICACAO) VALUES (99, '2030-01-01 00:00:00')")));
        s.db.closeConnections();
        QVERIFY(!s.server->restart(5000));
        QVERIFY(s.server->log().contains(QStringLiteral("versão 99 do esquema")));
        // Exit code 1 marks a failed start, as opposed to 2 for a wrong command line.
        QCOMPARE(s.server->exitCode(), 1);
    }

    void shouldRefuseAnAddressInUseBeforeCreatingTheDatabase()
    {
        // Given a port another program holds, and a database file that does not exist yet
        QTcpServer taken;
        // The system picks the port, and taken stays in scope until the test ends, so the port is
        // still held while the server tries to bind it.
        QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
        QTemporaryDir dir;
        const QString newDatabase = dir.filePath(QStringLiteral("novo.db"));
        // When the server is started there
        const Run r = runServer({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(taken.serverPort()),
                                 QStringLiteral("--database"), newDatabase, QStringLiteral("--demo")});
        // Then it says why in Portuguese, Qt's text after it, and leaves no database behind
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("não foi possível atender em 127.0.0.1:%1: a porta já está em uso por "
                                               "outro programa")
                                    .arg(taken.serverPort())),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("(The bound address is already in use)")), qPrintable(r.err));
        // The database path lies in this fresh folder, so an empty listing proves that the address
        // was tried before the file was created.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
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
        // The malformed call provokes a fault, so the log is checked after an error too and not
        // only after a normal start.
        QVERIFY(c.call(QStringLiteral("SetLancDesp"), {QStringLiteral("x")}).isFault);
        // The log is searched after the stop, so the lines written while shutting down are covered
        // as well.
        QVERIFY(server.stop());
        QVERIFY(!server.log().contains(QStringLiteral("s3gr3d0")));
        // The masked form must be present. Without this check the test would also pass if the
        // address were not logged at all.
        QVERIFY(server.log().contains(QStringLiteral(":***@")));
        // nor when the database cannot be reached
        QUrl unreachable(url);
        // Listening for a moment yields a port number that was free; once the probe is closed,
        // nothing should answer there and the connection fails.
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
