// Saving and deleting postings through SetLancDesp, and the hand-off to the accounting module.
#include "expense/tfrmlancdesp.h"

#include "expense/lancdesp_support.h"
#include "filter/cli_qvr56202.h"
#include "host/abort.h"
#include "host/busy.h"
#include "host/checkresult.h"
#include "host/data/clientdataset.h"
#include "host/loader.h"
#include "host/messages.h"
#include "host/net/netconnection.h"
#include "host/shellcontext.h"
#include "host/ui/tdbdateeditplus.h"

#include <QApplication>
#include <QCborArray>
#include <QScopeGuard>
#include "host/ui/tpagecontrol.h"

#include <QTabWidget>

namespace {
const QString kAccountingModule = QStringLiteral("ZLD10200");
}

QCborArray TfrmLancDesp::ParametrosContabeis(const QString &company, const QString &entryNumber) const
{
    // A closed result dataset (no save yet) travels as null, an open one as its packet.
    return QCborArray{company, entryNumber, cdsLancContTemp->GetData(), cdsRateio->GetData(),
                      cdsErrosTemp->GetData()};
}

void TfrmLancDesp::IncluiDesPesas()
{
    // A staging row left unposted by a failed save must not be posted by the next one: each
    // packet carries exactly the one posting being confirmed.
    if (cdslancAux->Active() && cdslancAux->GetState() != ClientDataSet::State::Browse)
        cdslancAux->Cancel();
    if (!cdslancAux->Active())
        cdslancAux->CreateDataSet();
    cdslancAux->Append();

    // From the number on to the server's answer the save shows its own busy indication; it ends
    // before the accounting window opens and before the reload, which show their own.
    ShowAviScope busy(HostMainForm(), 1);
    const QCborValue next = netLancDesp->AppServerCall(QStringLiteral("getPrxSeqLancDesp"), {});
    cdslancAuxNRSEQLANCDESP->SetAsFloat(lancdesp::payloadAsNumber(next));

    // The posting as the boxes left it, field by field; the accounting entry number is the
    // save's to give.
    for (int i = 0; i < cdslancAux->FieldCount(); ++i) {
        Field &to = cdslancAux->FieldAt(i);
        if (&to == cdslancAuxNRSEQLANCDESP)
            continue;
        if (&to == cdslancAuxNRLANCCONT) {
            to.SetAsString(QString());
            continue;
        }
        lancdesp::copyAsTyped(cdsLancamentos->FieldByName(to.FieldName()), to);
    }
    cdslancAux->Post();
    m_savedNumber = cdslancAuxNRSEQLANCDESP->Value();

    {
        // The staging dataset is closed however the save ends.
        const auto closeStaging = qScopeGuard([this] { cdslancAux->Close(); });
        const QCborValue answer =
            netLancDesp->AppServerCall(QStringLiteral("SetLancDesp"), {QVariant::fromValue(cdslancAux->GetDelta())});
        m_lastSaveResult = CheckResultServ(answer, true, 0);
        const QCborArray packets = m_lastSaveResult.toArray();
        cdsErrosTemp->SetData(packets.at(0));
        cdsLancContTemp->SetData(packets.at(1));
        cdsRateio->SetData(packets.at(2));
        busy.stop();
        if (!cdsErrosTemp->IsEmpty()) {
            LoadBPL(kAccountingModule, ParametrosContabeis(cdsLancamentosCDEMPRESA->AsString(), QString()));
            Abort();
        }
    }

    // The posting is stored now. Whatever the reload does, the screen must not keep it open
    // for a second confirmation that would store it again.
    cdsLancamentos->Cancel();
    QApplication::processEvents();
    try {
        CriaFiltroLancDesp(frmFiltroLancDesp, dtsPadrao, QStringLiteral("ESCONDE_FILTRO"), QString());
    } catch (...) {
        pgcPadrao->setCurrentWidget(tshFolhaDados);
        Habilita();
        returnToBrowsing(!cdsLancamentos->IsEmpty());
        throw;
    }
}

void TfrmLancDesp::cdsLancamentosBeforeDelete(ClientDataSet &)
{
    if (!Vd_PeriodoContabil(cdsLancamentosCDEMPRESA->AsString(), cdsLancamentosDTLANCDESP->AsDateTime()))
        MensErro(msgPadrao->Msg(QStringLiteral("Lanc_ForaPeri")), true);
}

void TfrmLancDesp::cdsLancamentosAfterDelete(ClientDataSet &)
{
    DeletaLanc();
}

void TfrmLancDesp::DeletaLanc()
{
    try {
        const QCborValue answer =
            netLancDesp->AppServerCall(QStringLiteral("SetLancDesp"), {QVariant::fromValue(cdsLancamentos->GetDelta())});
        m_lastSaveResult = CheckResultServ(answer, true, 0);
    } catch (...) {
        // The server kept the posting: the list shows it again, and the next deletion's packet
        // holds only that deletion.
        cdsLancamentos->RevertLastDeletion();
        Habilita();
        throw;
    }
    Habilita();
}

void TfrmLancDesp::sbtContabClick(QObject *)
{
    Verifica_Acesso_Sistema(depDataMov->GetDateTime());
    for (ClientDataSet *result : {cdsLancContTemp, cdsRateio, cdsErrosTemp}) {
        if (result->Active())
            result->EmptyDataSet();
    }
    LoadBPL(kAccountingModule,
            ParametrosContabeis(cdsLancamentosCDEMPRESA->AsString(), cdsLancamentosNRLANCCONT->AsString()));
}
