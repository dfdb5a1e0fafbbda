// Deleting, refreshing and cancelling on the expense screen against the real server: the
// processing-date lock, the accounting period, refusals by the server and a server that is gone.
#include "support/expensescreentest.h"
#include "support/screenprobe.h"

#include "host/abort.h"
#include "host/busy.h"
#include "host/guard.h"
#include "host/net/netconnection.h"
#include "host/ui/tdbdateeditplus.h"
#include "host/ui/tdbedit.h"
#include "host/ui/tdbgrid.h"

#include <QtTest>

class TestLancDespCommands : public ExpenseScreenTest
{
    Q_OBJECT

private slots:
    void shouldBlockDeletionBeforeTheProcessingDate();
    void shouldRefuseDeletionOutsideTheAccountingPeriodWithoutSending();
    void shouldDeleteAPostingFromListAndServer();
    void shouldPutBackARowWhoseDeletionTheServerRefuses();
    void shouldStandOnTheFollowingRowAfterADeletion_data();
    void shouldStandOnTheFollowingRowAfterADeletion();
    void shouldFocusTheLockedDateOnlyWhileAPostingIsOpen();
    void shouldStopTheBusyAnimationOnEveryPathOfTheServerChecks();
    void shouldShowTheErrorAndKeepFollowingTheListWhenRefreshFails();
    void shouldReevaluateCommandsWhenTheReloadInsideCancelFails();

private:
    bool select(qint64 sequence) { return f->cdsLancamentos->Locate(QStringLiteral("NRSEQLANCDESP"), double(sequence)); }
    qint64 storedCount(qint64 sequence) const
    {
        return fx.database()->scalar(QStringLiteral("SELECT COUNT(*) FROM LANCDESP WHERE NRSEQLANCDESP = ?"),
                                     {sequence}).toLongLong();
    }
    // Demo posting sequence numbers by what they are (see tests/support/README.md).
    static constexpr qint64 kBeforeProcessingDate = 3; // P - 25
    static constexpr qint64 kDayBeforeProcessingDate = 36; // P - 1, company 02
    static constexpr qint64 kOnProcessingDate = 37;    // P, company 01
    static constexpr qint64 kAfterProcessingDate = 38; // P + 1, company 02
};

void TestLancDespCommands::shouldBlockDeletionBeforeTheProcessingDate()
{
    // Given a posting dated before the processing date, current on the list page
    QVERIFY(select(kBeforeProcessingDate));
    QVERIFY(f->depDataMov->GetDate() < DataProc(FiliProc()));

    // When it is deleted
    f->mnuExcluir->trigger();

    // Then the lock refuses it: message, nothing sent, still listed and stored, focus not moved
    QCOMPARE(errorTexts(fx.ui),
             QStringList{QStringLiteral("Operação bloqueada! Data deve ser maior ou igual a data de processamento.")});
    QVERIFY(!methods().contains(QStringLiteral("SetLancDesp")));
    QVERIFY(select(kBeforeProcessingDate));
    QCOMPARE(storedCount(kBeforeProcessingDate), 1);
    QCOMPARE(f->cdsLancamentos->ChangeCount(), 0);
    QCOMPARE(f->pgcPadrao->currentWidget(), f->tshFolhaDados);
}

void TestLancDespCommands::shouldRefuseDeletionOutsideTheAccountingPeriodWithoutSending()
{
    // Given a posting the lock lets through, in a period closed meanwhile
    const QDate day = QDate::currentDate().addDays(-3);
    QVERIFY(fx.database()->exec(
        QStringLiteral("UPDATE CONTOPECTBL SET IDSITUACAO = 'F' WHERE CDEMPRESA = '01' AND DTINICCTBL <= ? AND DTFINACCTBL >= ?"),
        {day.toString(Qt::ISODate), day.toString(Qt::ISODate)}));
    QVERIFY(select(kOnProcessingDate));
    fx.ui.queueAsk(UiServices::Button::Yes); // the base form may ask before deleting
    const int rows = f->cdsLancamentos->RecordCount();

    f->sbtExcluir->click();

    QCOMPARE(errorTexts(fx.ui).value(0), QStringLiteral("Data do lançamento fora do período contábil."));
    QCOMPARE(methods().count(QStringLiteral("GetVdPeriodoContabil")), 1);
    QVERIFY(!methods().contains(QStringLiteral("SetLancDesp")));
    QCOMPARE(f->cdsLancamentos->RecordCount(), rows);
    QVERIFY(select(kOnProcessingDate));
    QCOMPARE(storedCount(kOnProcessingDate), 1);
    // The period check asked with the row's company and stored date-time
    const auto &period = serverCalls.at(methods().indexOf(QStringLiteral("GetVdPeriodoContabil")));
    QCOMPARE(period.second.value(0).toString(), QStringLiteral("01"));
    QCOMPARE(period.second.value(1).toDateTime().date(), day);
    QVERIFY(fx.database()->exec(QStringLiteral("UPDATE CONTOPECTBL SET IDSITUACAO = 'A' WHERE DTINICCTBL >= ?"),
                                {QDate(day.year(), day.month(), 1).addMonths(-2).toString(Qt::ISODate)}));
}

void TestLancDespCommands::shouldDeleteAPostingFromListAndServer()
{
    QVERIFY(select(kAfterProcessingDate));
    fx.ui.queueAsk(UiServices::Button::Yes);
    const int rows = f->cdsLancamentos->RecordCount();

    f->sbtExcluir->click();

    QVERIFY2(errorTexts(fx.ui).isEmpty(), qPrintable(errorTexts(fx.ui).join(u'\n')));
    QCOMPARE(storedCount(kAfterProcessingDate), 0);
    QCOMPARE(f->cdsLancamentos->RecordCount(), rows - 1);
    QVERIFY(!select(kAfterProcessingDate));
    // One deletion sent, then the list reloaded by the refresh
    QCOMPARE(methods().count(QStringLiteral("SetLancDesp")), 1);
    const int set = int(methods().indexOf(QStringLiteral("SetLancDesp")));
    QVERIFY(methods().indexOf(QStringLiteral("GetLancamentos"), set) > set);
    const core::ChangePacket packet =
        *core::ChangePacket::fromCbor(serverCalls.at(set).second.value(0).value<QCborValue>());
    QCOMPARE(packet.changes.size(), 1);
    QCOMPARE(packet.changes.at(0).kind, core::ChangeKind::Delete);
    QCOMPARE(packet.changes.at(0).values.at(packet.fieldIndex(QStringLiteral("NRSEQLANCDESP"))).toDouble(),
             double(kAfterProcessingDate));
    QCOMPARE(Enabling::of(*f), Enabling::browsingList());
    QVERIFY(!f->UltimoResultado().isUndefined());
}

void TestLancDespCommands::shouldStandOnTheFollowingRowAfterADeletion_data()
{
    QTest::addColumn<qint64>("deleted");
    QTest::addColumn<qint64>("current");
    QTest::newRow("no meio: a seguinte") << qint64(902) << qint64(903);
    QTest::newRow("a última: a anterior") << qint64(903) << qint64(902);
}

void TestLancDespCommands::shouldStandOnTheFollowingRowAfterADeletion()
{
    QFETCH(qint64, deleted);
    QFETCH(qint64, current);
    // Given three deletable postings at the end of the list (after the processing date)
    const QDate processing = DataProc(QStringLiteral("0001"));
    QVERIFY(fx.database()->exec(QStringLiteral("DELETE FROM LANCDESP WHERE NRSEQLANCDESP > 900")));
    for (qint64 n : {901, 902, 903}) {
        QVERIFY(fx.database()->exec(
            QStringLiteral("INSERT INTO LANCDESP (NRSEQLANCDESP, CDTIPODESP, DSLANCDESP, CDEMPRESA, CDFILIAL, CDCENTCUST,"
                           " DTLANCDESP, VRLANCDESP, DTINCLUSAO) VALUES (?, 1, ?, '01', '0001', '0002', ?, 100, ?)"),
            {n, QStringLiteral("Despesa %1").arg(n), processing.addDays(int(n - 899)).toString(Qt::ISODate),
             QStringLiteral("2026-12-18 10:00:00")}));
    }
    f->sbtVerificar->click();
    ClientDataSet *list = f->cdsLancamentos;
    QVERIFY(select(903));
    QCOMPARE(list->RecNo(), list->RecordCount() - 1);
    QVERIFY(select(deleted));
    fx.ui.queueAsk(UiServices::Button::Yes);

    // When it is deleted (and the list reloaded)
    f->sbtExcluir->click();

    // Then the row that followed it (the one before, when it was the last) is the current one,
    // in the grid too
    QVERIFY2(errorTexts(fx.ui).isEmpty(), qPrintable(errorTexts(fx.ui).join(u'\n')));
    QCOMPARE(storedCount(deleted), 0);
    QCOMPARE(qint64(f->cdsLancamentosNRSEQLANCDESP->AsFloat()), current);
    QCOMPARE(f->dbgPadrao->currentIndex().row(), list->RecNo());
}

void TestLancDespCommands::shouldPutBackARowWhoseDeletionTheServerRefuses()
{
    // Given a posting that another workstation deleted after the list was loaded
    setProcessingDate(QDate::currentDate().addDays(-40));
    QVERIFY(fx.database()->exec(QStringLiteral("DELETE FROM LANCDESP WHERE NRSEQLANCDESP = ?"), {kOnProcessingDate}));
    QVERIFY(select(kOnProcessingDate));
    const int rows = f->cdsLancamentos->RecordCount();
    fx.ui.queueAsk(UiServices::Button::Yes);

    // When it is deleted here, the server refuses
    f->sbtExcluir->click();
    QCOMPARE(errorTexts(fx.ui).size(), 1);

    // Then the row is back in the list and no deletion is pending
    QCOMPARE(f->cdsLancamentos->RecordCount(), rows);
    QVERIFY(select(kOnProcessingDate));
    QCOMPARE(f->cdsLancamentos->ChangeCount(), 0);
    QCOMPARE(Enabling::of(*f), Enabling::browsingList());

    // And the next deletion sends only itself, which the server accepts
    fx.ui.clearMessages();
    serverCalls.clear();
    QVERIFY(select(kDayBeforeProcessingDate));
    fx.ui.queueAsk(UiServices::Button::Yes);
    f->sbtExcluir->click();
    QVERIFY2(errorTexts(fx.ui).isEmpty(), qPrintable(errorTexts(fx.ui).join(u'\n')));
    const int set = int(methods().indexOf(QStringLiteral("SetLancDesp")));
    QVERIFY(set >= 0);
    QCOMPARE(core::ChangePacket::fromCbor(serverCalls.at(set).second.value(0).value<QCborValue>())->changes.size(), 1);
    QCOMPARE(storedCount(kDayBeforeProcessingDate), 0);
}

void TestLancDespCommands::shouldFocusTheLockedDateOnlyWhileAPostingIsOpen()
{
    // On the list page a locked date only shows the message (the accounting command here)
    QVERIFY(select(kBeforeProcessingDate));
    QWidget *before = QApplication::focusWidget();
    f->sbtContab->click();
    QApplication::processEvents();
    QCOMPARE(errorTexts(fx.ui),
             QStringList{QStringLiteral("Operação bloqueada! Data deve ser maior ou igual a data de processamento.")});
    QCOMPARE(QApplication::focusWidget(), before);
    QCOMPARE(f->pgcPadrao->currentWidget(), f->tshFolhaDados);

    // With a new posting open the date box gets the focus back
    fx.ui.clearMessages();
    f->sbtIncluir->click();
    FocusControl(f->edtDsLancamento);
    f->depDataMov->SetDate(QDate::currentDate().addDays(-10));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f->edtDsLancamento));
    RunGuarded([this] { f->Verifica_Acesso_Sistema(f->depDataMov->GetDateTime()); });
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f->depDataMov));
    QCOMPARE(errorTexts(fx.ui).size(), 1);

    // An empty date passes without asking
    fx.ui.clearMessages();
    f->depDataMov->Clear();
    RunGuarded([this] { f->Verifica_Acesso_Sistema(QDateTime()); });
    QVERIFY(errorTexts(fx.ui).isEmpty());
}

void TestLancDespCommands::shouldStopTheBusyAnimationOnEveryPathOfTheServerChecks()
{
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    // Answers
    QVERIFY(f->Vd_PeriodoContabil(QStringLiteral("01"), today));
    QVERIFY(!f->Vd_PeriodoContabil(QStringLiteral("01"), today.addMonths(-3)));
    QCOMPARE(f->Vd_Saldo(QStringLiteral("0002"), QStringLiteral("0004"), today), 150.0);
    QCOMPARE(ShowAviDepth(), 0);
    QVERIFY(fx.ui.busyHistory().contains(QStringLiteral("start")));

    // A call the server refuses (no date), then no server at all
    QVERIFY_THROWS_EXCEPTION(std::exception, f->Vd_Saldo(QStringLiteral("0001"), QStringLiteral("0001"), QDateTime()));
    QCOMPARE(ShowAviDepth(), 0);
    fx.stopServer();
    QVERIFY_THROWS_EXCEPTION(std::exception, f->Vd_PeriodoContabil(QStringLiteral("01"), today));
    QCOMPARE(ShowAviDepth(), 0);
    QVERIFY_THROWS_EXCEPTION(std::exception, f->Vd_Saldo(QStringLiteral("0001"), QStringLiteral("0001"), today));
    QCOMPARE(ShowAviDepth(), 0);
    QVERIFY(!fx.ui.busy());
    QVERIFY(fx.restartServer());
}

void TestLancDespCommands::shouldShowTheErrorAndKeepFollowingTheListWhenRefreshFails()
{
    // Given the server gone
    fx.stopServer();

    // When the list is refreshed
    f->sbtVerificar->click();

    // Then the error of the call is shown and the controls follow the list again
    QCOMPARE(errorTexts(fx.ui).size(), 1);
    QVERIFY(!f->cdsLancamentos->ControlsDisabled());
    QVERIFY(f->cdsLancamentos->Active());
    f->cdsLancamentos->First();
    f->cdsLancamentos->Next();
    QApplication::processEvents();
    QCOMPARE(f->dbgPadrao->currentIndex().row(), 1);
    QCOMPARE(f->dbtNome->text(), f->cdsLancamentosDSLANCDESP->AsString());
    f->pgcPadrao->setCurrentWidget(f->tshFormulario);
    QCOMPARE(f->edtDsLancamento->Text(), f->cdsLancamentosDSLANCDESP->AsString());
    QVERIFY(fx.restartServer());
}

void TestLancDespCommands::shouldReevaluateCommandsWhenTheReloadInsideCancelFails()
{
    // Given a posting open and the server gone
    f->sbtIncluir->click();
    fx.stopServer();

    // When it is cancelled
    fx.ui.queueAsk(UiServices::Button::Yes);
    f->sbtCancelar->click();

    // Then the reload's error is shown and nothing offers to confirm what is no longer open
    QCOMPARE(errorTexts(fx.ui).size(), 1);
    QCOMPARE(f->cdsLancamentos->GetState(), ClientDataSet::State::Browse);
    QVERIFY(!f->sbtConfirmar->isEnabled());
    QVERIFY(!f->mnuConfirmar->isEnabled());
    QVERIFY(!f->sbtCancelar->isEnabled());
    QVERIFY(f->sbtIncluir->isEnabled());
    QVERIFY(f->PageEnabled(f->tshFolhaDados));
    QVERIFY(!f->medFilial->isEnabled());
    QVERIFY(fx.restartServer());
}

QTEST_MAIN(TestLancDespCommands)
#include "tst_lancdesp_commands.moc"
