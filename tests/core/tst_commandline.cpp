/*
 * Checks core::CommandLine and core::parseHostPort by direct calls, without starting a program.
 * Each command-line test takes a new parser from sample(), which has an option with a value, a
 * switch, a long-named option and a hidden one. The tests then look at the outcome of parse() with
 * its error text, at the usage error layout, or at the complete help. The remaining tests give
 * address texts to parseHostPort and check what it accepts and how it splits them.
 */
#include "core/commandline.h"
#include "core/hostport.h"

#include <QTest>

// The command-line reader both programs share: outcomes, the one-line usage errors and the help
// text the manual pages are made from.
class tst_CommandLine : public QObject
{
    Q_OBJECT

    static std::unique_ptr<core::CommandLine> sample()
    {
        auto line = std::make_unique<core::CommandLine>(QStringLiteral("prog"), QStringLiteral("prog [opções]"),
                                                        QStringLiteral("Um programa de exemplo."));
        // The third argument names the value and so makes the option require one. PORTA then
        // appears both in the help and in the error for a missing value.
        line->addOption(QCommandLineOption(QStringLiteral("porta"), QStringLiteral("Porta a usar."), QStringLiteral("PORTA")));
        line->addOption(QCommandLineOption(QStringLiteral("demo"), QStringLiteral("Modo de demonstração.")));
        // With its indent and value name this option takes 40 characters, past column 30 where
        // descriptions start, so the help has to move its description to the next line.
        line->addOption(QCommandLineOption(QStringLiteral("uma-opcao-de-nome-bem-comprido"),
                                           QStringLiteral("Descrição na linha seguinte."), QStringLiteral("VALOR")));
        QCommandLineOption hidden(QStringLiteral("escondida"), QString());
        // Hidden options are still parsed; they are only left out of the help.
        hidden.setFlags(QCommandLineOption::HiddenFromHelp);
        line->addOption(hidden);
        line->setEpilogue(QStringLiteral("Texto final."));
        return line;
    }

private slots:
    void shouldTellTheOutcome_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // The outcome is kept as an int, which QtTest can store and print without knowing the
        // enum.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("error");
        using O = core::CommandLine::Outcome;
        QTest::newRow("nothing") << QStringList{} << int(O::Run) << QString();
        // The 80 must be consumed as the value of --porta; left over, it would be an unexpected
        // argument like "solto" below.
        QTest::newRow("value") << QStringList{"--porta", "80", "--demo"} << int(O::Run) << QString();
        QTest::newRow("inline value") << QStringList{"--porta=80"} << int(O::Run) << QString();
        QTest::newRow("-h") << QStringList{"-h"} << int(O::Help) << QString();
        QTest::newRow("--version") << QStringList{"--version"} << int(O::Version) << QString();
        QTest::newRow("hidden accepted") << QStringList{"--escondida"} << int(O::Run) << QString();
        QTest::newRow("unknown") << QStringList{"--nada"} << int(O::UsageError) << "opção desconhecida: --nada";
        // The "=1" is cut off before the name is reported, so the text equals that of the row
        // above.
        QTest::newRow("unknown inline") << QStringList{"--nada=1"} << int(O::UsageError) << "opção desconhecida: --nada";
        QTest::newRow("missing value") << QStringList{"--porta"} << int(O::UsageError)
                                       << "opção --porta: falta o valor PORTA";
        QTest::newRow("switch with value") << QStringList{"--demo=sim"} << int(O::UsageError)
                                           << "opção --demo: não aceita valor";
        QTest::newRow("positional") << QStringList{"solto"} << int(O::UsageError) << "argumento inesperado: solto";
    }

    void shouldTellTheOutcome()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, outcome);
        QFETCH(QString, error);
        const auto line = sample();
        // The parse has to come first, since error() reports on the arguments just read. It must
        // be empty for every outcome except UsageError.
        QCOMPARE(int(line->parse(arguments)), outcome);
        QCOMPARE(line->error(), error);
    }

    void shouldPrintUsageErrorsAsOneLineAndTheHint()
    {
        QCOMPARE(sample()->usageErrorText(QStringLiteral("opção desconhecida: --x")),
                 QStringLiteral("prog: opção desconhecida: --x\nUse \"prog --help\" para ver as opções.\n"));
    }

    void shouldLayOutTheHelp()
    {
        const QString help = sample()->helpText();
        // The text is compared whole, so blanks and order count. Options come in the order they
        // were added, followed by -h and -v, which sample() does not add itself; --escondida must
        // be absent.
        QCOMPARE(help, QStringLiteral("Uso: prog [opções]\n"
                                      "\n"
                                      "Um programa de exemplo.\n"
                                      "\n"
                                      "Opções:\n"
                                      "  --porta PORTA               Porta a usar.\n"
                                      "  --demo                      Modo de demonstração.\n"
                                      "  --uma-opcao-de-nome-bem-comprido VALOR\n"
                                      "                              Descrição na linha seguinte.\n"
                                      "  -h, --help                  Mostra esta ajuda e sai.\n"
                                      "  -v, --version               Mostra a versão e sai.\n"
                                      "\n"
                                      "Texto final.\n"));
    }

    void shouldReadHostAndPort_data()
    {
        // There is no port column because each accepted row uses 8765.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("host");
        QTest::newRow("ipv4") << "192.168.0.10:8765" << true << "192.168.0.10";
        // The brackets only separate the address from the port and are not part of the host
        // returned.
        QTest::newRow("ipv6") << "[fe80::1]:8765" << true << "fe80::1";
        QTest::newRow("name") << "servidor.escritorio:8765" << true << "servidor.escritorio";
        QTest::newRow("bare number") << "1234" << false << QString();
        // The port is fine here, but a host made only of digits is refused.
        QTest::newRow("number as host") << "1234:80" << false << QString();
        // 256 is above the octet limit of 255, and the text must not pass as a host name instead.
        QTest::newRow("bad octet") << "10.0.0.256:80" << false << QString();
        // Without brackets it is unclear whether the last group belongs to the address or is the
        // port.
        QTest::newRow("unbracketed ipv6") << "::1:80" << false << QString();
        QTest::newRow("name in brackets") << "[servidor]:80" << false << QString();
        QTest::newRow("no host") << ":80" << false << QString();
        QTest::newRow("no port") << "servidor:" << false << QString();
        QTest::newRow("label with space") << "ser vidor:80" << false << QString();
    }

    void shouldReadHostAndPort()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, host);
        const auto hp = core::parseHostPort(text);
        QCOMPARE(hp.ok(), ok);
        // Host and port are read only on success, as a failed result has no value to look at.
        if (ok) {
            QCOMPARE(hp->host, host);
            QCOMPARE(hp->port, quint16(8765));
        }
    }

    void shouldTakePortZeroOnlyToListen()
    {
        // Port 0 asks the system to choose a free port when listening, but it is no port to
        // connect to. The default rule therefore refuses it, and a caller has to pass ZeroIsFree
        // to allow it.
        QVERIFY(!core::parseHostPort(QStringLiteral("127.0.0.1:0")).ok());
        QVERIFY(core::parseHostPort(QStringLiteral("127.0.0.1:0"), core::PortRule::ZeroIsFree).ok());
    }
};

// No application object is created, so the parser and the address reader must work without one;
// the program name comes from the constructor.
QTEST_APPLESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
