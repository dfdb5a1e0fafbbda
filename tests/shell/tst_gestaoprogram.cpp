#include "support/serverprocess.h"
#include "support/testdatabase.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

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

    static Run run(const QStringList &arguments)
    {
        QProcess p;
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

    void shouldRefuseAnUnknownOptionInPortuguese()
    {
        QTemporaryDir dir;
        const Run r = run({"--config", dir.filePath("gestao.conf"), "--opcao-errada"});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(QStringLiteral("gestao: opção desconhecida: --opcao-errada")), qPrintable(r.err));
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
        // Given the application running (no server: nothing is opened)
        QTemporaryDir dir;
        QProcess p;
        p.start(program(), QStringList{"--config", dir.filePath("gestao.conf"), "--servidor", "127.0.0.1:9",
                                       "--filial", "0001", "--operador", "teste"} + extra);
        QVERIFY(p.waitForStarted());
        QVERIFY(waitUntilCatchingSigterm(p));
        QTest::qWait(1500);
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
        QTemporaryDir dir;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program(), {"--config", dir.filePath("gestao.conf"), "--servidor",
                            QStringLiteral("%1:%2").arg(server.host()).arg(server.port()), "--banco", db.address(),
                            "--filial", "0001", "--operador", "teste", "--modulo", "Pkg_qvr56200"});
        QVERIFY(p.waitForStarted());
        QVERIFY(waitUntilCatchingSigterm(p));
        QTest::qWait(3000);
        QCOMPARE(p.state(), QProcess::Running);
        // When it is stopped, the screen closes with it and the program ends normally
        p.terminate();
        QVERIFY(p.waitForFinished(15000));
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                 qPrintable(QString::fromLocal8Bit(p.readAll())));
    }
};

QTEST_GUILESS_MAIN(tst_GestaoProgram)
#include "tst_gestaoprogram.moc"
