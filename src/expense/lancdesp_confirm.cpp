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
    // 1. Processing-date lock, before anything is shown or changed.
    Verifica_Acesso_Sistema(depDataMov->GetDateTime());

    // 2. From here on every way out hides the busy animation.
    ActiveShowAvi(HostMainForm(), 1);
    try {
        // 3.
        depDataMov->CheckValidDate();
        // 4. The confirm button does not take the focus: the box that has it was not left yet.
        //    Moving the focus off it stores its text and runs its exit routine, whose failure
        //    stops the confirmation here.
        nedLancamentoExit(this);
        // 5. The company saved is always that of the branch, looked up once more.
        medFilialExit(medFilial);

        // The confirmation's own refusals take the busy animation away before their message, so
        // the person does not read an error under a running animation.
        const auto refuseText = [](const QString &text) {
            DeactiveShowAvi();
            MensErro(text, true);
        };
        const auto refuse = [this, &refuseText](QWidget *box, const char *key) {
            FocusControl(box);
            refuseText(msgPadrao->Msg(QString::fromLatin1(key)));
        };
        // 6.-9.
        if (EmptyString(medTpLanc->Text()))
            refuse(medTpLanc, "TpDesp_nc");
        if (EmptyString(depDataMov->Text()))
            refuse(depDataMov, "Data_br");
        if (core::toCents(cdsLancamentosVRLANCDESP->AsFloat()) == 0)
            refuse(nedLancamento, "Vr<0");
        if (EmptyString(edtDsLancamento->Text()))
            refuse(edtDsLancamento, "dsLan_inf");
        // 10.-11. Presence only: the lookups ran when the boxes were left.
        Vd_Filial(true);
        Vd_CentCust(true);

        // 12. The period of the company in the box, for the whole day of the date in the box.
        const QDateTime day(depDataMov->GetDate(), QTime(0, 0));
        if (!Vd_PeriodoContabil(edtCdEmpresa->Text(), day))
            refuseText(msgPadrao->Msg(QStringLiteral("Lanc_ForaPeri")));

        // 13. Only a value above the balance is refused; both are compared in whole cents so
        //     that a value typed equal to the balance is never refused by a rounding artefact.
        const double balance = Vd_Saldo(cdsLancamentosCDFILIAL->AsString(), cdsLancamentosCDCENTCUST->AsString(),
                                         cdsLancamentosDTLANCDESP->AsDateTime());
        if (core::toCents(cdsLancamentosVRLANCDESP->AsFloat()) > core::toCents(balance))
            refuseText(msgPadrao->Msg(QStringLiteral("Sald_Insu_Fil")).replace(QStringLiteral("%f"), balanceText(balance)));

        // 14.
        IncluiDesPesas();
        // 15.
        lblUltMov->setText(QLocale().toString(DataProc(FiliProc()), QLocale::ShortFormat));
        // 16.-19.
        sbtVerificarClick(sbtVerificar);
        // The posting just stored is the one the person looks at next.
        LocalizaLancamento(m_savedNumber);
        HabilitaPagina(true);
        TfrmPadrao::sbtConfirmarClick(sender);
        pgcPadrao->setCurrentWidget(tshFolhaDados);
    } catch (...) {
        DeactiveShowAvi();
        throw;
    }
    // 20.-21.
    DeactiveShowAvi();
    HabilitaCampos(false);
}
