#pragma once

// Fixture of the filter-dialog tests: the real application server on a fresh demo database
// (through the expense tests' fixture), a real expense screen created only for its connection
// and its list dataset (never shown, so its own first activation does not drive the dialog),
// and a recorder of every call that goes through that connection.

#include "support/expensefixture.h"

#include "expense/cli_qvr56200.h"
#include "expense/tfrmlancdesp.h"
#include "filter/cli_qvr56202.h"
#include "filter/tfrmfiltrolancdesp.h"
#include "host/guard.h"
#include "host/data/clientdataset.h"
#include "host/data/field.h"
#include "host/net/netconnection.h"
#include "host/session.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <functional>

struct RecordedCall
{
    QString method;
    QVariantList args;
};

class FilterFixture
{
public:
    static constexpr const char *kBranch = "0001";

    bool start()
    {
        if (!env.start())
            return false;
        resetSession();
        return true;
    }

    void resetSession()
    {
        Session &session = Session::instance();
        session.branch = QString::fromLatin1(kBranch);
        session.branchBound = false;
        session.operatorName = QStringLiteral("TESTE");
        session.refreshProcessingDates();
    }

    // A new expense screen for its connection and list, and no filter dialog yet.
    TfrmLancDesp *openExpense()
    {
        closeAll();
        calls.clear();
        frmLancDesp = new TfrmLancDesp(nullptr);
        TNetConnection *net = frmLancDesp->netLancDesp;
        net->SetHost(QStringLiteral("127.0.0.1"));
        net->SetPort(env.serverPort());
        net->BeforeConnect = nullptr;
        net->SetCallObserver([this](const QString &method, const QVariantList &args) {
            calls.append({method, args});
        });
        net->SetConnected(true);
        return frmLancDesp;
    }

    void closeAll()
    {
        delete frmFiltroLancDesp;
        frmFiltroLancDesp = nullptr;
        delete frmLancDesp;
        frmLancDesp = nullptr;
    }

    // Where a test of the open dialog starts: a fresh session, no messages, a new expense screen
    // and the dialog made by its silent reload, which said nothing.
    bool openWithTheDialogLoaded()
    {
        resetSession();
        env.ui.clearMessages();
        if (!openExpense() || !silentRun() || !frmFiltroLancDesp) {
            qWarning("the expense screen's silent reload did not make the filter dialog");
            return false;
        }
        if (!env.ui.messages().isEmpty()) {
            qWarning("the silent reload said: %s", qPrintable(env.ui.messageTexts().join(u'\n')));
            return false;
        }
        return true;
    }

    // Shows the dialog in user mode, as the filter button does, and runs the steps while it is up.
    void userMode(const std::function<void(TfrmFiltroLancDesp &)> &steps)
    {
        env.ui.queueModal([&](QDialog &d) {
            auto &dlg = static_cast<TfrmFiltroLancDesp &>(d);
            steps(dlg);
            return dlg.result();
        });
        CriaFiltroLancDesp(frmFiltroLancDesp, nullptr, QStringLiteral("BOTAO_FILTRO"), QString());
    }

    // Rows of a list dataset whose key is one of the codes.
    static QList<int> rowsWith(ClientDataSet &list, const QString &keyField, const QStringList &codes)
    {
        QList<int> rows;
        const int index = list.FieldByName(keyField).Index();
        for (int row = 0; row < list.RecordCount(); ++row)
            if (codes.contains(list.ValueAt(row, index).toString()))
                rows << row;
        return rows;
    }

    // The expense screen's silent reload, under the action guard as every screen action runs:
    // false when it ended early, its message (or error) then being among the recorded messages.
    bool silentRun()
    {
        bool completed = false;
        RunGuarded([&] {
            CriaFiltroLancDesp(frmFiltroLancDesp, nullptr, QStringLiteral("ESCONDE_FILTRO"), QString());
            completed = true;
        });
        return completed;
    }

    // --- what reached the connection ---
    QList<RecordedCall> callsOf(const QString &method) const
    {
        QList<RecordedCall> found;
        for (const RecordedCall &c : calls)
            if (c.method == method)
                found << c;
        return found;
    }
    int countOf(const QString &method) const { return int(callsOf(method).size()); }
    QVariantList lastArgs(const QString &method) const
    {
        const auto found = callsOf(method);
        return found.isEmpty() ? QVariantList() : found.last().args;
    }

    // --- the demo data, read from the database itself ---
    QDate processingDate(const QString &branch) const
    {
        const QVariant v = env.database()->scalar(QStringLiteral("SELECT DTPROC FROM FILIAL WHERE CDFILIAL = ?"),
                                                  {branch});
        QDate d = v.toDate();
        if (!d.isValid())
            d = QDate::fromString(v.toString().left(10), Qt::ISODate);
        return d;
    }
    QVariant parameter(const QString &column) const
    {
        return env.database()->scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM PARAMGERAL"));
    }
    bool exec(const QString &sql, const QVariantList &values = {}) const
    {
        QString error;
        const bool ok = env.database()->exec(sql, values, &error);
        if (!ok)
            qWarning("%s", qPrintable(error));
        return ok;
    }

    // Values of one column over every row of the expense screen's list.
    static QStringList listColumn(const QString &field)
    {
        QStringList values;
        ClientDataSet *list = frmLancDesp->cdsLancamentos;
        const int index = list->FieldByName(field).Index();
        for (int row = 0; row < list->RecordCount(); ++row)
            values << list->ValueAt(row, index).toString();
        return values;
    }

    ExpenseFixture env;
    QList<RecordedCall> calls;
};
