// Confirmation of a posting: the checks once more, in a fixed order, then saving, the reload
// of the list and the way back to browsing. The first check that fails ends it.
#include "expense/tfrmlancdesp.h"

#include "core/money.h"
#include "expense/lancdesp_support.h"
#include "host/busy.h"
#include "host/data/clientdataset.h"
#include "host/messages.h"
#include "host/routines.h"
#include "host/session.h"
#include "host/shellcontext.h"
#include "host/ui/focus.h"
#include "host/ui/tdbdateeditplus.h"
#include "host/ui/tdbedit.h"
#include "host/ui/tflatbutton.h"
#include "host/ui/tpagecontrol.h"

#include <QLabel>
#include <QLocale>

namespace {

// The balance as the message shows it: two decimals with the workstation's decimal separator,
// no thousands separator, a leading minus when negative.
QString balanceText(double balance)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(balance, 'f', 2);
}

} // namespace

void TfrmLancDesp::sbtConfirmarClick(QObject *sender)
{
    // A date before the processing date is locked: refused before anything is shown or changed,
    // so a refused confirmation leaves no trace.
    Verifica_Acesso_Sistema(depDataMov->GetDateTime());

    // Every way out of the checks and the save, a refusal included, ends the busy indication.
    ShowAviScope busy(HostMainForm(), 1);

    // The date box's text must be a date before any check reads the date from it.
    depDataMov->CheckValidDate();
    // The confirm button does not take the focus, so the box that has it was not left yet:
    // leaving it now stores its text and runs its exit checks, whose failure stops here.
    nedLancamentoExit(this);
    // The company saved is always that of the branch, looked up once more, so the two cannot
    // disagree in what is stored.
    medFilialExit(medFilial);

    // The confirmation's own refusals take the busy indication away before their message, so
    // the person does not read an error under a running animation.
    const auto refuseText = [&busy](const QString &text) {
        busy.stop();
        MensErro(text, true);
    };
    const auto refuse = [this, &refuseText](QWidget *box, const char *key) {
        FocusControl(box);
        refuseText(msgPadrao->Msg(QString::fromLatin1(key)));
    };
    // What must be filled in, in the order of the boxes; the first empty one gets the focus.
    if (EmptyString(medTpLanc->Text()))
        refuse(medTpLanc, "TpDesp_nc");
    if (EmptyString(depDataMov->Text()))
        refuse(depDataMov, "Data_br");
    if (core::toCents(cdsLancamentosVRLANCDESP->AsFloat()) == 0)
        refuse(nedLancamento, "Vr<0");
    if (EmptyString(edtDsLancamento->Text()))
        refuse(edtDsLancamento, "dsLan_inf");
    // Branch and cost centre: presence only, as their lookups ran when the boxes were left.
    Vd_Filial(true);
    Vd_CentCust(true);

    // The server's checks come last, once the posting is complete: the period of the company
    // in the box, for the whole day of the date in the box ...
    const QDateTime day(depDataMov->GetDate(), QTime(0, 0));
    if (!Vd_PeriodoContabil(edtCdEmpresa->Text(), day))
        refuseText(msgPadrao->Msg(QStringLiteral("Lanc_ForaPeri")));

    // ... and the balance. Only a value above it is refused; both are compared in whole cents
    // so that a value typed equal to the balance is never refused by a rounding artefact.
    const double balance = Vd_Saldo(cdsLancamentosCDFILIAL->AsString(), cdsLancamentosCDCENTCUST->AsString(),
                                     cdsLancamentosDTLANCDESP->AsDateTime());
    if (core::toCents(cdsLancamentosVRLANCDESP->AsFloat()) > core::toCents(balance))
        refuseText(msgPadrao->Msg(QStringLiteral("Sald_Insu_Fil")).replace(QStringLiteral("%f"), balanceText(balance)));

    // Every check passed. The save shows its own busy indication around the server call and
    // then opens the accounting window or reloads the list, which must not come under the
    // confirmation's indication: it ends here.
    busy.stop();
    IncluiDesPesas();
    // The label under the list shows the branch's processing date, read again now that a
    // posting was stored.
    lblUltMov->setText(QLocale().toString(DataProc(FiliProc()), QLocale::ShortFormat));
    // The list read again from the server, so it shows the posting as stored.
    sbtVerificarClick(sbtVerificar);
    // The posting just stored is the one the person looks at next.
    LocalizaLancamento(m_savedNumber);
    HabilitaPagina(true);
    TfrmPadrao::sbtConfirmarClick(sender);
    pgcPadrao->setCurrentWidget(tshFolhaDados);
    // Browsing again: the boxes are read-only until the next command.
    HabilitaCampos(false);
}
