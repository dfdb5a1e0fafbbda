/*
 * Signs operators in against one server that initTestCase starts and all tests share, while init
 * empties the process-wide Session before each test. A test first queues a function that plays the
 * user, then calls signInAtStart or execModal, which runs that function on the open dialog. The
 * password can also come from a file or the environment, and then no dialog is scripted. The
 * outcome is read from Session, from the settings file and from fresh connections to the server.
 */
#include "host/net/netconnection.h"
#include "host/session.h"
#include "support/scriptedui.h"
#include "shell/changepassworddialog.h"
#include "shell/sessionconfig.h"
#include "shell/startsignin.h"
#include "support/demoserver.h"
#include "support/testsessions.h"

#include "core/serverresult.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The host application's sign-in, driven through the scripted UI services against the real
// server: the dialog with a wrong and a right password, the session that follows from the
// server's answer, the first start without a configuration, a password file, and changing
// one's own password.
class tst_signin : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoServer> m_server;
    // Shared by all tests, so each one uses a settings file name of its own; otherwise it would
    // start with what another test had remembered.
    QTemporaryDir m_dir;

    // The HOST:PORT form in which the dialog takes the server and the settings file stores it. It
    // can be called only once m_server exists.
    QString serverText() const { return QStringLiteral("%1:%2").arg(m_server->server->host()).arg(m_server->server->port()); }

    // Aborts the whole run when the control is missing, so callers can use the pointer unchecked.
    // QVERIFY is no option here: it leaves with a plain return, which a function with a return
    // value cannot do.
    template <typename T>
    static T *child(QDialog &dialog, const char *name)
    {
        T *w = dialog.findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("control %s not found", name);
        return w;
    }

    // The call a screen makes right after, on a connection of its own: served as the session.
    static bool sessionServes()
    {
        // Only host and port are handed over here, both from Session, so the call reaches the
        // right server only if the sign-in stored them.
        TNetConnection net;
        net.ServerName = QStringLiteral("QVR56200.rdmLancDesp");
        net.SetHost(Session::instance().serverHost);
        net.SetPort(Session::instance().serverPort);
        // Makes a failed call arrive as an exception, which the handler below turns into false.
        net.ThrowException = true;
        try {
            const auto r = core::ServerResult::fromCbor(net.AppServerCall(QStringLiteral("getFilial"), {QString()}));
            // Two levels: ok() tells whether the reply could be decoded, failed whether the server
            // turned the call down.
            return r.ok() && !r->failed;
        } catch (const std::exception &) {
            return false;
        }
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        m_server = std::make_unique<DemoServer>(QStringLiteral("sqlite"));
        // A failure in initTestCase makes Qt Test skip the remaining tests, so none of them runs
        // without a server.
        QVERIFY2(m_server->start(), qPrintable(m_server->server->error()));
    }
    void cleanupTestCase() { m_server.reset(); }
    // Runs before every test. Without it a token or branch left by the previous sign-in could make
    // a failed one look successful.
    void init() { Session::instance().reset(); }

    void shouldLeadAFirstStartWithoutConfigurationToAWorkingSession()
    {
        // Given no configuration at all
        const QString file = m_dir.filePath(QStringLiteral("primeira.conf"));
        QSettings settings(file, QSettings::IniFormat);
        const auto config = resolveSessionConfig(settings, ShellOptions{});
        QVERIFY(config.ok());
        // Has to exist, with its function queued, before signInAtStart opens the dialog.
        ScriptedUiServices ui;
        QString afterWrong;
        bool passwordClearedAndFocused = false;
        bool stayedOpen = false;
        QString title, offeredServer;
        int branchCount = 0;
        // The function only records what it sees and the checks follow after the sign-in: it
        // returns the dialog's result, so QVERIFY with its plain return would not compile inside
        // it.
        ui.queueModal([&](QDialog &dialog) {
            title = dialog.windowTitle();
            // Read before it is overwritten, to catch the default offered when nothing is
            // configured.
            offeredServer = child<QLineEdit>(dialog, "edtServidor")->text();
            child<QLineEdit>(dialog, "edtServidor")->setText(serverText());
            child<QLineEdit>(dialog, "edtOperador")->setText(testsessions::kLogin);
            child<QLineEdit>(dialog, "edtBanco")->setText(m_server->db.address());
            // a wrong password: the dialog stays with the server's message, the box cleared and focused
            child<QLineEdit>(dialog, "edtSenha")->setText(QStringLiteral("senha-errada"));
            // The message is read on the very next line, so the click must not return before the
            // server has answered.
            child<QPushButton>(dialog, "btnEntrar")->click();
            afterWrong = child<QLabel>(dialog, "lblMensagem")->text();
            stayedOpen = dialog.isVisible() && dialog.result() != QDialog::Accepted;
            passwordClearedAndFocused = child<QLineEdit>(dialog, "edtSenha")->text().isEmpty()
                && QApplication::focusWidget() == child<QLineEdit>(dialog, "edtSenha");
            // the right one: the branches the server allows, then the one chosen
            child<QLineEdit>(dialog, "edtSenha")->setText(testsessions::kPassword);
            // With several branches, entering takes two clicks: this one checks the password and
            // fills the branch list, the second one enters with the branch chosen.
            child<QPushButton>(dialog, "btnEntrar")->click();
            QComboBox *branches = child<QComboBox>(dialog, "cbxFilial");
            branchCount = branches->count();
            // Looked up by the code stored as item data, so the visible text may change. An absent
            // code gives -1, which leaves the box without a selection.
            branches->setCurrentIndex(branches->findData(QStringLiteral("0003")));
            child<QPushButton>(dialog, "btnEntrar")->click();
            return dialog.result();
        });
        // When the application starts
        const auto signedIn = signInAtStart(settings, *config, ShellOptions{});
        // ok() says that nothing went wrong, the value inside says whether someone signed in. Both
        // have to be checked, in this order.
        QVERIFY(signedIn.ok());
        QVERIFY(*signedIn);
        QVERIFY(ui.failures().isEmpty());
        QCOMPARE(title, QStringLiteral("Entrar no sistema"));
        QCOMPARE(offeredServer, QStringLiteral("127.0.0.1:8765"));
        QCOMPARE(branchCount, 4);
        QCOMPARE(afterWrong, QStringLiteral("Operador ou senha inválidos."));
        QVERIFY(stayedOpen);
        QVERIFY(passwordClearedAndFocused);

        // Then the session is the signed-in one
        QCOMPARE(Operador(), testsessions::kLogin);
        QCOMPARE(FiliProc(), QStringLiteral("0003"));
        // This operator may choose among four branches, so the session is not bound to the chosen
        // one; with a single branch it is.
        QCOMPARE(ModuFili(), false);
        QCOMPARE(WebURL(), m_server->server->host());
        QCOMPARE(WebPort(), int(m_server->server->port()));
        QCOMPARE(Session::instance().databaseAddress, m_server->db.address());
        QVERIFY(!Session::instance().sessionToken.isEmpty());
        QVERIFY(sessionServes());
        // The demo data keeps the processing date of branch 0003 three days behind today, so it
        // cannot be mistaken for the current date.
        QCOMPARE(DataProc(FiliProc()), QDate::currentDate().addDays(-3));
        // and the configuration remembers all but the password
        settings.sync();
        // Read as raw text instead of through QSettings, so a password or token is found under
        // whatever key it might have been saved.
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(written.readAll());
        QVERIFY2(text.contains(QStringLiteral("servidor=") + serverText()), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("operador=maria")));
        QVERIFY(text.contains(QStringLiteral("filial=0003")));
        QVERIFY(!text.contains(testsessions::kPassword));
        QVERIFY(!text.contains(Session::instance().sessionToken));

        // and the next start offers what was remembered
        const auto again = resolveSessionConfig(settings, ShellOptions{});
        // The port was saved as part of "servidor" and must be split off again when the file is
        // read.
        QCOMPARE(again->serverPort, m_server->server->port());
        QCOMPARE(again->operatorName, testsessions::kLogin);
        QCOMPARE(again->branch, QStringLiteral("0003"));
    }

    void shouldBindTheSessionOfAnOperatorWithOneBranch()
    {
        QSettings settings(m_dir.filePath(QStringLiteral("joao.conf")), QSettings::IniFormat);
        SessionConfig config;
        config.serverHost = m_server->server->host();
        config.serverPort = m_server->server->port();
        config.operatorName = testsessions::kBoundLogin;
        // The server's list of branches decides, not the configuration: the session must end up in
        // 0003 in spite of this value.
        config.branch = QStringLiteral("0001"); // remembered from someone else: not his
        ScriptedUiServices ui;
        ui.queueModal([&](QDialog &dialog) {
            child<QLineEdit>(dialog, "edtSenha")->setText(testsessions::kBoundPassword);
            child<QPushButton>(dialog, "btnEntrar")->click(); // one branch: no choice to make
            return dialog.result();
        });
        QVERIFY(*signInAtStart(settings, config, ShellOptions{}));
        QCOMPARE(Operador(), testsessions::kBoundLogin);
        QCOMPARE(FiliProc(), QStringLiteral("0003"));
        // The operator has just one branch, so the session is bound to it without any option
        // asking for that.
        QCOMPARE(ModuFili(), true);
        QCOMPARE(Session::instance().mayDelete, false);
    }

    void shouldSignInWithoutTheDialogFromAPasswordFile()
    {
        const QString passwordFile = m_dir.filePath(QStringLiteral("senha"));
        QFile f(passwordFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The line break is what an editor leaves at the end of a file. It must not count as part
        // of the password, or the server would refuse it.
        f.write(testsessions::kBoundPassword.toUtf8() + "\n");
        f.close();
        QSettings settings(m_dir.filePath(QStringLiteral("quiosque.conf")), QSettings::IniFormat);
        SessionConfig config;
        config.serverHost = m_server->server->host();
        config.serverPort = m_server->server->port();
        config.operatorName = testsessions::kBoundLogin;
        ShellOptions options;
        options.passwordFile = passwordFile;
        ScriptedUiServices ui; // no dialog is scripted: one would fail the test
        QVERIFY(*signInAtStart(settings, config, options));
        QVERIFY(ui.failures().isEmpty());
        QCOMPARE(Operador(), testsessions::kBoundLogin);
        QVERIFY(sessionServes());
        // and a file that cannot be read is said so
        options.passwordFile = m_dir.filePath(QStringLiteral("nao-existe"));
        // An unreadable file is an error with a text of its own, not a fall back to the dialog or
        // a plain "not signed in".
        const auto missing = signInAtStart(settings, config, options);
        QVERIFY(!missing.ok());
        QVERIFY(missing.error().startsWith(QStringLiteral("não foi possível ler o arquivo de senha")));
    }

    void shouldChangeOwnPasswordAndKeepTheDialogOpenOnAWrongOne()
    {
        // Given ana, a new operator, signed in
        QVERIFY(runAddOperator());
        QSettings settings(m_dir.filePath(QStringLiteral("ana.conf")), QSettings::IniFormat);
        SessionConfig config;
        config.serverHost = m_server->server->host();
        config.serverPort = m_server->server->port();
        config.operatorName = QStringLiteral("ana");
        // The third source of the password: no dialog is scripted at this point, so the sign-in
        // has to take it from the environment.
        qputenv("GESTAO_SENHA", "senha-da-ana");
        QVERIFY(*signInAtStart(settings, config, ShellOptions{}));
        QVERIFY(qEnvironmentVariableIsEmpty("GESTAO_SENHA")); // not handed on to what starts later
        ScriptedUiServices ui;
        QString message;
        bool clearedAndFocused = false;
        ui.queueModal([&](QDialog &dialog) {
            QLineEdit *current = child<QLineEdit>(dialog, "edtSenhaAtual");
            current->setText(QStringLiteral("nao-e-esta"));
            child<QLineEdit>(dialog, "edtSenhaNova")->setText(QStringLiteral("senha-nova-da-ana"));
            child<QLineEdit>(dialog, "edtSenhaConfirma")->setText(QStringLiteral("senha-nova-da-ana"));
            child<QPushButton>(dialog, "btnConfirmar")->click();
            message = child<QLabel>(dialog, "lblMensagem")->text();
            clearedAndFocused = current->text().isEmpty() && QApplication::focusWidget() == current;
            // Only the current password is typed again. The second click succeeds because the
            // refusal left both boxes for the new one filled.
            current->setText(QStringLiteral("senha-da-ana"));
            child<QPushButton>(dialog, "btnConfirmar")->click();
            return dialog.result();
        });
        ChangePasswordDialog dialog;
        // Has to go through UiServices, which runs the queued function; a direct exec() would wait
        // for a user.
        QCOMPARE(UiServices::instance().execModal(dialog), int(QDialog::Accepted));
        QCOMPARE(message, QStringLiteral("Senha atual não confere."));
        QVERIFY(clearedAndFocused);
        // and the new password is the one that lets her in
        WireClient c;
        // A separate connection without a session, so the server judges the new password by itself
        // and nothing is owed to the sign-in above.
        QVERIFY(c.connectAnonymous(m_server->server->host(), m_server->server->port()));
        QVERIFY(!core::ServerResult::fromCbor(c.signIn(QStringLiteral("ana"), QStringLiteral("senha-nova-da-ana"),
                                                       QStringLiteral("X")).result)
                     ->failed);
    }

private:
    // Only declared here: the body uses AdminRun, whose header is included below the class.
    bool runAddOperator();
};

#include "support/adminprocess.h"

// Adds the operator with two branches through the command-line tool. The password goes in on
// standard input and so stays out of the argument list.
bool tst_signin::runAddOperator()
{
    const AdminRun run = runAdmin(m_server->db.address(),
                                  {QStringLiteral("adicionar"), QStringLiteral("ana"), QStringLiteral("--nome"),
                                   QStringLiteral("Ana Paula Reis"), QStringLiteral("--filiais"), QStringLiteral("0001,0002")},
                                  "senha-da-ana\n");
    return run.exitCode == 0;
}

// Unlike an appless main this creates the QApplication that the dialogs and the focus checks need.
QTEST_MAIN(tst_signin)
#include "tst_signin.moc"
