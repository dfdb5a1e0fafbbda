// Type and branch criteria of the filter dialog: the radio buttons, the marked lists loaded once
// per dialog, the confirmed marks shown again, and the type selection in the options.
#include "filter/tfrmfiltrolancdesp.h"

#include "filter/filtrolancdesp_support.h"
#include "host/checkresult.h"
#include "host/data/clientdataset.h"
#include "host/data/datasource.h"
#include "host/data/field.h"
#include "host/messages.h"
#include "host/net/netconnection.h"
#include "host/ui/fieldtext.h"
#include "host/ui/pesquisalista.h"
#include "host/ui/tbtnpesquisa.h"

#include <QRadioButton>

using filter_detail::expenseConnection;

// The marks a lookup left after a close without confirming would show a choice that is not the
// one in force; the list shows the confirmed selection again.
void TfrmFiltroLancDesp::restoreMarks(ClientDataSet &list, Field &mark, Field &key, const QString &selection)
{
    if (!list.Active() || list.IsEmpty())
        return;
    const QStringList codes = selection.split(u',', Qt::SkipEmptyParts);
    WriteMarks(list, mark, [&](int row) { return codes.contains(SelectionCode(list.ValueAt(row, key.Index()))); });
}

void TfrmFiltroLancDesp::rbtTodosTipoClick(QObject *sender)
{
    Q_UNUSED(sender);
    stTipo = QStringLiteral("T");
    sbtListTipo->setEnabled(rbtListaTipo->isChecked());
}

void TfrmFiltroLancDesp::rbtListaTipoClick(QObject *sender)
{
    Q_UNUSED(sender);
    stTipo.clear();
    sbtListTipo->setEnabled(rbtListaTipo->isChecked());
}

void TfrmFiltroLancDesp::rbtTodosFiliClick(QObject *sender)
{
    Q_UNUSED(sender);
    stFilial = QStringLiteral("T");
    sbtFilial->setEnabled(rbtListaFili->isChecked());
}

void TfrmFiltroLancDesp::rbtListaFiliClick(QObject *sender)
{
    Q_UNUSED(sender);
    stFilial.clear();
    sbtFilial->setEnabled(rbtListaFili->isChecked());
}

void TfrmFiltroLancDesp::sbtListTipoClick(QObject *sender)
{
    Q_UNUSED(sender);
    if (!cdsTipoDesp->Active()) {
        const QCborValue types = CheckResultServ(
            expenseConnection().AppServerCall(QStringLiteral("GetTpDesp"), {0}), true, 0);
        cdsTipoDesp->SetData(types);
    }
    const QString title = msgPadrao->Msg(QStringLiteral("TpDesp")) + QStringLiteral("|")
                          + msgPadrao->Msg(QStringLiteral("TpDesp_N_CAD"));
    PesquisaLista(dtsTipoDesp, QStringLiteral("CDTIPODESP"), title, false, stTipo);
}

void TfrmFiltroLancDesp::sbtFilialClick(QObject *sender)
{
    Q_UNUSED(sender);
    if (!cdsFilial->Active()) {
        const QCborValue branches = CheckResultServ(
            expenseConnection().AppServerCall(QStringLiteral("getFilial"), {QString()}), true, 0);
        cdsFilial->SetData(branches);
    }
    const QString title = msgPadrao->Msg(QStringLiteral("FILIAL")) + QStringLiteral("|")
                          + msgPadrao->Msg(QStringLiteral("FIL_N_CAD"));
    PesquisaLista(dtsFilial__, QStringLiteral("CDFILIAL"), title, false, stFilial);
}

void TfrmFiltroLancDesp::btfSaveOpcClick(QObject *sender)
{
    // The entry goes into the list before the base writes the list out; set afterwards it
    // would only be written by the next save, and a load in between would lose it.
    SetOption(QStringLiteral("stTipo"), stTipo);
    TfrmFiltroPadrao::btfSaveOpcClick(sender);
}

void TfrmFiltroLancDesp::btfLoadOpcClick(QObject *sender)
{
    TfrmFiltroPadrao::btfLoadOpcClick(sender);
    stTipo = Option(QStringLiteral("stTipo"));
}
