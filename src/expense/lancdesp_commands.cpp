// Maintenance commands of the standard frame as this screen answers them, and the menu items
// that forward to their toolbar buttons.
#include "expense/tfrmlancdesp.h"

#include "expense/cli_qvr56200.h"
#include "expense/lancdesp_support.h"
#include "filter/cli_qvr56202.h"
#include "host/data/clientdataset.h"
#include "host/data/controlsdisabledscope.h"
#include "host/data/datasource.h"
#include "host/messages.h"
#include "host/ui/focus.h"
#include "host/ui/procura.h"
#include "host/ui/tdbdateeditplus.h"
#include "host/ui/tdbedit.h"
#include "host/ui/tflatbutton.h"
#include "host/ui/uiservices.h"

#include <QAction>
#include <QDate>
#include "host/ui/tpagecontrol.h"

#include <QTabWidget>

void TfrmLancDesp::sbtIncluirClick(QObject *sender)
{
    TfrmPadrao::sbtIncluirClick(sender);
    boInclusao = true;
    boValidaIdComp = false;
    HabilitaCampos(true);
    Habilita();
    // The computer's clock, not the processing date: the person usually posts today's expense.
    depDataMov->SetDate(QDateTime(QDate::currentDate(), QTime(0, 0)));
    for (TDBEdit *box : {medTpLanc, edtDsTipoLanc, medCentCust, edtCentCust, edtDsLancamento, edtCdEmpresa,
                         edtNmEmpresa, nedLancamento, edtNmFilial, medFilial})
        box->SetText(QString());
    HabilitaPagina(true);
    pgcPadrao->setCurrentWidget(tshFormulario);
    setPageChecks();
    FocusControl(depDataMov);
    boValidaIdComp = true;
}

void TfrmLancDesp::sbtAlterarClick(QObject *)
{
    // Never offered (the enabling rules keep it off); kept for callers that invoke it directly.
    boAltera = true;
    Habilita();
    HabilitaPagina(true);
    HabilitaCampos(false);
    pgcPadrao->setCurrentWidget(tshFormulario);
    setPageChecks();
    if (lancdesp::canFocus(edtDsLancamento))
        FocusControl(edtDsLancamento);
}

void TfrmLancDesp::sbtExcluirClick(QObject *sender)
{
    Verifica_Acesso_Sistema(depDataMov->GetDateTime());
    TfrmPadrao::sbtExcluirClick(sender);
    // The deletion left the cursor on the row that followed (the new last one when the last
    // went); the reload keeps it there.
    const QVariant following = cdsLancamentos->IsEmpty() ? QVariant() : cdsLancamentosNRSEQLANCDESP->Value();
    sbtVerificar->click();
    LocalizaLancamento(following);
}

void TfrmLancDesp::LocalizaLancamento(const QVariant &number)
{
    if (number.isNull() || !cdsLancamentos->Active() || cdsLancamentos->GetState() != ClientDataSet::State::Browse)
        return;
    cdsLancamentos->Locate(QStringLiteral("NRSEQLANCDESP"), number);
}

void TfrmLancDesp::sbtProcurarClick(QObject *)
{
    Procura(cdsLancamentos);
}

void TfrmLancDesp::sbtVerificarClick(QObject *)
{
    {
        const ControlsDisabledScope quiet(*cdsLancamentos);
        CriaFiltroLancDesp(frmFiltroLancDesp, dtsPadrao, QStringLiteral("ESCONDE_FILTRO"), QString());
    }
    Habilita();
}

void TfrmLancDesp::sbtCancelarClick(QObject *sender)
{
    if (msgGeral->ShowMsg(QStringLiteral("Canc"), UiServices::MessageKind::Confirmation,
                          int(UiServices::Button::Yes) | int(UiServices::Button::No))
        != UiServices::Button::Yes)
        return;

    dtsPadrao->DataSet()->Cancel();
    if (pgcPadrao->currentWidget() == tshFormulario) {
        depDataMov->Clear();
        for (TDBEdit *box : {medTpLanc, edtDsLancamento, edtDsTipoLanc, nedLancamento, medFilial})
            box->SetText(QString());
    }
    try {
        sbtVerificarClick(sbtVerificar);
    } catch (...) {
        // The posting is gone even though the list could not be reloaded: the commands must
        // say so, or confirm would stay offered with nothing open.
        dtsLancamentosStateChange(dtsPadrao);
        returnToBrowsing(false);
        throw;
    }
    dtsLancamentosStateChange(dtsPadrao);
    HabilitaPagina(true);
    if (cdsLancamentos->IsEmpty()) {
        tshFolhaDados->setEnabled(true);
        pgcPadraoChange(sender);
        tshFolhaDados->setEnabled(false);
        mnuFolhaDados->setEnabled(false);
    }
    HabilitaPagina(false);
    Habilita();
    HabilitaCampos(false);
}

void TfrmLancDesp::mnuIncluirClick(QObject *) { sbtIncluir->click(); }
void TfrmLancDesp::mnuAlterarClick(QObject *) { sbtAlterar->click(); }
void TfrmLancDesp::mnuExcluirClick(QObject *) { sbtExcluir->click(); }
void TfrmLancDesp::mnuCancelarClick(QObject *) { sbtCancelar->click(); }
void TfrmLancDesp::mnuConfirmarClick(QObject *) { sbtConfirmar->click(); }
void TfrmLancDesp::mnuContabClick(QObject *) { sbtContab->click(); }
