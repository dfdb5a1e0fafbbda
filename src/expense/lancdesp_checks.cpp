// Processing-date lock, accounting period and available balance. None of these holds a rule of
// its own: the host or the server decides, the screen reads the answer.
#include "expense/tfrmlancdesp.h"

#include "expense/lancdesp_support.h"
#include "host/busy.h"
#include "host/checkresult.h"
#include "host/messages.h"
#include "host/net/netconnection.h"
#include "host/routines.h"
#include "host/session.h"
#include "host/shellcontext.h"
#include "host/data/clientdataset.h"
#include "host/ui/tdbdateeditplus.h"

#include "host/ui/tpagecontrol.h"

#include <QTabWidget>

void TfrmLancDesp::Verifica_Acesso_Sistema(const QDateTime &)
{
    // The box is read directly: every caller passes its date anyway, and an empty box must pass
    // without asking the host whatever the argument holds.
    try {
        if (EmptyString(depDataMov->text()))
            return;
        const QDateTime date = depDataMov->GetDateTime();
        if (DtProcBloq(QStringLiteral("QVR_"), Operador(), date, cdsParamGeral->GetData()))
            MensErro(msgPadrao->Msg(QStringLiteral("BLOQ")), true);
    } catch (...) {
        // Only a posting being entered gets the focus back in its date; on the list, or on the
        // form page of a stored posting, the box is disabled and the focus stays where it was.
        if (pgcPadrao->currentWidget() == tshFormulario && lancdesp::canFocus(depDataMov))
            lancdesp::focusKeepingError(depDataMov);
        throw;
    }
}

bool TfrmLancDesp::Vd_PeriodoContabil(const QString &company, const QDateTime &date)
{
    const ShowAviScope busy(HostMainForm(), 1);
    const QCborValue payload = CheckResultServ(
        netLancDesp->AppServerCall(QStringLiteral("GetVdPeriodoContabil"), {company, date}), true, 0);
    return lancdesp::payloadAsBool(payload);
}

double TfrmLancDesp::Vd_Saldo(const QString &branch, const QString &costCentre, const QDateTime &date)
{
    const ShowAviScope busy(HostMainForm(), 1);
    const QCborValue payload = CheckResultServ(
        netLancDesp->AppServerCall(QStringLiteral("GetSaldoDisp"), {branch, costCentre, date}), true, 0);
    return lancdesp::payloadAsNumber(payload);
}

bool TfrmLancDesp::Alterou_Saldo() const
{
    return depDataMov->GetDateTime() != cdsLancamentosDTLANCDESP->AsDateTime();
}

QString TfrmLancDesp::BoolToStr(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}
