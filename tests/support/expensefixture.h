#pragma once

// Shared fixture of the expense-screen tests (the filter and cash-book screen tests use it too).
// It starts the real application server on a fresh temporary demo database, points the
// session at it (host/port, and the same file as shared database), installs the scripted UI
// services, pins the pt_BR locale, builds a host main window with an MDI area and opens the
// screen the way the host does (CriaLancamento), waiting for its first activation.
//
// Use:
//   ExpenseFixture fx;                     // member of the test class
//   void initTestCase() { QVERIFY(fx.start()); }
//   void init()         { fx.ui.reset(); frm = fx.openScreen(); QVERIFY(frm); }
//   void cleanup()      { fx.closeScreen(); }

#include "expense/cli_qvr56200.h"
#include "expense/tfrmlancdesp.h"
#include "host/session.h"
#include "host/shellcontext.h"
#include "support/scriptedui.h"
#include "support/serverprocess.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLocale>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include <memory>

class ExpenseFixture
{
public:
    ExpenseFixture() = default;
    ExpenseFixture(const ExpenseFixture &) = delete;
    ExpenseFixture &operator=(const ExpenseFixture &) = delete;
    ~ExpenseFixture() { stop(); }

    // Starts the server on a new demo database. False (with a warning) when it cannot.
    bool start()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        m_db = std::make_unique<TestDatabase>(TestDatabase::sqlite());
        if (!m_db->available()) {
            qWarning("banco de teste: %s", qPrintable(m_db->skipReason()));
            return false;
        }
        m_database = m_db->address();
        m_server = std::make_unique<ServerProcess>(m_database, /*demo*/ true);
        if (!m_server->start()) {
            qWarning("servidor: %s", qPrintable(m_server->error()));
            return false;
        }

        Session &session = Session::instance();
        session.serverHost = QStringLiteral("127.0.0.1");
        session.serverPort = m_server->port();
        session.sessionToken = m_server->sessionToken();
        session.databaseAddress = m_database;

        m_mainWindow = std::make_unique<QMainWindow>();
        m_mdi = new QMdiArea(m_mainWindow.get());
        m_mainWindow->setCentralWidget(m_mdi);
        m_mainWindow->resize(1100, 760);
        SetHostShell(m_mainWindow.get(), m_mdi);
        m_mainWindow->show();
        return QTest::qWaitForWindowExposed(m_mainWindow.get());
    }

    void stop()
    {
        closeScreen();
        if (m_mainWindow) {
            SetHostShell(nullptr, nullptr);
            m_mainWindow.reset();
        }
        m_server.reset();
        m_db.reset();
    }

    // Stops and restarts the server on the same database (failure paths).
    void stopServer() { if (m_server) m_server->stop(); }
    bool restartServer() { return m_server && m_server->restart(); }

    // Opens the screen as the host does and lets its first activation run.
    TfrmLancDesp *openScreen()
    {
        // The first activation loads the list; it ends loaded, or with the failure shown (often
        // before CriaLancamento returns, as the screen is activated at once).
        const qsizetype shown = ui.messages().size();
        CriaLancamento();
        TfrmLancDesp *form = frmLancDesp;
        if (!form)
            return nullptr;
        QDeadlineTimer deadline(30000);
        while (form->PrimeiraAtivacaoPendente() && ui.messages().size() == shown && !deadline.hasExpired())
            QTest::qWait(5);
        QApplication::processEvents();
        return form;
    }

    // Closes the screen (runs FormClose) and lets Qt delete it.
    void closeScreen()
    {
        if (boStCriado && frmLancDesp) {
            QWidget *window = frmLancDesp->window();
            if (auto *sub = qobject_cast<QMdiSubWindow *>(frmLancDesp->parentWidget()))
                window = sub;
            const QPointer<TfrmLancDesp> form(frmLancDesp);
            window->close();
            QApplication::processEvents();
            // Qt deletes a closed screen on a later turn; the next test starts without it.
            QDeadlineTimer deadline(10000);
            while (!boStCriado && form && !deadline.hasExpired())
                QTest::qWait(5);
        }
    }

    QString databasePath() const { return m_database; }
    quint16 serverPort() const { return m_server ? m_server->port() : 0; }
    QMainWindow *mainWindow() const { return m_mainWindow.get(); }
    QMdiArea *mdiArea() const { return m_mdi; }
    ServerProcess *server() const { return m_server.get(); }
    TestDatabase *database() const { return m_db.get(); }

    // Installed from construction on (it installs itself).
    ScriptedUiServices ui;

private:
    std::unique_ptr<TestDatabase> m_db;
    QString m_database;
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<QMainWindow> m_mainWindow;
    QMdiArea *m_mdi = nullptr;
};
