#pragma once

// The set-up the expense-screen test classes share. For the whole class: one server on a fresh
// demo database, branch 0001 and operator "teste" in the session. For every test function: the
// screen opened as the host opens it, its first activation over with no message shown, and every
// call it sends to the server recorded. After every test function: a posting left open is
// cancelled (so closing asks nothing), the screen is closed and the demo processing date
// (today − 3, see tests/support/README.md) is put back for every branch.
//
// Use: derive the test class from ExpenseScreenTest instead of QObject and declare only the test
// functions as private slots; `fx`, `f` and the recorded `serverCalls` are at hand. A class that needs more
// set-up overrides the hooks below.
#include "support/expensefixture.h"

#include "host/data/clientdataset.h"
#include "host/net/netconnection.h"
#include "host/ui/tflatbutton.h"

#include <QDate>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QVariantList>

#include <utility>

class ExpenseScreenTest : public QObject
{
    Q_OBJECT

protected:
    using Call = std::pair<QString, QVariantList>;

    // Runs first in initTestCase, before the server starts.
    virtual void initClass() {}
    // Runs first in init, before the screen opens.
    virtual void initTest() {}
    // Runs last in init, once the screen is open and its first activation is over.
    virtual void initOpened() {}
    // Runs for every call the screen sends, after it is recorded (e.g. to stop the server there).
    virtual void onServerCall(const QString &method) { Q_UNUSED(method); }

    // The names of the calls sent since init (or since serverCalls.clear()), in order.
    QStringList methods() const
    {
        QStringList names;
        for (const Call &call : serverCalls)
            names << call.first;
        return names;
    }
    // The arguments of the first call of that name; empty when there was none.
    QVariantList argsOf(const QString &method) const
    {
        for (const Call &call : serverCalls)
            if (call.first == method)
                return call.second;
        return {};
    }

    void setProcessingDate(const QDate &date)
    {
        fx.database()->exec(QStringLiteral("UPDATE FILIAL SET DTPROC = ?"), {date.toString(Qt::ISODate)});
        Session::instance().refreshProcessingDates();
    }

    static inline const QDate kProcessingDate = QDate::currentDate().addDays(-3);

    ExpenseFixture fx;
    TfrmLancDesp *f = nullptr;
    QList<Call> serverCalls;

private slots:
    void initTestCase()
    {
        initClass();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(fx.start());
        Session::instance().branch = QStringLiteral("0001");
        Session::instance().operatorName = QStringLiteral("teste");
    }
    void init()
    {
        initTest();
        if (QTest::currentTestFailed())
            return;
        fx.ui.clearMessages();
        serverCalls.clear();
        f = fx.openScreen();
        QVERIFY(f);
        QTRY_VERIFY_WITH_TIMEOUT(!f->PrimeiraAtivacaoPendente(), 30000);
        QVERIFY2(fx.ui.messages().isEmpty(), qPrintable(fx.ui.messageTexts().join(u'|')));
        f->netLancDesp->SetCallObserver([this](const QString &method, const QVariantList &args) {
            serverCalls.append({method, args});
            onServerCall(method);
        });
        serverCalls.clear();
        initOpened();
    }
    void cleanup()
    {
        if (f && boStCriado && frmLancDesp == f && f->cdsLancamentos->GetState() == ClientDataSet::State::Insert) {
            fx.ui.queueAsk(UiServices::Button::Yes);
            f->sbtCancelarClick(f->sbtCancelar);
        }
        fx.closeScreen();
        f = nullptr;
        fx.ui.clearMessages();
        setProcessingDate(kProcessingDate);
    }
    void cleanupTestCase() { fx.stop(); }
};
