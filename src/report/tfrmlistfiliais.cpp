/*
 * Runs the selection screen of the cash-book report: a period, branches and cost centres, turned
 * into query parameters for the commands of the base form. The constructor builds datasets,
 * controls and connections; FormCreate fills the dates, and the first FormActivate sets the
 * selection defaults and loads both lists from the server. stFilial and stCentCust carry the
 * selections: the radio handlers set them to "T" or empty them, and the lookups fill them. Each
 * report command runs checkBeforeReport before the base command, and
 * rpddPadraoBeforeGetQueryParams copies selections and dates into the query.
 */
#include "report/tfrmlistfiliais.h"

#include "expense/cli_qvr56200.h"
#include "expense/tfrmlancdesp.h"
#include "host/checkresult.h"
#include "host/data/clientdataset.h"
#include "host/data/datasource.h"
#include "host/data/field.h"
#include "host/export/spreadsheetexport.h"
#include "host/forms/formicons.h"
#include "host/forms/treportdesignerdialog.h"
#include "host/guard.h"
#include "host/messages.h"
#include "host/net/netconnection.h"
#include "host/report/reportparams.h"
#include "host/routines.h"
#include "host/session.h"
#include "host/ui/focus.h"
#include "host/ui/pesquisalista.h"
#include "host/ui/tdateeditplus.h"
#include "host/ui/tflatbutton.h"
#include "report/cli_qvr56210.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

#include <stdexcept>

using core::FieldType;

namespace {

const QString kParamFilial = QStringLiteral("P_CDFILIAL");
const QString kParamCentCust = QStringLiteral("P_CDCENTCUST");
const QString kParamDtInicial = QStringLiteral("P_DTINICIAL");
const QString kParamDtFinal = QStringLiteral("P_DTFINAL");
// Stands for "all" both in the selections given to the query and in the arguments of the list
// calls; an empty selection, by contrast, means nothing has been picked yet.
const QString kAll = QStringLiteral("T");

// The report screen lives on the expense screen's connection; without that screen there is
// nobody to ask. Calls go by method name, as every screen of the module makes them.
QCborValue callServer(const QString &method, const QVariantList &args = {})
{
    if (!frmLancDesp || !frmLancDesp->netLancDesp)
        throw std::runtime_error("A tela de Lançamento de Despesas não está aberta.");
    return CheckResultServ(frmLancDesp->netLancDesp->AppServerCall(method, args), true, 0);
}

// A whole number of days from a general parameter; a field without a value counts as none.
qint64 wholeDays(const Field *field)
{
    // The cast drops any fraction towards zero, so 2.9 counts as 2 days.
    return (field && !field->IsNull()) ? qint64(field->AsFloat()) : 0;
}

QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QRadioButton *makeRadio(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QRadioButton(text, parent);
    button->setObjectName(name);
    return button;
}

TFlatButton *makeLookupButton(const QString &name, QWidget *parent)
{
    auto *button =
        new TFlatButton(name, QStringLiteral("Pesquisar"), StandardCommandIcon(CommandIcon::Search, parent), parent);
    button->setIconSize(QSize(16, 16));
    button->setEnabled(false);
    return button;
}

} // namespace

TfrmListFiliais::TfrmListFiliais(QWidget *parent) : TfrmDadosGerRel(parent)
{
    setObjectName(QStringLiteral("frmListFiliais"));
    setWindowTitle(QStringLiteral("Livro Caixa"));
    SetHelpPage(QStringLiteral("livro-caixa.html"));
    lblCodTela->setText(QStringLiteral("QVR56210"));
    lblCodRel->setText(QStringLiteral("QVR562"));
    msgPadrao->SetLines(MensagensPadrao());
    createDataSets();
    createControls();
    wireEvents();
}

TfrmListFiliais::~TfrmListFiliais() = default;

// ---------------------------------------------------------------------------------------------
// Construction

void TfrmListFiliais::createDataSets()
{
    // Holds the day counts FormCreate turns into the default period. As a child of the screen it
    // is deleted with it, like the other datasets here.
    cdsGeral_qvr = new ClientDataSet(this);
    cdsGeral_qvr->setObjectName(QStringLiteral("cdsGeral_qvr"));
    cdsGeral_qvrQTDIAANTLANC = &cdsGeral_qvr->AddField(QStringLiteral("QTDIAANTLANC"), FieldType::Float);
    cdsGeral_qvrQTDIAAPOLANC = &cdsGeral_qvr->AddField(QStringLiteral("QTDIAAPOLANC"), FieldType::Float);

    cdsFilial = new ClientDataSet(this);
    cdsFilial->setObjectName(QStringLiteral("cdsFilial"));
    cdsFilialIDMARCADO = &cdsFilial->AddField(QStringLiteral("IDMARCADO"), FieldType::String, 1, QString());
    cdsFilialIDMARCADO->SetDisplayWidth(1);
    cdsFilialCDFILIAL = &cdsFilial->AddField(QStringLiteral("CDFILIAL"), FieldType::String, 4,
                                             QStringLiteral("Código"));
    cdsFilialNMFILIAL = &cdsFilial->AddField(QStringLiteral("NMFILIAL"), FieldType::String, 30,
                                             QStringLiteral("Nome"));
    dtsFilial__ = new DataSource(cdsFilial, this);
    dtsFilial__->setObjectName(QStringLiteral("dtsFilial__"));

    cdsCentCustFilial = new ClientDataSet(this);
    cdsCentCustFilial->setObjectName(QStringLiteral("cdsCentCustFilial"));
    cdsCentCustFilialIDMARCADO =
        &cdsCentCustFilial->AddField(QStringLiteral("IDMARCADO"), FieldType::String, 1, /*fixed*/ true);
    cdsCentCustFilialIDMARCADO->SetDisplayWidth(1);
    cdsCentCustFilialCDCENTCUST = &cdsCentCustFilial->AddField(QStringLiteral("CDCENTCUST"), FieldType::String,
                                                               4, QStringLiteral("Código"));
    cdsCentCustFilialNMCENTCUST = &cdsCentCustFilial->AddField(QStringLiteral("NMCENTCUST"), FieldType::String,
                                                               40, QStringLiteral("Nome"));
    dtsCentCustFil = new DataSource(cdsCentCustFilial, this);
    dtsCentCustFil->setObjectName(QStringLiteral("dtsCentCustFil"));
}

void TfrmListFiliais::createControls()
{
    const QStringList weekdays = {QStringLiteral("Domingo"), QStringLiteral("Segunda"),
                                  QStringLiteral("Terça"),   QStringLiteral("Quarta"),
                                  QStringLiteral("Quinta"),  QStringLiteral("Sexta"),
                                  QStringLiteral("Sábado")};

    grbVenc = new QGroupBox(QStringLiteral("Data"), grbDadosRel);
    grbVenc->setObjectName(QStringLiteral("grbVenc"));
    {
        auto *row = new QHBoxLayout(grbVenc);
        lblDataDe = makeLabel(QStringLiteral("lblDataDe"), QStringLiteral("de"), grbVenc);
        depDataIni = new TDateEditPlus(grbVenc);
        depDataIni->setObjectName(QStringLiteral("depDataIni"));
        lblDataAte = makeLabel(QStringLiteral("lblDataAte"), QStringLiteral("até"), grbVenc);
        depDataFin = new TDateEditPlus(grbVenc);
        depDataFin->setObjectName(QStringLiteral("depDataFin"));
        for (TDateEditPlus *box : {depDataIni, depDataFin}) {
            box->SetSaveTime(false);
            box->SetWeekdayNames(weekdays);
        }
        lblDataDe->setBuddy(depDataIni);
        lblDataAte->setBuddy(depDataFin);
        row->addWidget(lblDataDe);
        row->addWidget(depDataIni);
        row->addSpacing(12);
        row->addWidget(lblDataAte);
        row->addWidget(depDataFin);
        row->addStretch();
    }

    auto makeSelection = [this](const QString &groupName, const QString &caption, QGroupBox *&group,
                                const QString &allName, QRadioButton *&all, const QString &listName,
                                QRadioButton *&list, const QString &buttonName, TFlatButton *&button) {
        group = new QGroupBox(caption, grbDadosRel);
        group->setObjectName(groupName);
        auto *row = new QHBoxLayout(group);
        all = makeRadio(allName, QStringLiteral("Todos"), group);
        all->setChecked(true);
        list = makeRadio(listName, QStringLiteral("Lista"), group);
        button = makeLookupButton(buttonName, group);
        row->addWidget(all);
        row->addSpacing(12);
        row->addWidget(list);
        row->addWidget(button);
        row->addStretch();
    };
    makeSelection(QStringLiteral("grbFilial"), QStringLiteral("Filial"), grbFilial, QStringLiteral("rbtTodosFili"),
                  rbtTodosFili, QStringLiteral("rbtListaFili"), rbtListaFili, QStringLiteral("sbtFilial"), sbtFilial);
    makeSelection(QStringLiteral("grbCentCusto"), QStringLiteral("Centro de Custo"), grbCentCusto,
                  QStringLiteral("rbtTodosCentCust"), rbtTodosCentCust, QStringLiteral("rbtListaCentCust"),
                  rbtListaCentCust, QStringLiteral("sbtCentCust"), sbtCentCust);

    // The three groups go under the layout list, in tab order.
    auto *box = qobject_cast<QBoxLayout *>(grbDadosRel->layout());
    if (!box)
        box = new QVBoxLayout(grbDadosRel);
    for (QGroupBox *group : {grbVenc, grbFilial, grbCentCusto})
        box->addWidget(group);
    box->addStretch();

    // Each call places its second widget after its first, so the pairs form one chain and must
    // stay in this order. The lookup buttons are left out because a TFlatButton takes no focus.
    setTabOrder(depDataIni, depDataFin);
    setTabOrder(depDataFin, rbtTodosFili);
    setTabOrder(rbtTodosFili, rbtListaFili);
    setTabOrder(rbtListaFili, rbtTodosCentCust);
    setTabOrder(rbtTodosCentCust, rbtListaCentCust);
}

void TfrmListFiliais::wireEvents()
{
    // A radio button's handler runs when it becomes checked, by the person or by code.
    auto onChecked = [this](QRadioButton *button, void (TfrmListFiliais::*handler)(QObject *)) {
        ConnectGuarded(button, &QRadioButton::toggled, this, [this, button, handler](bool checked) {
            if (checked)
                (this->*handler)(button);
        });
    };
    onChecked(rbtTodosFili, &TfrmListFiliais::rbtTodosFiliClick);
    onChecked(rbtListaFili, &TfrmListFiliais::rbtListaFiliClick);
    onChecked(rbtTodosCentCust, &TfrmListFiliais::rbtTodosCentCustClick);
    onChecked(rbtListaCentCust, &TfrmListFiliais::rbtListaCentCustClick);

    ConnectGuarded(sbtFilial, &QAbstractButton::clicked, this, [this] { sbtFilialClick(sbtFilial); });
    ConnectGuarded(sbtCentCust, &QAbstractButton::clicked, this, [this] { sbtCentCustClick(sbtCentCust); });

    // The cancel flag is passed on but rpddPadraoBeforeGetQueryParams leaves it alone, so this
    // screen does not cancel a query through it; bad input is stopped earlier, by
    // checkBeforeReport.
    rpddPadrao->BeforeGetQueryParams = [this](ReportParams &params, bool &cancel) {
        rpddPadraoBeforeGetQueryParams(params, cancel);
    };
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void TfrmListFiliais::FormCreate(QObject *sender)
{
    TfrmDadosGerRel::FormCreate(sender);
    // The cash book itself comes first in the layout list, whatever other layouts the report
    // code has.
    if (const int own = cbbReportNames->findText(windowTitle()); own >= 0)
        cbbReportNames->setCurrentIndex(own);

    // Has to precede the dates, which read both day counts from this dataset. If the call throws,
    // the date boxes keep what they had.
    cdsGeral_qvr->SetData(callServer(QStringLiteral("getGeral_qvr")));

    const QDate processing = DataProc(FiliProc());
    // With a processing date of 15 March and counts of 10 and 5, the period runs from 5 to 20
    // March. A missing count adds nothing, so two missing counts give the processing date in both
    // boxes.
    depDataIni->SetDate(processing.addDays(-wholeDays(cdsGeral_qvrQTDIAANTLANC)));
    depDataFin->SetDate(processing.addDays(wholeDays(cdsGeral_qvrQTDIAAPOLANC)));
}

void TfrmListFiliais::FormActivate(QObject *sender)
{
    TfrmDadosGerRel::FormActivate(sender);

    // The screen is activated again whenever a window of its own closes (the marked lists, a
    // message, the preview): its defaults and its lists belong to the first activation only, or
    // the branches and cost centres just marked would never reach the report, and a list that
    // failed would be asked for again, and fail again, each time its message closed. A list that
    // could not be loaded is asked for again by its lookup.
    if (m_activated)
        return;
    // Set before the server calls, so that an exception from one of them does not make the next
    // activation repeat the defaults.
    m_activated = true;
    const QString branchArgument = ModuFili() ? FiliProc() : kAll;
    if (ModuFili()) {
        SetChildEnabled(grbFilial, false);
    } else {
        SetChildEnabled(grbFilial, true);
        sbtFilial->setEnabled(false);
    }
    stFilial = branchArgument;
    stCentCust = kAll;

    // The branch list goes first; if it fails, the exception skips the cost centres, and
    // sbtCentCustClick asks for them when needed.
    if (!cdsFilial->Active())
        cdsFilial->SetData(callServer(QStringLiteral("getFilial"), {branchArgument}));
    if (!cdsCentCustFilial->Active())
        cdsCentCustFilial->SetData(callServer(QStringLiteral("getCentCustFilial"), {branchArgument, kAll}));
}

void TfrmListFiliais::FormClose(QObject *sender, CloseAction &action)
{
    // Lets the next CriaListFiliais build a new screen instead of reusing the one being closed.
    boIdCriado = false;
    TfrmDadosGerRel::FormClose(sender, action);
}

// ---------------------------------------------------------------------------------------------
// Selections

void TfrmListFiliais::rbtTodosFiliClick(QObject *)
{
    stFilial = kAll;
    sbtFilial->setEnabled(rbtListaFili->isChecked());
}

void TfrmListFiliais::rbtListaFiliClick(QObject *)
{
    // Any earlier choice is dropped, so checkBeforeReport refuses the report until the lookup has
    // filled stFilial again.
    stFilial = QString();
    sbtFilial->setEnabled(rbtListaFili->isChecked());
}

void TfrmListFiliais::rbtTodosCentCustClick(QObject *)
{
    stCentCust = kAll;
    sbtCentCust->setEnabled(rbtListaCentCust->isChecked());
}

void TfrmListFiliais::rbtListaCentCustClick(QObject *)
{
    stCentCust = QString();
    sbtCentCust->setEnabled(rbtListaCentCust->isChecked());
}

void TfrmListFiliais::sbtFilialClick(QObject *)
{
    // Covers a first load that failed and also one that brought no rows; sbtCentCustClick repeats
    // only the failed load.
    if (!cdsFilial->Active() || cdsFilial->IsEmpty())
        cdsFilial->SetData(callServer(QStringLiteral("getFilial"), {QString()}));
    const QString title = msgPadrao->Msg(QStringLiteral("FILIAL")) + QLatin1Char('|') +
                          msgPadrao->Msg(QStringLiteral("FIL_N_CAD"));
    // The choice comes back in stFilial, which is what the check and the query read.
    PesquisaLista(dtsFilial__, QStringLiteral("CDFILIAL"), title, false, stFilial);
}

void TfrmListFiliais::sbtCentCustClick(QObject *)
{
    if (!cdsCentCustFilial->Active())
        cdsCentCustFilial->SetData(callServer(QStringLiteral("getCentCustFilial"), {stFilial, kAll}));
    const QString title = msgPadrao->Msg(QStringLiteral("centCust")) + QLatin1Char('|') +
                          msgPadrao->Msg(QStringLiteral("CentCusto_n_cad"));
    PesquisaLista(dtsCentCustFil, QStringLiteral("CDCENTCUST"), title, false, stCentCust);
}

// ---------------------------------------------------------------------------------------------
// Report commands

void TfrmListFiliais::checkBeforeReport()
{
    // Reports one problem at a time: branches, cost centres, then the period. There is no return
    // value, so a refusal depends on MensErro leaving by an exception; if it returned, the base
    // command would run regardless. Focus moves first, so the group concerned is ready when the
    // message closes.
    if (EmptyString(stFilial)) {
        FocusControl(grbFilial);
        MensErro(msgPadrao->Msg(QStringLiteral("Filial_Inv")), true);
    }
    if (EmptyString(stCentCust)) {
        FocusControl(grbCentCusto);
        MensErro(msgPadrao->Msg(QStringLiteral("centCust_Inf")), true);
    }
    Vd_Data();
}

void TfrmListFiliais::sbtPrintClick(QObject *sender)
{
    // The check comes first because the base command goes on to the report; an exception here
    // keeps it from starting. The four commands below follow the same pattern.
    checkBeforeReport();
    TfrmDadosGerRel::sbtPrintClick(sender);
}

void TfrmListFiliais::sbtPreviewClick(QObject *sender)
{
    checkBeforeReport();
    TfrmDadosGerRel::sbtPreviewClick(sender);
}

void TfrmListFiliais::sbtReportEditClick(QObject *sender)
{
    checkBeforeReport();
    TfrmDadosGerRel::sbtReportEditClick(sender);
}

void TfrmListFiliais::sbtSalvarComoClick(QObject *sender)
{
    checkBeforeReport();
    TfrmDadosGerRel::sbtSalvarComoClick(sender);
}

void TfrmListFiliais::sbtExportarClick(QObject *sender)
{
    checkBeforeReport();
    TfrmDadosGerRel::sbtExportarClick(sender);
}

QString TfrmListFiliais::ExportFileName(const QString &layoutTitle) const
{
    // Takes the dates unchecked; sbtExportarClick has already run Vd_Data before the base command
    // starts.
    return spreadsheet::periodFileName(spreadsheet::fileNameOf(layoutTitle), depDataIni->GetDate(), depDataFin->GetDate());
}

void TfrmListFiliais::Vd_Data()
{
    // A box whose text is not a whole date (a day left half typed) gives the query no date
    // either, so it counts as not informed.
    const auto informed = [](TDateEditPlus *box) {
        if (EmptyString(box->Text()))
            return false;
        box->CheckValidDate();
        return box->IsDateValid();
    };
    const bool initial = informed(depDataIni);
    const bool final = informed(depDataFin);
    if (!initial) {
        FocusControl(depDataIni);
        MensErro(msgPadrao->Msg(QStringLiteral("DataIni_dev_inf")), true);
    }
    if (!final) {
        FocusControl(depDataFin);
        MensErro(msgPadrao->Msg(QStringLiteral("DataFin_dev_inf")), true);
    }
    // Compared last, since both dates must be valid. Equal dates pass: 10 to 10 March is a one-day
    // period, while 10 to 9 March is refused.
    if (depDataFin->GetDate() < depDataIni->GetDate()) {
        FocusControl(depDataFin);
        MensErro(msgPadrao->Msg(QStringLiteral("DataFin_maior")), true);
    }
}

void TfrmListFiliais::rpddPadraoBeforeGetQueryParams(ReportParams &params, bool &)
{
    // A layout without either selection is accepted, so the parameter is looked up only when it
    // exists. stFilial holds "T", the branch code from FiliProc() or what the lookup returned.
    if (params.Has(kParamFilial))
        params.ParamByName(kParamFilial).SetAsString(stFilial);
    if (params.Has(kParamCentCust))
        params.ParamByName(kParamCentCust).SetAsString(stCentCust);
    // Both dates are the query's business: a layout without them stops here.
    params.ParamByName(kParamDtInicial).SetAsDateTime(depDataIni->GetDateTime());
    params.ParamByName(kParamDtFinal).SetAsDateTime(depDataFin->GetDateTime());
}
