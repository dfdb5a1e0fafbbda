#include "host/loader.h"
#include "host/session.h"
#include "support/scriptedui.h"
#include "shell/hostmainwindow.h"
#include "shell/moduleopener.h"
#include "support/serverprocess.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTableView>
#include <QTableWidget>
#include <QLineEdit>
#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QUrl>
#include <QTest>

#include <memory>
#include <optional>

// The host application's main window with the real loader, the real package and the real server.
class tst_HostApplication : public QObject
{
    Q_OBJECT

    QList<QMdiSubWindow *> screens() const { return m_window->mdiArea()->subWindowList(); }

    bool screenCreated() const
    {
        auto *flag = reinterpret_cast<bool *>(
            ModuleLoader::instance().resolve(QStringLiteral("Pkg_qvr56200"), "boStCriado"));
        return flag && *flag;
    }

    void openFromMenu()
    {
        auto *action = m_window->findChild<QAction *>(QStringLiteral("mnuLancDesp"));
        QVERIFY(action);
        action->trigger();
        QTest::qWait(50);
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        qputenv("GESTAO_MODULES_DIR", GESTAO_MODULES_DIR);
        m_db.emplace(TestDatabase::sqlite());
        m_server = std::make_unique<ServerProcess>(m_db->address(), true);
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        m_branch = m_db->scalar(QStringLiteral("SELECT MIN(CDFILIAL) FROM FILIAL")).toString();

        Session &session = Session::instance();
        session.serverHost = m_server->host();
        session.serverPort = m_server->port();
        session.sessionToken = m_server->sessionToken();
        session.databaseAddress = m_db->address();
        session.branch = m_branch;
        session.branchBound = false;
        session.operatorName = QStringLiteral("teste");

        m_ui = std::make_unique<ScriptedUiServices>();
        m_window = std::make_unique<HostMainWindow>();
        m_window->resize(1100, 760);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanupTestCase()
    {
        if (m_window)
            m_window->mdiArea()->closeAllSubWindows();
        QTest::qWait(20);
        m_window.reset();
        m_ui.reset();
        m_server.reset();
    }

    void shouldShowTheSessionInTheStatusBar()
    {
        m_window->refreshStatus();
        auto text = [this](const char *name) { return m_window->findChild<QLabel *>(name)->text(); };
        QCOMPARE(text("lblFilial"), QStringLiteral("Filial: %1").arg(m_branch));
        QCOMPARE(text("lblOperador"), QStringLiteral("Operador: teste"));
        QCOMPARE(text("lblServidor"), QStringLiteral("Servidor: %1:%2").arg(m_server->host()).arg(m_server->port()));
        const QDate date = DataProc(m_branch);
        QCOMPARE(text("lblDataProc"),
                 QStringLiteral("Data de processamento: %1").arg(QLocale().toString(date, QLocale::ShortFormat)));
    }

    void shouldOpenOneExpenseScreenThroughTheLoader()
    {
        // When the module is opened from the menu
        openFromMenu();
        // Then one expense screen is an MDI child of the main window
        QCOMPARE(screens().size(), 1);
        QMdiSubWindow *sub = screens().first();
        QVERIFY(sub->widget());
        QCOMPARE(sub->widget()->metaObject()->className(), "TfrmLancDesp");
        QCOMPARE(sub->widget()->windowTitle(), QStringLiteral("Lançamento de Despesas"));
        QCOMPARE(sub->focusPolicy(), Qt::NoFocus);
        QVERIFY(screenCreated());
        // And its first activation loaded the list of the default criteria from the server
        auto *grid = sub->widget()->findChild<QTableView *>(QStringLiteral("dbgPadrao"));
        QVERIFY(grid && grid->model());
        QTRY_VERIFY(grid->model()->rowCount() > 0);
        QVERIFY2(m_ui->messages().isEmpty(), qPrintable(m_ui->messageTexts().join(" | ")));
    }

    void shouldOpenTheManualPageOfTheActiveScreenOnF1()
    {
        // Given the expense screen active with the focus in its list
        QCOMPARE(screens().size(), 1);
        auto *grid = screens().first()->widget()->findChild<QTableView *>(QStringLiteral("dbgPadrao"));
        QVERIFY(grid);
        m_window->mdiArea()->setActiveSubWindow(screens().first());
        grid->setFocus();
        const qsizetype before = m_ui->openedUrls().size();

        // When F1 is pressed, then Ajuda > Manual chosen
        QTest::keyClick(grid, Qt::Key_F1);
        auto *manualItem = m_window->findChild<QAction *>(QStringLiteral("mnuManual"));
        QVERIFY(manualItem);
        manualItem->trigger();

        // Then the desktop's browser got the screen's page, then the first page, both installed
        QCOMPARE(m_ui->openedUrls().size(), before + 2);
        const QUrl screenPage = m_ui->openedUrls().at(before);
        const QUrl firstPage = m_ui->openedUrls().at(before + 1);
        QVERIFY2(screenPage.toLocalFile().endsWith(QStringLiteral("/share/gestao/manual/lancamentos.html")),
                 qPrintable(screenPage.toString()));
        QVERIFY(firstPage.toLocalFile().endsWith(QStringLiteral("/share/gestao/manual/index.html")));
        for (const QUrl &page : {screenPage, firstPage}) {
            QFile file(page.toLocalFile());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(page.toString()));
            QVERIFY(QString::fromUtf8(file.readAll()).contains(QStringLiteral("Lançamento")));
        }
        QVERIFY2(m_ui->messages().isEmpty(), qPrintable(m_ui->messageTexts().join(" | ")));
    }

    void shouldShowTheSameScreenAgainInNormalState()
    {
        QCOMPARE(screens().size(), 1);
        QPointer<QWidget> first = screens().first()->widget();
        // Given the screen minimised
        screens().first()->showMinimized();
        QTest::qWait(20);
        // When IniProc runs again
        QVERIFY(OpenModuleByName(QStringLiteral("Pkg_qvr56200")));
        // Then no second screen: the same one, back to normal size
        QCOMPARE(screens().size(), 1);
        QCOMPARE(screens().first()->widget(), first.data());
        QVERIFY(!(screens().first()->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)));
        QVERIFY(first->isVisible());
    }

    void shouldCreateANewScreenAfterAClose()
    {
        QPointer<QWidget> first = screens().first()->widget();
        // Given the screen closed
        screens().first()->close();
        QTRY_VERIFY(screens().isEmpty());
        QTRY_VERIFY(first.isNull());
        QVERIFY(!screenCreated());
        // When the module is opened again, a new screen is created
        openFromMenu();
        QCOMPARE(screens().size(), 1);
        QCOMPARE(screens().first()->widget()->metaObject()->className(), "TfrmLancDesp");
        QVERIFY(screenCreated());
    }

    void shouldCloseTheSubWindowWhenTheScreenClosesItself()
    {
        QCOMPARE(screens().size(), 1);
        screens().first()->widget()->close();
        QTRY_VERIFY(screens().isEmpty());
        QVERIFY(!screenCreated());
    }

    void shouldOpenAModuleTypedByName()
    {
        QVERIFY(screens().isEmpty());
        m_ui->queueAskText(QStringLiteral("Pkg_qvr56200"));
        m_window->findChild<QAction *>(QStringLiteral("mnuAbrirModulo"))->trigger();
        QTest::qWait(50);
        QCOMPARE(screens().size(), 1);
        QCOMPARE(screens().first()->widget()->metaObject()->className(), "TfrmLancDesp");
        screens().first()->close();
        QTRY_VERIFY(screens().isEmpty());
    }

    void shouldOpenTheAccountingOfTheCurrentPosting()
    {
        // Given the expense screen on a posting of the processing date (older ones are locked)
        openFromMenu();
        QCOMPARE(screens().size(), 1);
        QWidget *screen = screens().first()->widget();
        auto *grid = screen->findChild<QTableView *>(QStringLiteral("dbgPadrao"));
        QTRY_VERIFY(grid->model()->rowCount() > 0);
        const QDate processing = DataProc(m_branch);
        int row = -1;
        for (int r = 0; r < grid->model()->rowCount() && row < 0; ++r) {
            const QDate day = QDate::fromString(grid->model()->index(r, 0).data().toString(), QStringLiteral("dd/MM/yyyy"));
            if (day.isValid() && day >= processing)
                row = r;
        }
        if (row < 0)
            QSKIP("a base de demonstração não tem lançamento na data de processamento");
        grid->setCurrentIndex(grid->model()->index(row, 0));
        QTest::qWait(20);

        // When the accounting command runs
        bool shown = false;
        m_ui->clearMessages();
        m_ui->queueModal([&](QDialog &dialog) {
            shown = true;
            // Then the accounting module shows that posting's stored entry, balanced
            [&] {
                QCOMPARE(dialog.windowTitle(), QStringLiteral("Contabilização"));
                QVERIFY(!dialog.findChild<QLineEdit *>(QStringLiteral("edtNrLancCont"))->text().isEmpty());
                QVERIFY(dialog.findChild<QTableWidget *>(QStringLiteral("grdLancamentos"))->rowCount() >= 2);
                QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("lblSituacao"))->text(),
                         QStringLiteral("Lançamento balanceado."));
            }();
            return int(QDialog::Rejected);
        });
        auto *contab = screen->findChild<QAbstractButton *>(QStringLiteral("sbtContab"));
        QVERIFY(contab && contab->isEnabled());
        contab->click();
        QTRY_VERIFY(shown);
        QVERIFY2(m_ui->messages().isEmpty(), qPrintable(m_ui->messageTexts().join(" | ")));

        screens().first()->close();
        QTRY_VERIFY(screens().isEmpty());
    }

    void shouldSayWhenTheModuleIsMissing()
    {
        m_ui->clearMessages();
        QVERIFY(!OpenModuleByName(QStringLiteral("Pkg_naoexiste")));
        QVERIFY(m_ui->lastMessage());
        QCOMPARE(m_ui->lastMessage()->kind, UiServices::MessageKind::Error);
        QCOMPARE(m_ui->lastMessage()->text,
                 QStringLiteral("Módulo 'Pkg_naoexiste' não encontrado em '%1'.").arg(GESTAO_MODULES_DIR));
        QVERIFY(screens().isEmpty());
    }

    void shouldSayWhenTheModuleHasNoEntry()
    {
        // The accounting module is a module without IniProc.
        m_ui->clearMessages();
        QVERIFY(!OpenModuleByName(QStringLiteral("ZLD10200")));
        QVERIFY(m_ui->lastMessage());
        QCOMPARE(m_ui->lastMessage()->kind, UiServices::MessageKind::Error);
        QCOMPARE(m_ui->lastMessage()->text, QStringLiteral("Módulo 'ZLD10200' não exporta a entrada 'IniProc'."));
    }

    void shouldShowVersionAndSessionInAbout()
    {
        m_ui->clearMessages();
        auto *about = m_window->findChild<QAction *>(QStringLiteral("mnuSobre"));
        QVERIFY(about);
        about->trigger();
        QVERIFY(m_ui->lastMessage());
        QCOMPARE(m_ui->lastMessage()->kind, UiServices::MessageKind::Information);
        const QString text = m_ui->lastMessage()->text;
        QVERIFY2(text.contains(QStringLiteral("Versão %1").arg(QCoreApplication::applicationVersion())), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Filial: %1").arg(m_branch)));
        QVERIFY(text.contains(QStringLiteral("Operador: teste")));
        QVERIFY(text.contains(QStringLiteral("Servidor de aplicação: %1:%2").arg(m_server->host()).arg(m_server->port())));
        QVERIFY(text.contains(QStringLiteral("Banco de dados: %1").arg(m_db->address())));
    }

private:
    std::optional<TestDatabase> m_db;
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<ScriptedUiServices> m_ui;
    std::unique_ptr<HostMainWindow> m_window;
    QString m_branch;
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    tst_HostApplication test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_hostapplication.moc"
