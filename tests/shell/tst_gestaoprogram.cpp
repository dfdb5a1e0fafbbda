#include "support/serverprocess.h"
#include "support/testdatabase.h"
#include "support/testsessions.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <utility>

// Passes the program's connections on to the server and counts the bytes that come back, so a
// test sees when a screen has had its answers.
class ServerRelay : public QObject
{
public:
    ServerRelay(QString host, quint16 port) : m_host(std::move(host)), m_port(port)
    {
        m_listener.listen(QHostAddress::LocalHost, 0);
        connect(&m_listener, &QTcpServer::newConnection, this, &ServerRelay::accept);
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_listener.serverPort()); }
    qint64 answeredBytes() const { return m_answered; }

private:
    void accept()
    {
        while (QTcpSocket *program = m_listener.nextPendingConnection()) {
            program->setParent(this);
            // What the program sends before the server is reached waits in the socket's buffer.
            auto *server = new QTcpSocket(program);
            connect(program, &QTcpSocket::readyRead, server, [program, server] { server->write(program->readAll()); });
            connect(server, &QTcpSocket::readyRead, program, [this, program, server] {
                const QByteArray answer = server->readAll();
                m_answered += answer.size();
                program->write(answer);
            });
            connect(program, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
            connect(server, &QTcpSocket::disconnected, program, &QTcpSocket::disconnectFromHost);
            server->connectToHost(m_host, m_port);
        }
    }

    QTcpServer m_listener;
    QString m_host;
    quint16 m_port;
    qint64 m_answered = 0;
};

// The gestao program as a person or a script starts it.
class tst_GestaoProgram : public QObject
{
    Q_OBJECT

    static QString program() { return QStringLiteral(GESTAO_BIN_DIR "/gestao"); }

    struct Run
    {
        int exitCode = -1;
        QString out;
        QString err;
    };

    static Run run(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        p.setProcessEnvironment(environment);
        p.start(program(), arguments);
        Run r;
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exitCode = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Whether the running program has its own SIGTERM handler yet (the signal mask of caught
    // signals in /proc). Until then a SIGTERM would simply kill it, however sound its
    // shutdown is, and on a slow machine that moment comes late.
    static bool catchesSigterm(qint64 pid)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("SigCgt:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
        }
        return false;
    }
    static bool waitUntilCatchingSigterm(QProcess &p, int timeoutMs = 30000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (p.state() == QProcess::Running && !catchesSigterm(p.processId()) && !deadline.hasExpired())
            QTest::qWait(20);
        return p.state() == QProcess::Running && catchesSigterm(p.processId());
    }

    // The processor time the program has used so far, in clock ticks (utime + stime of
    // /proc/<pid>/stat); -1 when it cannot be read.
    static qint64 cpuTicks(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = stat.readAll();
        // The fields after the command name, which is in parentheses and may hold spaces: the
        // state (field 3) first, so utime (field 14) and stime (field 15) are the 12th and 13th.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return -1;
        return fields.at(11).toLongLong() + fields.at(12).toLongLong();
    }
    // Waits until the program has done what it does on its own at start (showing its window,
    // opening modules, a message, a screen's first answers) and sits waiting for the person:
    // at most one clock tick of processor time over `quietMs`.
    static bool waitUntilIdle(QProcess &p, int quietMs = 400, int timeoutMs = 30000)
    {
        QDeadlineTimer deadline(timeoutMs);
        QDeadlineTimer quiet(quietMs);
        qint64 since = cpuTicks(p.processId());
        while (p.state() == QProcess::Running && !deadline.hasExpired()) {
            QTest::qWait(50);
            const qint64 now = cpuTicks(p.processId());
            if (now < 0 || now - since > 1) {
                since = now;
                quiet.setRemainingTime(quietMs);
            } else if (quiet.hasExpired()) {
                return true;
            }
        }
        return false;
    }

private slots:
    void shouldPrintThePortugueseHelpWithoutADisplay()
    {
        // No display and no platform: the help is answered before the GUI starts.
        qunsetenv("QT_QPA_PLATFORM");
        const Run r = run({"--help"});
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.startsWith(QStringLiteral("Uso: gestao [opções]")), qPrintable(r.out));
        QVERIFY(r.out.contains(QStringLiteral("--servidor HOST:PORTA")));
        QVERIFY(r.out.contains(QStringLiteral("--modulo NOME")));
    }

    void shouldPrintTheVersion()
    {
        const Run r = run({"--version"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.startsWith(QStringLiteral("gestao ")), qPrintable(r.out));
    }

    // An empty settings file: the session then comes from the command line alone.
    static QString emptySettingsFile(const QTemporaryDir &dir)
    {
        const QString path = dir.filePath(QStringLiteral("gestao.conf"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    void shouldRefuseAnUnknownOptionInPortuguese()
    {
        QTemporaryDir dir;
        const Run r = run({"--config", emptySettingsFile(dir), "--opcao-errada"});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(QStringLiteral("gestao: opção desconhecida: --opcao-errada")), qPrintable(r.err));
    }

    void shouldAnswerEveryUsageErrorWithOneLineAndTheHint_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("line");
        QTest::newRow("unknown") << QStringList{"--xyz"} << "opção desconhecida: --xyz";
        QTest::newRow("unknown short") << QStringList{"-q"} << "opção desconhecida: -q";
        QTest::newRow("missing value") << QStringList{"--servidor"} << "opção --servidor: falta o valor HOST:PORTA";
        QTest::newRow("empty value") << QStringList{"--operador="} << "opção --operador: falta o valor NOME";
        QTest::newRow("switch with value") << QStringList{"--filial-exclusiva=sim"}
                                           << "opção --filial-exclusiva: não aceita valor";
        QTest::newRow("bare number") << QStringList{"--servidor", "1234"}
                                     << "opção --servidor: endereço inválido \"1234\" (use HOST:PORTA)";
        QTest::newRow("bad port") << QStringList{"--porta", "0"}
                                  << "opção --porta: porta inválida \"0\" (use um número de 1 a 65535)";
        QTest::newRow("stray") << QStringList{"relatorio"} << "argumento inesperado: relatorio";
    }

    void shouldAnswerEveryUsageErrorWithOneLineAndTheHint()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, line);
        const Run r = run(arguments);
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, QStringLiteral("gestao: %1\nUse \"gestao --help\" para ver as opções.\n").arg(line));
    }

    void shouldRefuseASettingsFileThatDoesNotExist()
    {
        // Given a settings file named on the command line that is not there
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("nao-existe.conf"));
        // Then no window opens with an empty session: the program says so and ends
        const Run r = run({"--config", missing, "--filial", "0001"});
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.err, QStringLiteral("gestao: arquivo de configuração não encontrado: %1\n").arg(missing));
        QVERIFY(!QFile::exists(missing));
    }

    void shouldSayInPortugueseThatThereIsNoDisplay_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("line");
        QTest::newRow("no display at all") << QString() << "gestao: não há tela para abrir a janela";
        // A display named but not there: Qt's own failure, told in Portuguese with Qt's text after.
        QTest::newRow("display not reachable") << ":64999" << "gestao: não foi possível abrir a janela";
    }

    void shouldSayInPortugueseThatThereIsNoDisplay()
    {
        QFETCH(QString, display);
        QFETCH(QString, line);
        if (!display.isEmpty() && QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display.mid(1))))
            QSKIP("a display with that number exists on this machine");
        QTemporaryDir dir;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        const Run r = run({"--config", emptySettingsFile(dir)}, environment);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith(line), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("xvfb-run -a gestao")), qPrintable(r.err));
    }

    void shouldCloseInOrderOnSigterm_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::newRow("main window only") << QStringList();
        // The missing module's message is a real dialog, open when the signal comes.
        QTest::newRow("message open") << QStringList{"--modulo", "Pkg_naoexiste"};
    }

    void shouldCloseInOrderOnSigterm()
    {
        QFETCH(QStringList, extra);
        // Given the application running (no server: the sign-in dialog waits, nothing is opened)
        QTemporaryDir dir;
        QProcess p;
        p.start(program(), QStringList{"--config", emptySettingsFile(dir), "--servidor", "127.0.0.1:9",
                                       "--filial", "0001", "--operador", "teste"} + extra);
        QVERIFY(p.waitForStarted());
        QVERIFY(waitUntilCatchingSigterm(p));
        QVERIFY(waitUntilIdle(p));
        QCOMPARE(p.state(), QProcess::Running);
        // When it is asked to stop, it closes its window and ends normally
        p.terminate();
        QVERIFY(p.waitForFinished(15000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }

    void shouldEndNormallyWhenStoppedWithTheExpenseScreenOpen()
    {
        // Given the application with the expense module open on a real server
        TestDatabase db = TestDatabase::sqlite();
        QVERIFY2(db.available(), qPrintable(db.skipReason()));
        ServerProcess server(db.address(), true);
        QVERIFY2(server.start(), qPrintable(server.error()));
        ServerRelay relay(server.host(), server.port());
        QTemporaryDir dir;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // signed in as the demo operator, the password in the environment (as kiosks do)
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GESTAO_SENHA"), testsessions::kPassword);
        p.setProcessEnvironment(environment);
        p.start(program(), {"--config", emptySettingsFile(dir), "--servidor", relay.address(),
                            "--banco", db.address(), "--filial", "0001", "--operador", testsessions::kLogin,
                            "--modulo", "Pkg_qvr56200"});
        QVERIFY(p.waitForStarted());
        QVERIFY(waitUntilCatchingSigterm(p));
        // The screen is open once the server has answered its first call and the program is idle.
        QTRY_VERIFY_WITH_TIMEOUT(relay.answeredBytes() > 0 || p.state() != QProcess::Running, 30000);
        QVERIFY(waitUntilIdle(p));
        QCOMPARE(p.state(), QProcess::Running);
        QVERIFY(relay.answeredBytes() > 0);
        // When it is stopped, the screen closes with it and the program ends normally
        p.terminate();
        QVERIFY(p.waitForFinished(15000));
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                 qPrintable(QString::fromLocal8Bit(p.readAll())));
    }
};

QTEST_GUILESS_MAIN(tst_GestaoProgram)
#include "tst_gestaoprogram.moc"
