// The expense screen's model, lifecycle, enabling rules, pages and navigation, driven offscreen
// against the real server on a demo database.
#include "support/expensefixture.h"
#include "support/screenprobe.h"

#include "filter/cli_qvr56202.h"
#include "host/data/datasource.h"
#include "host/messages.h"
#include "host/net/netconnection.h"
#include "host/ui/tdbdateeditplus.h"
#include "host/ui/tdbedit.h"
#include "host/ui/tdbgrid.h"
#include "host/ui/tbtnpesquisa.h"

#include <QDialog>
#include <QHeaderView>
#include <QPointer>
#include <QLabel>
#include <QMenu>
#include <QtTest>

class TestLancDespScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(fx.start());
        Session::instance().branch = QStringLiteral("0001");
        Session::instance().operatorName = QStringLiteral("teste");
    }
    void cleanup()
    {
        fx.closeScreen();
        fx.ui.clearMessages();
    }
    void cleanupTestCase() { fx.stop(); }

    void shouldCarryItsMessagesComponentsAndFields();
    void shouldDescribeThePostingFields_data();
    void shouldDescribeThePostingFields();
    void shouldShowTheGridColumnsAndFormInTabOrder();
    void shouldEnableBrowseCommandsForALoadedList();
    void shouldKeepTheChangeCommandOffInEveryState();
    void shouldPrepareTheFormForANewPosting();
    void shouldRefusePageSwitchingWhileAPostingIsOpen();
    void shouldIgnoreNavigationWhileAPostingIsOpen();
    void shouldKeepThePostingWhenCancelIsAnsweredNo();
    void shouldReturnToBrowsingWhenCancelIsAnsweredYes();
    void shouldShowTheListPageAfterTheFilterCommand();
    void shouldReconnectAndStartFromDefaultCriteriaWhenOpenedAgain();
    void shouldLeaveTheListClosedAfterAFailedFirstLoadAndReloadOnNextActivation();
    void shouldOfferOnlyNewAndFilterForAnEmptyList(); // last: empties the postings

private:
    // The fixture waits for the first activation to end.
    TfrmLancDesp *open() { return fx.openScreen(); }

    ExpenseFixture fx;
};

void TestLancDespScreen::shouldCarryItsMessagesComponentsAndFields()
{
    // Given the screen as the host opens it
    TfrmLancDesp *f = open();
    QVERIFY(f);

    // Then it is the expense screen with its 62 messages
    QCOMPARE(f->windowTitle(), QStringLiteral("Lançamento de Despesas"));
    QCOMPARE(f->lblCodTela->text(), QStringLiteral("QVR56200"));
    QCOMPARE(f->msgPadrao->Count(), 62);
    QCOMPARE(TfrmLancDesp::MensagensPadrao().size(), 62);
    for (const QString &line : TfrmLancDesp::MensagensPadrao())
        QVERIFY2(!f->msgPadrao->Msg(line.section(u'|', 0, 0)).isEmpty(), qPrintable(line));
    QCOMPARE(f->msgPadrao->Msg(QStringLiteral("conf_op")), QStringLiteral("É necessário confirmar ou cancelar a transação."));
    QCOMPARE(f->msgPadrao->Msg(QStringLiteral("Sald_Insu_Fil")),
             QStringLiteral("Filial possui saldo (R$ %f) inferior ao valor da despesa."));
    QCOMPARE(f->msgPadrao->Msg(QStringLiteral("BLOQ")),
             QStringLiteral("Operação bloqueada! Data deve ser maior ou igual a data de processamento."));
    QCOMPARE(f->msgPadrao->Msg(QStringLiteral("DATA_INV")), QStringLiteral("não é uma data válida."));

    // Its own commands
    QCOMPARE(f->sbtFiltro->toolTip(), QStringLiteral("Filtrar"));
    QCOMPARE(f->sbtContab->toolTip(), QStringLiteral("Contabilizar"));
    QCOMPARE(f->mnuFiltro->text(), QStringLiteral("&Filtrar"));
    QCOMPARE(f->mnuFiltro->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    QCOMPARE(f->mnuContab->text(), QStringLiteral("Conta&bilizar"));
    QCOMPARE(f->mnuContab->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
    QVERIFY(f->N1->isSeparator());
    QVERIFY(f->sbtAjuda->isHidden());
    QVERIFY(!f->mnuListagem->isVisible());
    QVERIFY(!f->mnuConfigImpressora->isVisible());
    // and the "Operação" menu offers only what is left in it: the export of the list
    QVERIFY(f->mnuOperacao->menuAction()->isVisible());
    QStringList shownItems;
    for (const QAction *item : f->mnuOperacao->actions())
        if (item->isVisible() && !item->isSeparator())
            shownItems << item->objectName();
    QCOMPARE(shownItems, QStringList{QStringLiteral("mnuExportar")});
    QVERIFY(f->mnuManutencao->menuAction()->isVisible());

    // The balance panel stays hidden; its date label holds the processing date of the branch
    QVERIFY(f->pansaldo->isHidden());
    QVERIFY(!f->pansaldo->isEnabled());
    QCOMPARE(f->lblUltMov->text(), QLocale().toString(DataProc(QStringLiteral("0001")), QLocale::ShortFormat));
    QCOMPARE(f->lblUltMov->text(), QDate::currentDate().addDays(-3).toString(QStringLiteral("dd/MM/yyyy")));

    // The connection is up and names the server object
    QVERIFY(f->netLancDesp->Connected());
    QCOMPARE(f->netLancDesp->ServerName, QStringLiteral("QVR56200.rdmLancDesp"));

    // Lookup buttons
    QCOMPARE(f->btpTipoLanc->Title(), QStringLiteral("Tipo de Despesa"));
    QCOMPARE(f->btpTipoLanc->EmptyError(), QStringLiteral("Não há tipo de despesa cadastrado(a)"));
    QCOMPARE(f->btnFilial->Title(), QStringLiteral("Filial"));
    QCOMPARE(f->btnFilial->EmptyError(), QStringLiteral("Não há filial cadastrada para empresa informada."));
    QCOMPARE(f->btpPesqCentCust->Title(), QStringLiteral("Centro de Custo"));
    QCOMPARE(f->btpPesqCentCust->EmptyError(), QStringLiteral("Não há centro de custo cadastrado para a filial informada."));

    // The result datasets carry their fields in order
    const auto names = [](ClientDataSet *ds) {
        QStringList n;
        for (int i = 0; i < ds->FieldCount(); ++i)
            n << ds->FieldAt(i).FieldName();
        return n.join(u',');
    };
    QCOMPARE(names(f->cdsErrosTemp), QStringLiteral("CDERROTEMP,NRSEQCTBTEMP"));
    QCOMPARE(names(f->cdsLancContTemp),
             QStringLiteral("CDEMPRESA,CDCONTREDU,NMCONTCTBL,NRLANCCTBTEMP,NRSEQCTBTEMP,CDCONTCTBL,CDHISTPADR,"
                            "DSHISTCTB,DTLANCCTBTEMP,VRLANCCTBTEMP,IDLANCCTBCOME,CDLANCCTBCOME,NMEMPRESA,CDDOCUCONT"));
    QCOMPARE(names(f->cdsRateio), QStringLiteral("CDFILIAL,NMFILIAL,CDCENTCUST,NMCENTCUST,VRLANCCUST,NRSEQCTBTEMP,"
                                                 "NRLANCCTBTEMP,DTCOMPCTBTEMP,CDEMPRESA,NRSEQRATTEMP"));
    QCOMPARE(names(f->cdslancAux), names(f->cdsLancamentos));
    QCOMPARE(f->cdsLancContTemp->FieldByName(QStringLiteral("DSHISTCTB")).Size(), 200);
    QCOMPARE(f->cdsRateio->FieldByName(QStringLiteral("NRLANCCTBTEMP")).Size(), 12);
    QCOMPARE(f->cdsLancContTemp->FieldByName(QStringLiteral("NRLANCCTBTEMP")).Size(), 20);
}

void TestLancDespScreen::shouldDescribeThePostingFields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("visible");
    using core::FieldType;
    const auto row = [](const char *n, FieldType t, int s, const char *l, bool v) {
        QTest::newRow(n) << QString::fromLatin1(n) << int(t) << s << QString::fromUtf8(l) << v;
    };
    row("CDTIPODESP", FieldType::Float, 0, "Código Despesa", true);
    row("DSLANCDESP", FieldType::String, 200, "Descrição", true);
    row("CDEMPRESA", FieldType::String, 2, "CDEMPRESA", false);
    row("NMEMPRESA", FieldType::String, 40, "NMEMPRESA", false);
    row("DTLANCDESP", FieldType::DateTime, 0, "Data", true);
    row("NRLANCCONT", FieldType::String, 12, "NRLANCCONT", false);
    row("CDFILIAL", FieldType::String, 4, "Filial", true);
    row("NMFILIAL", FieldType::String, 30, "NMFILIAL", false);
    row("CDCENTCUST", FieldType::String, 4, "CDCENTCUST", false);
    row("NMCENTCUST", FieldType::String, 40, "NMCENTCUST", false);
    row("VRLANCDESP", FieldType::Float, 0, "Valor", true);
    row("NMDESPESA", FieldType::String, 4000, "NMDESPESA", false);
    row("NRSEQLANCDESP", FieldType::Float, 0, "NRSEQLANCDESP", false);
}

void TestLancDespScreen::shouldDescribeThePostingFields()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QString, label);
    QFETCH(bool, visible);
    TfrmLancDesp f;
    static const QStringList order = {"CDTIPODESP", "DSLANCDESP", "CDEMPRESA", "NMEMPRESA", "DTLANCDESP",
                                      "NRLANCCONT", "CDFILIAL", "NMFILIAL", "CDCENTCUST", "NMCENTCUST",
                                      "VRLANCDESP", "NMDESPESA", "NRSEQLANCDESP"};
    Field &field = f.cdsLancamentos->FieldAt(int(order.indexOf(name)));
    QCOMPARE(field.FieldName(), name);
    QCOMPARE(int(field.DataType()), type);
    QCOMPARE(field.Size(), size);
    QCOMPARE(field.DisplayLabel(), label);
    QCOMPARE(field.Visible(), visible);
    QCOMPARE(f.cdsLancamentos->FieldCount(), 13);
    QCOMPARE(f.cdsLancamentosVRLANCDESP->DisplayFormat(), QStringLiteral("#,##0.00"));
    QCOMPARE(f.cdsLancamentosDSLANCDESP->DisplayWidth(), 200);
}

void TestLancDespScreen::shouldShowTheGridColumnsAndFormInTabOrder()
{
    TfrmLancDesp *f = open();
    QVERIFY(f);
    QAbstractItemModel *model = f->dbgPadrao->model();
    QVERIFY(model);
    QCOMPARE(model->columnCount(), 4);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Data"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Despesa"));
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Descrição"));
    QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Valor"));
    QVERIFY(model->headerData(3, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    QVERIFY(f->dbgPadrao->editTriggers() == QAbstractItemView::NoEditTriggers);
    QCOMPARE(f->dbgPadrao->selectionBehavior(), QAbstractItemView::SelectRows);
    // An amount is shown with thousands separators and two decimals
    QVERIFY(f->cdsLancamentos->Locate(QStringLiteral("NRSEQLANCDESP"), 28.0));
    const QModelIndex value = model->index(f->cdsLancamentos->RecNo(), 3);
    QCOMPARE(model->data(value).toString(), QStringLiteral("1.120,00"));

    // The form page's boxes follow the tab order
    const QList<QWidget *> order = {f->depDataMov,  f->medTpLanc,    f->edtDsTipoLanc, f->edtDsLancamento,
                                    f->medFilial,   f->edtNmFilial,  f->edtCdEmpresa,  f->edtNmEmpresa,
                                    f->medCentCust, f->edtCentCust,  f->nedLancamento};
    for (int i = 0; i + 1 < order.size(); ++i) {
        QWidget *next = order[i]->nextInFocusChain();
        while (next && !order.contains(next))
            next = next->nextInFocusChain();
        QVERIFY2(next == order[i + 1], qPrintable(order[i]->objectName()));
    }
    // Every control is found by its name
    for (const char *name : {"depDataMov", "medTpLanc", "btpTipoLanc", "edtDsTipoLanc", "edtDsLancamento",
                             "medFilial", "btnFilial", "edtNmFilial", "edtCdEmpresa", "edtNmEmpresa",
                             "medCentCust", "btpPesqCentCust", "edtCentCust", "nedLancamento", "grbLancamento",
                             "sbtFiltro", "sbtContab", "pansaldo", "lblUltMov", "nedSaldo"})
        QVERIFY2(f->findChild<QWidget *>(QString::fromLatin1(name)), name);
}

void TestLancDespScreen::shouldEnableBrowseCommandsForALoadedList()
{
    // Given the demo postings loaded by the first activation
    TfrmLancDesp *f = open();
    QVERIFY(f);
    QVERIFY(f->cdsLancamentos->Active());
    QVERIFY(!f->cdsLancamentos->IsEmpty());

    // Then everything of browsing is offered, on the list page
    QCOMPARE(Enabling::of(*f), Enabling::browsingList());
    QVERIFY(menusFollowButtons(*f));
    QVERIFY(changeCommandOff(*f));
    QCOMPARE(f->pgcPadrao->currentWidget(), f->tshFolhaDados);
    QVERIFY(f->PageEnabled(f->tshFolhaDados));
    QVERIFY(f->PageEnabled(f->tshFormulario));
    QVERIFY(f->mnuFolhaDados->isChecked() || !f->mnuFolhaDados->isCheckable());
    // Date, value and branch are disabled while browsing
    QVERIFY(!f->depDataMov->isEnabled());
    QVERIFY(!f->nedLancamento->isEnabled());
    QVERIFY(!f->medFilial->isEnabled());
    QVERIFY(!f->btnFilial->isEnabled());
    // The navigation bar shows the description of the current posting
    QCOMPARE(f->dbtNome->GetDataSource(), f->dtsPadrao);
}

void TestLancDespScreen::shouldKeepTheChangeCommandOffInEveryState()
{
    TfrmLancDesp *f = open();
    QVERIFY(f);
    QVERIFY(changeCommandOff(*f));
    f->cdsLancamentos->Next();
    QVERIFY(changeCommandOff(*f));
    f->Proximo1Click(f);
    QVERIFY(changeCommandOff(*f));
    f->sbtIncluir->click();
    QVERIFY(changeCommandOff(*f));
    fx.ui.queueAsk(UiServices::Button::Yes);
    f->sbtCancelar->click();
    QVERIFY(changeCommandOff(*f));
    f->Habilita();
    QVERIFY(changeCommandOff(*f));
}

void TestLancDespScreen::shouldPrepareTheFormForANewPosting()
{
    TfrmLancDesp *f = open();
    QVERIFY(f);
    // When the new-posting command runs
    f->mnuIncluir->trigger();
    QApplication::processEvents();

    // Then the list holds a new row in insert state, on the form page, focus in the date
    QCOMPARE(f->cdsLancamentos->GetState(), ClientDataSet::State::Insert);
    QCOMPARE(f->pgcPadrao->currentWidget(), f->tshFormulario);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f->depDataMov));
    QCOMPARE(f->depDataMov->GetDate(), QDate::currentDate());
    for (TDBEdit *box : {f->medTpLanc, f->edtDsTipoLanc, f->medCentCust, f->edtCentCust, f->edtDsLancamento,
                         f->edtCdEmpresa, f->edtNmEmpresa, f->nedLancamento, f->edtNmFilial, f->medFilial})
        QVERIFY2(box->Text().isEmpty(), qPrintable(box->objectName()));
    QCOMPARE(Enabling::of(*f), Enabling::postingOpen());
    QVERIFY(menusFollowButtons(*f));
    QVERIFY(!f->PageEnabled(f->tshFolhaDados));
    QVERIFY(!f->mnuFolhaDados->isEnabled());
    QVERIFY(f->depDataMov->isEnabled());
    QVERIFY(f->nedLancamento->isEnabled());
    QVERIFY(f->medFilial->isEnabled());
    QVERIFY(f->btnFilial->isEnabled());
    QVERIFY(boInclusao);
    QVERIFY(boValidaIdComp);
    QCOMPARE(f->dbtNome->GetDataSource(), nullptr);
    QVERIFY(f->mnuFormulario->isChecked());
}

void TestLancDespScreen::shouldRefusePageSwitchingWhileAPostingIsOpen()
{
    TfrmLancDesp *f = open();
    QVERIFY(f);
    f->sbtIncluir->click();
    QCOMPARE(f->pgcPadrao->currentWidget(), f->tshFormulario);

    // The page control asks before switching: refused, with the message, without abort
    bool allow = true;
    f->pgcPadraoChanging(f->pgcPadrao, allow);
    QVERIFY(!allow);
    QCOMPARE(fx.ui.messageTexts().value(0), QStringLiteral("É necessário confirmar ou cancelar a transação."));

    // The list page cannot be chosen, from the tabs or from the menu
    QVERIFY(!f->pgcPadrao->SelectPage(f->tshFolhaDados));
    f->mnuFolhaDados->trigger();
    QCOMPARE(f->pgcPadrao->currentWidget(), f->tshFormulario);
    QCOMPARE(f->cdsLancamentos->GetState(), ClientDataSet::State::Insert);
}

void TestLancDespScreen::shouldIgnoreNavigationWhileAPostingIsOpen()
{
    TfrmLancDesp *f = open();
    QVERIFY(f);
    // While browsing the navigation items move the list
    f->Primeiro1Click(f);
    QCOMPARE(f->cdsLancamentos->RecNo(), 0);
    f->Proximo1Click(f);
    QCOMPARE(f->cdsLancamentos->RecNo(), 1);
    f->Ultimo1Click(f);
    QCOMPARE(f->cdsLancamentos->RecNo(), f->cdsLancamentos->RecordCount() - 1);
    f->Anterior1Click(f);
    QCOMPARE(f->cdsLancamentos->RecNo(), f->cdsLancamentos->RecordCount() - 2);

    // With a posting open they do nothing
    f->sbtIncluir->click();
    const int row = f->cdsLancamentos->RecNo();
    f->Primeiro1Click(f);
    f->Proximo1Click(f);
    f->Ultimo1Click(f);
    f->Anterior1Click(f);
    QCOMPARE(f->cdsLancamentos->RecNo(), row);
    QCOMPARE(f->cdsLancamentos->GetState(), ClientDataSet::State::Insert);
    QVERIFY(!f->panNavigator->isEnabled());
}

void TestLancDespScreen::shouldKeepThePostingWhenCancelIsAnsweredNo()
{
    TfrmLancDesp *f = open();
    QVERIFY(f);
    f->sbtIncluir->click();
    f->edtDsLancamento->SetText(QStringLiteral("Conta de luz"));
    FocusControl(f->edtDsLancamento);

    fx.ui.queueAsk(UiServices::Button::No);
    f->mnuCancelar->trigger();

    QCOMPARE(fx.ui.pendingAnswers(), 0);
    QCOMPARE(f->cdsLancamentos->GetState(), ClientDataSet::State::Insert);
    QCOMPARE(f->edtDsLancamento->Text(), QStringLiteral("Conta de luz"));
    // The question's window gives the activation back on a later turn, and the box has the focus.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f->edtDsLancamento));
    QCOMPARE(Enabling::of(*f), Enabling::postingOpen());
}

void TestLancDespScreen::shouldReturnToBrowsingWhenCancelIsAnsweredYes()
{
    TfrmLancDesp *f = open();
    QVERIFY(f);
    const int rows = f->cdsLancamentos->RecordCount();
    f->sbtIncluir->click();
    f->edtDsLancamento->SetText(QStringLiteral("Conta de luz"));

    fx.ui.queueAsk(UiServices::Button::Yes);
    f->sbtCancelar->click();

    QCOMPARE(f->cdsLancamentos->GetState(), ClientDataSet::State::Browse);
    QCOMPARE(f->cdsLancamentos->RecordCount(), rows);
    QCOMPARE(Enabling::of(*f), Enabling::browsingList());
    QVERIFY(menusFollowButtons(*f));
    QVERIFY(!boInclusao);
    QVERIFY(!boAltera);
    QVERIFY(f->PageEnabled(f->tshFolhaDados));
    QVERIFY(!f->depDataMov->isEnabled());
    QVERIFY(!f->medFilial->isEnabled());
    QVERIFY(!f->nedLancamento->isEnabled());
}

void TestLancDespScreen::shouldShowTheListPageAfterTheFilterCommand()
{
    // Given the form page of a stored posting
    TfrmLancDesp *f = open();
    QVERIFY(f);
    QVERIFY(f->pgcPadrao->SelectPage(f->tshFormulario));
    const QString typeShown = f->medTpLanc->Text();

    // When the filter dialog is opened from the menu and closed without confirming
    QString dialogTitle;
    fx.ui.queueModal([&](QDialog &dialog) {
        dialogTitle = dialog.windowTitle();
        return int(QDialog::Rejected);
    });
    f->mnuFiltro->trigger();

    // Then it was shown modally, and the list page is active with the browsing commands
    QCOMPARE(fx.ui.pendingAnswers(), 0);
    QVERIFY(!dialogTitle.isEmpty());
    QVERIFY(!typeShown.isEmpty());
    QCOMPARE(f->pgcPadrao->currentWidget(), f->tshFolhaDados);
    QCOMPARE(Enabling::of(*f), Enabling::browsingList());
    QVERIFY(f->PageEnabled(f->tshFormulario));
    QVERIFY(frmFiltroLancDesp);
}

void TestLancDespScreen::shouldReconnectAndStartFromDefaultCriteriaWhenOpenedAgain()
{
    TfrmLancDesp *f = open();
    QVERIFY(f);
    const int rows = f->cdsLancamentos->RecordCount();
    QVERIFY(frmFiltroLancDesp);

    // Closing disconnects, forgets the filter dialog and lets the screen be created again
    QPointer<TfrmLancDesp> first(f);
    fx.closeScreen();
    QVERIFY(!boStCriado);
    QVERIFY(!frmFiltroLancDesp);
    QTRY_VERIFY(first.isNull());
    QVERIFY(!frmLancDesp);

    f = open();
    QVERIFY(f);
    QVERIFY(f->netLancDesp->Connected());
    QVERIFY(frmFiltroLancDesp);
    QCOMPARE(f->cdsLancamentos->RecordCount(), rows);
    QCOMPARE(Enabling::of(*f), Enabling::browsingList());
}

void TestLancDespScreen::shouldLeaveTheListClosedAfterAFailedFirstLoadAndReloadOnNextActivation()
{
    // Given no server when the screen opens
    fx.stopServer();
    TfrmLancDesp *f = fx.openScreen();
    QVERIFY(f);
    QTRY_VERIFY(!fx.ui.messages().isEmpty());
    // and the activation the message's closing gives back does not try (and fail) again
    QTest::qWait(300);
    QCOMPARE(fx.ui.messages().size(), 1);

    // Then the list stays closed: only the group and the navigation are enabled
    QVERIFY(!f->cdsLancamentos->Active());
    QVERIFY(f->PrimeiraAtivacaoPendente());
    QCOMPARE(Enabling::of(*f), Enabling::listClosed());
    QVERIFY(changeCommandOff(*f));

    // When the server is back and the screen is activated again
    QVERIFY(fx.restartServer());
    fx.ui.clearMessages();
    QWidget other;
    other.show();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    fx.mdiArea()->activateWindow();
    QApplication::setActiveWindow(fx.mainWindow());
    fx.mdiArea()->setActiveSubWindow(nullptr);
    fx.openScreen();

    // Then the list is loaded and browsing is offered
    QTRY_VERIFY_WITH_TIMEOUT(!f->PrimeiraAtivacaoPendente(), 30000);
    QVERIFY(f->cdsLancamentos->Active());
    QCOMPARE(Enabling::of(*f), Enabling::browsingList());
    QVERIFY(fx.ui.messages().isEmpty());
}

void TestLancDespScreen::shouldOfferOnlyNewAndFilterForAnEmptyList()
{
    // Given a database without postings
    QVERIFY(fx.database()->exec(QStringLiteral("DELETE FROM LANCDESP")));
    TfrmLancDesp *f = open();
    QVERIFY(f);

    // Then new and filter are offered, nothing that needs a posting, and no form page
    QVERIFY2(f->cdsLancamentos->Active(), qPrintable(fx.ui.messageTexts().join(u'|')));
    QVERIFY(f->cdsLancamentos->IsEmpty());
    QCOMPARE(Enabling::of(*f), Enabling::browsingEmpty());
    QVERIFY(!f->PageEnabled(f->tshFormulario));
    QVERIFY(!f->mnuFormulario->isEnabled());

    // A posting opened and cancelled on an empty list comes back to the list page
    f->sbtIncluir->click();
    QCOMPARE(f->pgcPadrao->currentWidget(), f->tshFormulario);
    fx.ui.queueAsk(UiServices::Button::Yes);
    f->sbtCancelar->click();
    QCOMPARE(f->pgcPadrao->currentWidget(), f->tshFolhaDados);
    QVERIFY(f->PageEnabled(f->tshFolhaDados));
    QVERIFY(!f->PageEnabled(f->tshFormulario));
    QCOMPARE(Enabling::of(*f), Enabling::browsingEmpty());
}

QTEST_MAIN(TestLancDespScreen)
#include "tst_lancdesp_screen.moc"
