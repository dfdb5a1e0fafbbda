// Field entry on the form page: what happens when a box of the posting is left, the three
// lookup buttons, the value key filter and the branch and cost-centre checks that the
// confirmation runs again.
//
// Every failure focuses the box it is about and ends the action through MensErro(text, true).
// Focus moves go through FocusControl: inside an exit (a focus-out) it moves on the next turn of
// the event loop, from an action it moves at once.
#include "expense/tfrmlancdesp.h"

#include "expense/lancdesp_support.h"
#include "host/checkresult.h"
#include "host/data/clientdataset.h"
#include "host/data/datasource.h"
#include "host/db/adoibquery.h"
#include "host/messages.h"
#include "host/net/netconnection.h"
#include "host/routines.h"
#include "host/ui/focus.h"
#include "host/ui/tdbdateeditplus.h"
#include "host/ui/tdbedit.h"

#include <QDate>
#include <QFrame>

#include <exception>

namespace {

// The exit routines of the date, branch and cost-centre boxes act only while a posting is open.
bool postingOpen(const ClientDataSet *posting)
{
    const ClientDataSet::State state = posting->GetState();
    return state == ClientDataSet::State::Insert || state == ClientDataSet::State::Edit;
}

// Runs a check of a code box; whatever makes it fail (a message, a server refusal, a broken
// connection, a database error) first puts the focus back into the box.
template <class F>
void checkingBox(QWidget *box, F &&check)
{
    try {
        check();
    } catch (...) {
        lancdesp::focusKeepingError(box);
        throw;
    }
}

// The shape the branch and cost-centre checks share. Nothing happens while no posting is open.
// An empty box is refused, with `missingText`, only when the code is required (the
// confirmation); a required check with the focus elsewhere stops there, as the code was looked
// up when the box was left. Otherwise the code is padded to four digits and `lookUp` checks it
// and fills the posting. A failure puts the focus back into the box.
template <class LookUp>
void checkCodeBox(const ClientDataSet *posting, TDBEdit *box, bool required, const QString &missingText,
                  LookUp &&lookUp)
{
    if (!postingOpen(posting))
        return;
    checkingBox(box, [&] {
        if (EmptyString(box->Text())) {
            if (required)
                MensErro(missingText, true);
            return;
        }
        if (required && !box->hasFocus())
            return;
        box->SetText(Ajusta(box->Text(), 4));
        lookUp();
    });
}

} // namespace

// ---- Date ----

void TfrmLancDesp::depDataMovExit(QObject *)
{
    if (!postingOpen(cdsLancamentos))
        return;
    depDataMov->CheckValidDate();
    Verifica_Acesso_Sistema(depDataMov->GetDateTime());
    Data();
}

void TfrmLancDesp::Data()
{
    const QString shown = depDataMov->Text();
    if (EmptyString(shown))
        return; // an empty date is refused by the confirmation only
    checkingBox(depDataMov, [&] {
        if (!depDataMov->IsDateValid() || depDataMov->GetDate() < QDate(1899, 12, 30))
            MensErro(QLatin1Char('\'') + shown + QStringLiteral("' ") + msgPadrao->Msg(QStringLiteral("DATA_INV")),
                     true);
    });
}

// ---- Expense type ----

void TfrmLancDesp::medTpLancExit(QObject *)
{
    if (EmptyString(medTpLanc->Text()))
        return;
    cdsTipoDesp->SetData(CheckResultServ(
        netLancDesp->AppServerCall(QStringLiteral("GetTpDesp"), {cdsLancamentosCDTIPODESP->AsFloat()}), true, 0));
    if (cdsTipoDesp->IsEmpty()) {
        lancdesp::focusKeepingError(medTpLanc);
        // The typed number stays in the posting; only the name of a type that does not exist goes.
        edtDsTipoLanc->SetText(QString());
        if (!cdsLancamentosNMDESPESA->IsNull())
            cdsLancamentosNMDESPESA->Clear();
        MensErro(msgPadrao->Msg(QStringLiteral("TpDesp_nc")), true);
    }
    cdsLancamentosCDTIPODESP->SetValue(cdsTipoDespCDTIPODESP->Value());
    cdsLancamentosNMDESPESA->SetValue(cdsTipoDespNMDESPESA->Value());
}

void TfrmLancDesp::btpTipoLancBeforePesq(QObject *, bool &)
{
    // 0 asks for every expense type.
    cdsTipoDesp->SetData(CheckResultServ(
        netLancDesp->AppServerCall(QStringLiteral("GetTpDesp"), {qint64(0)}), true, 0));
}

void TfrmLancDesp::btpTipoLancAfterPesq(QObject *)
{
    cdsLancamentosCDTIPODESP->SetValue(cdsTipoDespCDTIPODESP->Value());
    cdsLancamentosNMDESPESA->SetValue(cdsTipoDespNMDESPESA->Value());
    FocusControl(medTpLanc);
}

// ---- Branch ----

void TfrmLancDesp::medFilialChange(QObject *)
{
    edtNmFilial->SetText(QString());
}

void TfrmLancDesp::medFilialExit(QObject *)
{
    Vd_Filial(false);
}

void TfrmLancDesp::Vd_Filial(bool required)
{
    checkCodeBox(cdsLancamentos, medFilial, required, msgPadrao->Msg(QStringLiteral("Filial_n_inf")), [&] {
        cdsFilial->SetData(CheckResultServ(
            netLancDesp->AppServerCall(QStringLiteral("getFilial"), {medFilial->Text()}), true, 0));
        if (cdsFilial->IsEmpty())
            MensErro(msgPadrao->Msg(QStringLiteral("Filial_n_cad")), true);
        // The company of a posting always comes from its branch.
        cdsLancamentosCDFILIAL->SetAsString(Ajusta(cdsFilialCDFILIAL->AsString(), 4));
        cdsLancamentosNMFILIAL->SetValue(cdsFilialNMFILIAL->Value());
        cdsLancamentosCDEMPRESA->SetValue(cdsFilialCDEMPRESA->Value());
        cdsLancamentosNMEMPRESA->SetValue(cdsFilialNMEMPRESA->Value());
    });
}

void TfrmLancDesp::btnFilialBeforePesq(QObject *, bool &)
{
    // An empty code asks for every branch.
    cdsFilial->SetData(CheckResultServ(
        netLancDesp->AppServerCall(QStringLiteral("getFilial"), {QString()}), true, 0));
}

void TfrmLancDesp::btnFilialAfterPesq(QObject *)
{
    if (dtsPadrao->State() == ClientDataSet::State::Browse)
        return;
    medFilial->SetText(cdsFilialCDFILIAL->AsString());
    edtNmFilial->SetText(cdsFilialNMFILIAL->AsString());
    edtCdEmpresa->SetText(cdsFilialCDEMPRESA->AsString());
    edtNmEmpresa->SetText(cdsFilialNMEMPRESA->AsString());
    // Looks the chosen code up again and fills the posting from the server's answer.
    Vd_Filial(false);
}

// ---- Cost centre ----

void TfrmLancDesp::medCentCustChange(QObject *)
{
    edtCentCust->SetText(QString());
}

void TfrmLancDesp::medCentCustExit(QObject *)
{
    Vd_CentCust(false);
}

void TfrmLancDesp::Vd_CentCust(bool required)
{
    checkCodeBox(cdsLancamentos, medCentCust, required, msgPadrao->Msg(QStringLiteral("centCust_Inf")), [&] {
        // Checked against the branch box as it stands now, not against the posting's branch.
        qryCentCustFil->Close();
        qryCentCustFil->ParamByName(QStringLiteral("P_CDCENTCUST")).SetAsString(medCentCust->Text());
        qryCentCustFil->ParamByName(QStringLiteral("P_TCDCENTCUST")).Clear();
        qryCentCustFil->ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(medFilial->Text());
        qryCentCustFil->Open();
        if (qryCentCustFil->IsEmpty())
            MensErro(msgPadrao->Msg(QStringLiteral("CentCustFil_Ncad")), true);
        cdsLancamentosCDCENTCUST->SetAsString(
            Ajusta(qryCentCustFil->FieldByName(QStringLiteral("CDCENTCUST")).AsString(), 4));
        cdsLancamentosNMCENTCUST->SetAsString(qryCentCustFil->FieldByName(QStringLiteral("NMCENTCUST")).AsString());
    });
}

void TfrmLancDesp::btpPesqCentCustBeforePesq(QObject *, bool &)
{
    // "T" asks for every cost centre of the branch in the box.
    cdsCentCustFilial->SetData(CheckResultServ(
        netLancDesp->AppServerCall(QStringLiteral("getCentCustFilial"), {medFilial->Text(), QStringLiteral("T")}),
        true, 0));
}

void TfrmLancDesp::btpPesqCentCustAfterPesq(QObject *)
{
    // The code reaches the posting as typed text does; it is checked when the box is left.
    medCentCust->SetText(cdsCentCustFilialCDCENTCUST->AsString());
    cdsLancamentosNMCENTCUST->SetValue(cdsCentCustFilialNMCENTCUST->Value());
}

// ---- Value ----

void TfrmLancDesp::nedLancamentoKeyPress(QObject *, QChar &key)
{
    if (key == u'-')
        key = QChar(0);
    // A typed key replaces the selection, so the limits are counted from where it starts.
    const bool selection = nedLancamento->hasSelectedText();
    MaxNumber(nedLancamento->Text(), 9, 2, key,
              selection ? nedLancamento->selectionStart() : nedLancamento->cursorPosition(),
              selection ? int(nedLancamento->selectedText().size()) : 0);
}

void TfrmLancDesp::nedLancamentoExit(QObject *)
{
    // Leaving the value box never lands in another box of the posting: the focus goes to the
    // form page's own container. A focus move made for a failure that is on its way out (a
    // check putting the focus into its box) is not overridden.
    if (ExitDispatch::Inside() && std::current_exception())
        return;
    FocusControl(panFocoFormulario);
}
