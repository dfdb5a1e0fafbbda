/*
 * Checks how the shell turns command-line arguments, a settings file and built-in defaults into
 * one session configuration. parseShellArguments yields optional fields, resolveSessionConfig lays
 * them over what QSettings holds, and applySessionConfig carries the outcome into the process-wide
 * Session. Calls that can fail return a result whose ok() tells success from failure and whose
 * error() holds the Portuguese text compared here. Further tests cover the help text, the filter
 * for Qt's own options and the masked password in the about text. Tests that write to Session undo
 * their changes themselves, as no init slot does it for them.
 */
#include "shell/hostmainwindow.h"
#include "shell/sessionconfig.h"
#include "shell/shelloptions.h"

#include "host/session.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class tst_ShellOptions : public QObject
{
    Q_OBJECT

private slots:
    void shouldReadTheSessionOptions()
    {
        // Both spellings of a value are mixed on purpose: "--filial=0002" joined by an equals
        // sign, the others as two separate arguments. "--filial-exclusiva" takes no value, so the
        // parser must not swallow "--operador" after it.
        const auto options = parseShellArguments({"--servidor", "10.0.0.5:7300", "--banco", "/dados/gestao.db",
                                                  "--filial=0002", "--filial-exclusiva", "--operador", "maria",
                                                  "--modulo", "Pkg_qvr56200", "--config", "/tmp/x.conf"});
        QVERIFY2(options.ok(), qPrintable(options.error()));
        QCOMPARE(*options->serverHost, QStringLiteral("10.0.0.5"));
        QCOMPARE(*options->serverPort, quint16(7300));
        QCOMPARE(*options->databaseAddress, QStringLiteral("/dados/gestao.db"));
        QCOMPARE(*options->branch, QStringLiteral("0002"));
        QCOMPARE(*options->branchBound, true);
        QCOMPARE(*options->operatorName, QStringLiteral("maria"));
        QCOMPARE(options->modules, QStringList({"Pkg_qvr56200"}));
        QCOMPARE(options->configFile, QStringLiteral("/tmp/x.conf"));
    }

    void shouldTakeHostAndPortSeparately()
    {
        // The two options fill the same serverHost and serverPort that "--servidor HOST:PORTA"
        // sets in one go.
        const auto options = parseShellArguments({"--host", "servidor.local", "--porta", "7400"});
        QVERIFY(options.ok());
        QCOMPARE(*options->serverHost, QStringLiteral("servidor.local"));
        QCOMPARE(*options->serverPort, quint16(7400));
        // What was not given stays unset instead of getting a default. resolveSessionConfig
        // depends on that to tell "not given" from a value that must win over the settings file.
        QVERIFY(!options->branch && !options->branchBound && !options->databaseAddress);
    }

    // Qt Test pairs this slot with the one of the same name without "_data" and runs that one once
    // per row. The messages are compared whole, so a change of wording in the parser has to be
    // repeated here.
    void shouldRefuseWrongArgumentsInPortuguese_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown") << QStringList{"--xyz"} << "opção desconhecida: --xyz";
        QTest::newRow("missing value") << QStringList{"--filial"} << "opção --filial: falta o valor CÓDIGO";
        // 70000 does not fit the 16-bit port: cut down to quint16 it would become 4464, a valid
        // port nobody asked for, so the range has to be checked before the conversion.
        QTest::newRow("bad port") << QStringList{"--porta", "70000"}
                                  << "opção --porta: porta inválida \"70000\" (use um número de 1 a 65535)";
        QTest::newRow("no port") << QStringList{"--servidor", "localhost"}
                                 << "opção --servidor: endereço inválido \"localhost\" (use HOST:PORTA)";
        // Five characters, one more than the four a branch code may have.
        QTest::newRow("long branch") << QStringList{"--filial", "00001"}
                                     << "opção --filial: código de filial tem no máximo 4 caracteres";
        QTest::newRow("stray") << QStringList{"abc"} << "argumento inesperado: abc";
        // Without brackets 8765 could be the port or the last group of the address, so the text is
        // refused instead of being split at a guess.
        QTest::newRow("unbracketed ipv6") << QStringList{"--servidor", "::1:8765"}
                                          << "opção --servidor: endereço inválido \"::1:8765\" (um endereço IPv6 "
                                             "vai entre colchetes: [::1]:PORTA)";
        QTest::newRow("bad host") << QStringList{"--servidor", "serv idor:8765"}
                                  << "opção --servidor: endereço inválido \"serv idor:8765\" (o host deve ser um "
                                     "endereço IPv4 ou um nome)";
        // Only digits and dots, but two octets instead of four: it is neither accepted as an IPv4
        // address nor let through as a host name.
        QTest::newRow("short octets") << QStringList{"--servidor", "10.1:8765"}
                                      << "opção --servidor: endereço inválido \"10.1:8765\" (o host deve ser um "
                                         "endereço IPv4 ou um nome)";
        // An equals sign with nothing after it counts as a missing value, just like an option at
        // the end of the line.
        QTest::newRow("empty config") << QStringList{"--config="} << "opção --config: falta o valor ARQUIVO";
    }

    void shouldRefuseWrongArgumentsInPortuguese()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const auto options = parseShellArguments(arguments);
        QVERIFY(!options.ok());
        QCOMPARE(options.error(), error);
    }

    void shouldAcceptBracketedIpv6()
    {
        // The brackets only mark where the address ends. They are dropped from the host, which
        // comes back as "::1", with the port as the second half of the pair.
        const auto hp = parseHostPort(QStringLiteral("[::1]:7210"));
        QVERIFY(hp.ok());
        QCOMPARE(hp->first, QStringLiteral("::1"));
        QCOMPARE(hp->second, quint16(7210));
    }

    void shouldAnswerHelpAndVersionInBothSpellings_data()
    {
        QTest::addColumn<QString>("argument");
        // False means that the row asks for the version: the test expects showVersion to be the
        // opposite of showHelp, so each spelling must set exactly one of the two flags.
        QTest::addColumn<bool>("help");
        QTest::newRow("-h") << "-h" << true;
        QTest::newRow("--help") << "--help" << true;
        QTest::newRow("--ajuda") << "--ajuda" << true;
        QTest::newRow("-v") << "-v" << false;
        QTest::newRow("--version") << "--version" << false;
        QTest::newRow("--versao") << "--versao" << false;
    }

    void shouldAnswerHelpAndVersionInBothSpellings()
    {
        QFETCH(QString, argument);
        QFETCH(bool, help);
        const auto options = parseShellArguments({argument});
        QVERIFY(options.ok());
        QCOMPARE(options->showHelp, help);
        QCOMPARE(options->showVersion, !help);
    }

    void shouldRefuseASettingsFileThatIsNotThere()
    {
        QTemporaryDir dir;
        // QSettings itself takes a missing file for an empty one, so a mistyped path would go
        // unnoticed if openSessionSettings did not check for the file first.
        QVERIFY(!openSessionSettings(dir.filePath("falta.conf")).ok());
        QCOMPARE(openSessionSettings(dir.filePath("falta.conf")).error(),
                 QStringLiteral("arquivo de configuração não encontrado: %1").arg(dir.filePath("falta.conf")));
        // A directory exists but is no settings file, so a mere check for existence would not be
        // enough.
        QVERIFY(!openSessionSettings(dir.path()).ok());
        // An empty path means that no file was named, which is not an error.
        QVERIFY(openSessionSettings(QString()).ok());
    }

    void shouldLetTheCommandLineOverrideTheSettingsFile()
    {
        // Given a settings file with a whole session
        QTemporaryDir dir;
        const QString file = dir.filePath("gestao.conf");
        {
            // The block ends the writer's life before the reader below is created: the QSettings
            // destructor writes pending values to the file.
            QSettings s(file, QSettings::IniFormat);
            s.setValue("sessao/servidor", "192.168.0.10:7500");
            s.setValue("sessao/banco", "/srv/gestao.db");
            s.setValue("sessao/filial", "0003");
            s.setValue("sessao/filialExclusiva", true);
            s.setValue("sessao/operador", "joao");
        }
        QSettings settings(file, QSettings::IniFormat);

        // When only the branch and port are given on the command line
        const auto options = parseShellArguments({"--filial", "0001", "--porta", "7600"});
        QVERIFY(options.ok());
        // The merge goes field by field, even inside one key: "sessao/servidor" holds host and
        // port together, yet 7600 replaces only its 7500 and the host next to it is kept.
        const auto config = resolveSessionConfig(settings, *options);

        // Then those two win and the rest comes from the file
        QVERIFY2(config.ok(), qPrintable(config.error()));
        QCOMPARE(config->serverHost, QStringLiteral("192.168.0.10"));
        QCOMPARE(config->serverPort, quint16(7600));
        QCOMPARE(config->databaseAddress, QStringLiteral("/srv/gestao.db"));
        QCOMPARE(config->branch, QStringLiteral("0001"));
        // The file's exclusive flag still applies, although the branch it was written with has
        // been replaced by 0001.
        QCOMPARE(config->branchBound, true);
        QCOMPARE(config->operatorName, QStringLiteral("joao"));
    }

    void shouldReadTheServerTimeOutAndTrustFromTheSettingsFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("gestao.conf");
        {
            QSettings s(file, QSettings::IniFormat);
            // Stored as text, as someone editing the file by hand would leave it. The resolver has
            // to turn it into the number 12.
            s.setValue("sessao/tempoLimite", "12");
            s.setValue("sessao/certificadoCA", "/etc/gestao/ca.crt");
            s.setValue("sessao/certificadoServidor", "/etc/gestao/servidor.crt");
        }
        QSettings settings(file, QSettings::IniFormat);
        // Empty options stand for a start without arguments, so the values can come only from the
        // file or the defaults.
        const auto config = resolveSessionConfig(settings, ShellOptions{});
        QVERIFY2(config.ok(), qPrintable(config.error()));
        QCOMPARE(config->serverTimeoutSeconds, 12);
        QCOMPARE(config->serverCaFile, QStringLiteral("/etc/gestao/ca.crt"));
        QCOMPARE(config->serverCertificateFile, QStringLiteral("/etc/gestao/servidor.crt"));
        applySessionConfig(*config);
        QCOMPARE(Session::instance().serverTimeoutSeconds, 12);
        QCOMPARE(Session::instance().serverCaFile, QStringLiteral("/etc/gestao/ca.crt"));
        // Session outlives this test, so the time-out and the certificates would otherwise still
        // be set in the tests that follow.
        Session::instance().reset();
        // without the keys: 30 s and plain TCP
        QSettings empty(dir.filePath("vazio.conf"), QSettings::IniFormat);
        // Nothing writes vazio.conf, so the keys are absent and the defaults show.
        const auto defaults = resolveSessionConfig(empty, ShellOptions{});
        QCOMPARE(defaults->serverTimeoutSeconds, 30);
        QVERIFY(defaults->serverCaFile.isEmpty() && defaults->serverCertificateFile.isEmpty());
        // a time-out that is no number of seconds is reported
        {
            // Only the time-out is replaced. The certificate keys written earlier stay in the
            // file, and zero is refused although it is a number.
            QSettings s(file, QSettings::IniFormat);
            s.setValue("sessao/tempoLimite", "0");
        }
        QSettings wrong(file, QSettings::IniFormat);
        const auto refused = resolveSessionConfig(wrong, ShellOptions{});
        QVERIFY(!refused.ok());
        // The message starts with the key, so that the user can find the entry to correct. Only
        // this prefix is compared, which leaves the rest of the wording free.
        QVERIFY(refused.error().startsWith(QStringLiteral("configuração sessao/tempoLimite:")));
    }

    void shouldReportAWrongSettingsFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("gestao.conf");
        {
            QSettings s(file, QSettings::IniFormat);
            s.setValue("sessao/porta", "abc");
        }
        QSettings settings(file, QSettings::IniFormat);
        const auto config = resolveSessionConfig(settings, ShellOptions{});
        QVERIFY(!config.ok());
        QVERIFY(config.error().startsWith(QStringLiteral("configuração sessao/porta:")));
    }

    // The session's database address as the "Sobre" box shows it: everything but the password,
    // which stands masked.
    void shouldNeverShowTheDatabasePassword_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::newRow("sqlite") << "/srv/gestao.db" << "/srv/gestao.db";
        QTest::newRow("url password") << "postgresql://gestao:segredo@db:5432/gestao"
                                      << "postgresql://gestao:***@db:5432/gestao";
        // The credentials come as query parameters here. The shown form moves the user in front of
        // the host, puts the mask where the password would stand and drops the query.
        QTest::newRow("query password") << "postgresql://db/gestao?user=gestao&password=segredo"
                                        << "postgresql://gestao:***@db/gestao";
        QTest::newRow("no password") << "postgresql://gestao@db:5432/gestao" << "postgresql://gestao@db:5432/gestao";
        // The mask does not depend on the scheme: this address keeps its text except for the
        // password.
        QTest::newRow("not an address it reads") << "mysql://gestao:segredo@db/gestao" << "mysql://gestao:***@db/gestao";
    }

    void shouldNeverShowTheDatabasePassword()
    {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        Session &session = Session::instance();
        // The whole session is copied because aboutText() takes its data from the singleton and
        // not from arguments.
        const Session before = session;
        session.branch.clear(); // no processing date to look up
        session.databaseAddress = address;
        const QString about = HostMainWindow::aboutText();
        // Restored before the checks: a failing QVERIFY returns from the function at once and
        // would leave the altered session to later tests.
        session = before;
        // Compared as a complete line, so anything left over after the expected address fails too.
        QVERIFY2(about.split(u'\n').contains(QStringLiteral("Banco de dados: ") + shown), qPrintable(about));
        // Every row with a password uses this word, so one search over the whole text also finds a
        // leak outside the database line.
        QVERIFY(!about.contains(QStringLiteral("segredo")));
    }

    void shouldLeaveQtsOwnOptionsToQt()
    {
        // "-platform" and "-style" must go together with the value after them, while "-reverse"
        // goes alone. A value left behind, such as "offscreen", would reach parseShellArguments as
        // a stray argument and be refused.
        QCOMPARE(withoutQtOptions({"-platform", "offscreen", "--filial", "0001", "-reverse", "-style", "Fusion"}),
                 QStringList({"--filial", "0001"}));
    }

    void shouldDescribeEveryOptionInTheHelp()
    {
        const QString help = shellHelpText(QStringLiteral("gestao"));
        QVERIFY(help.startsWith(QStringLiteral("Uso: gestao [opções]")));
        // Each entry joins the option with its placeholder, so a renamed placeholder fails as
        // well. Some hold accented letters, hence the conversion from UTF-8.
        for (const char *option : {"--servidor HOST:PORTA", "--host HOST", "--porta PORTA", "--banco ENDEREÇO",
                                   "--filial CÓDIGO", "--filial-exclusiva", "--operador NOME", "--modulo NOME",
                                   "--config ARQUIVO", "-h, --help", "-v, --version"})
            QVERIFY2(help.contains(QString::fromUtf8(option)), option);
        // The Portuguese aliases are accepted, not advertised.
        QVERIFY(!help.contains(QStringLiteral("--ajuda")));
    }
};

// No application object is created, so a test added here must not build widgets or need an event
// loop. The moc include below is required because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(tst_ShellOptions)
#include "tst_shelloptions.moc"
