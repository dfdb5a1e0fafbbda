/*
 * Builds the criteria dialog of the expense list, checks what was entered and runs the list query.
 * The stored criteria in Filtro go into the controls on activation; confirming checks the
 * controls, copies them back into Filtro and calls "GetLancamentos". The answer is loaded into the
 * expense screen's own cdsLancamentos, over that screen's connection, so the dialog needs that
 * screen to be open. Besides the controls, stTipo and stFilial hold the current type and branch
 * selections; the radio handlers reset them, so code that checks a radio button has to set the
 * strings afterwards.
 */
#include "filter/tfrmfiltrolancdesp.h"

#include "filter/filtrolancdesp_support.h"

#include "expense/cli_qvr56200.h"
#include "expense/tfrmlancdesp.h"
#include "host/checkresult.h"
#include "host/data/clientdataset.h"
#include "host/data/datasource.h"
#include "host/data/field.h"
#include "host/data/packetloader.h"
#include "host/messages.h"
#include "host/net/netconnection.h"
#include "host/routines.h"
#include "host/session.h"
#include "host/ui/focus.h"
#include "host/ui/tbtnpesquisa.h"
#include "host/ui/tdateeditplus.h"
#include "host/ui/tflatbutton.h"
#include "host/ui/tnumberedit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <stdexcept>

using core::FieldType;

namespace {

// A whole number of days from a parameter field; an empty field counts as no days.
qint64 wholeDays(const Field *field)
{
    // The cast drops any fraction, so 2.9 counts as 2 days. A null pointer gives 0, just like an
    // empty field.
    return (field && !field->IsNull()) ? qint64(field->AsFloat()) : 0;
}

// The margins are taken in extended precision and kept as doubles, so that a bound typed as
// 0,10 still admits a posting stored as 0,10.
double minusMargin(double value)
{
    // A lower bound of 0.10 becomes 0.099. The margin is a tenth of a cent, finer than the two
    // decimals of the value boxes, so an amount of 0.09 still falls outside.
    return double(static_cast<long double>(value) - 0.001L);
}

// Mirror of minusMargin for the upper bound: 0.10 becomes 0.101, which still leaves out 0.11.
double plusMargin(double value)
{
    return double(static_cast<long double>(value) + 0.001L);
}

// "Lista" checked as given and "Todos" as its opposite; the handler of the one that becomes
// checked runs.
void checkRadio(QRadioButton *list, QRadioButton *all, bool listChecked)
{
    (listChecked ? list : all)->setChecked(true);
}

// Gives midnight at the start of the day. An invalid date becomes a null QDateTime, not a time of
// day without a date.
QDateTime dayStart(const QDate &date)
{
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

} // namespace

// Looks the connection up through the expense screen on each call. Callers here use the reference
// at once and do not keep it, because the screen it is reached through can close.
TNetConnection &filter_detail::expenseConnection()
{
    if (!frmLancDesp || !frmLancDesp->netLancDesp)
        throw std::runtime_error("A tela de Lançamento de Despesas não está aberta.");
    return *frmLancDesp->netLancDesp;
}

// The order of the last three calls matters: createControls hands the data sources to the lookup
// buttons, and wireEvents needs the finished controls. Nothing is asked of the server here; the
// default period is fetched in FormCreate.
TfrmFiltroLancDesp::TfrmFiltroLancDesp(QWidget *parent) : TfrmFiltroPadrao(parent)
{
    setObjectName(QStringLiteral("frmFiltroLancDesp"));
    setWindowTitle(QStringLiteral("Filtro de Lançamento de Despesas"));
    SetHelpPage(QStringLiteral("filtro.html"));
    lblCodTela->setText(QStringLiteral("QVR56202"));
    // The checks below look their texts up by key in these lines, for example "Filial_n_inf" or
    // "DataFin_maior", so a key renamed here has to be renamed there too.
    msgPadrao->SetLines(MensagensPadrao());
    createDataSets();
    createControls();
    wireEvents();
}

// Nothing is released by hand: the datasets, data sources and controls are created with the
// dialog, or a widget inside it, as parent and go with it.
TfrmFiltroLancDesp::~TfrmFiltroLancDesp() = default;

// ---------------------------------------------------------------------------------------------
// Construction

void TfrmFiltroLancDesp::createDataSets()
{
    // Filled once, by FormCreate. Its two fields are the number of days the default period reaches
    // before and after the processing date.
    cdsGeral_qvr = new ClientDataSet(this);
    cdsGeral_qvr->setObjectName(QStringLiteral("cdsGeral_qvr"));
    cdsGeral_qvrQTDIAANTLANC = &cdsGeral_qvr->AddField(QStringLiteral("QTDIAANTLANC"), FieldType::Float);
    cdsGeral_qvrQTDIAAPOLANC = &cdsGeral_qvr->AddField(QStringLiteral("QTDIAAPOLANC"), FieldType::Float);

    // List of expense types for the "Lista" choice. IDMARCADO carries the mark of a row and
    // CDTIPODESP its code; restoreMarks receives both fields together with stTipo to bring a
    // confirmed selection back.
    cdsTipoDesp = new ClientDataSet(this);
    cdsTipoDesp->setObjectName(QStringLiteral("cdsTipoDesp"));
    cdsTipoDespIDMARCADO = &cdsTipoDesp->AddField(QStringLiteral("IDMARCADO"), FieldType::String, 1, QString());
    cdsTipoDespIDMARCADO->SetDisplayWidth(1);
    cdsTipoDespCDTIPODESP = &cdsTipoDesp->AddField(QStringLiteral("CDTIPODESP"), FieldType::Float, 0,
                                                   QStringLiteral("Código"));
    cdsTipoDespNMDESPESA = &cdsTipoDesp->AddField(QStringLiteral("NMDESPESA"), FieldType::String, 200,
                                                  QStringLiteral("Nome"));
    cdsTipoDespNMDESPESA->SetDisplayWidth(200);
    cdsTipoDespCDHISTPADR = &cdsTipoDesp->AddField(QStringLiteral("CDHISTPADR"), FieldType::String, 4,
                                                   QStringLiteral("Histórico"), false);
    cdsTipoDespCDCONTCTBL = &cdsTipoDesp->AddField(QStringLiteral("CDCONTCTBL"), FieldType::String, 20,
                                                   QString(), false);
    cdsTipoDespNMCONTCTBL = &cdsTipoDesp->AddField(QStringLiteral("NMCONTCTBL"), FieldType::String, 60,
                                                   QString(), false);
    cdsTipoDespDSHISTPADR = &cdsTipoDesp->AddField(QStringLiteral("DSHISTPADR"), FieldType::String, 60,
                                                   QString(), false);
    cdsTipoDespIDCTBLDESP = &cdsTipoDesp->AddField(QStringLiteral("IDCTBLDESP"), FieldType::String, 1,
                                                   QString(), false);
    dtsTipoDesp = new DataSource(cdsTipoDesp, this);
    dtsTipoDesp->setObjectName(QStringLiteral("dtsTipoDesp"));

    // Branch list, with the same mark and code pair as the type list; here the codes are text, and
    // stFilial is the string that goes with them.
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
}

// Stacks the four criterion groups in one column inside panFiltro, which comes from the base
// dialog and must already have a layout, since the area is added to it without a check.
void TfrmFiltroLancDesp::createControls()
{
    // The names start with Sunday, unlike Qt's own day numbering, where Monday is 1.
    const QStringList weekdays = {QStringLiteral("Domingo"), QStringLiteral("Segunda"),
                                  QStringLiteral("Terça"),   QStringLiteral("Quarta"),
                                  QStringLiteral("Quinta"),  QStringLiteral("Sexta"),
                                  QStringLiteral("Sábado")};
    QWidget *area = new QWidget(panFiltro);
    area->setObjectName(QStringLiteral("panCriterios"));
    panFiltro->layout()->addWidget(area);
    auto *grid = new QGridLayout(area);

    auto makeLabel = [](const QString &name, const QString &text, QWidget *parent) {
        auto *label = new QLabel(text, parent);
        label->setObjectName(name);
        return label;
    };

    // Date range.
    grbVenc = new QGroupBox(QStringLiteral("Data"), area);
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
        row->addWidget(lblDataDe);
        row->addWidget(depDataIni);
        row->addWidget(lblDataAte);
        row->addWidget(depDataFin);
    }

    // Value range.
    grbValor = new QGroupBox(QStringLiteral("Valor"), area);
    grbValor->setObjectName(QStringLiteral("grbValor"));
    {
        auto *row = new QHBoxLayout(grbValor);
        lblValorDe = makeLabel(QStringLiteral("lblValorDe"), QStringLiteral("de"), grbValor);
        nedValorIni = new TNumberEdit(grbValor);
        nedValorIni->setObjectName(QStringLiteral("nedValorIni"));
        lblValorAte = makeLabel(QStringLiteral("lblValorAte"), QStringLiteral("até"), grbValor);
        nedValorFin = new TNumberEdit(grbValor);
        nedValorFin->setObjectName(QStringLiteral("nedValorFin"));
        for (TNumberEdit *box : {nedValorIni, nedValorFin}) {
            box->SetDecimalPlaces(2);
            box->SetThousandSeparators(true);
            // Zero in both boxes is the "no value range" state: sbtConfirmaClick turns it into
            // "T".
            box->SetNumber(0);
        }
        row->addWidget(lblValorDe);
        row->addWidget(nedValorIni);
        row->addWidget(lblValorAte);
        row->addWidget(nedValorFin);
    }

    // A criterion group: "Todos", "Lista" and the lookup button of the list.
    auto makeCriterion = [&](const QString &groupName, const QString &caption, QGroupBox *&group,
                             const QString &allName, QRadioButton *&all, const QString &listName,
                             QRadioButton *&list, const QString &buttonName, TBtnPesquisa *&button) {
        // The group, button and radio parameters are references to the dialog's member pointers,
        // so each call to this lambda fills in the members of one criterion.
        group = new QGroupBox(caption, area);
        group->setObjectName(groupName);
        auto *row = new QHBoxLayout(group);
        all = new QRadioButton(QStringLiteral("Todos"), group);
        all->setObjectName(allName);
        // Checked before wireEvents connects anything, so this starting state runs no handler.
        all->setChecked(true);
        // Both radio buttons have the group box as parent, which makes Qt treat them as exclusive
        // within that box. The type and branch choices therefore do not disturb each other.
        list = new QRadioButton(QStringLiteral("Lista"), group);
        list->setObjectName(listName);
        button = new TBtnPesquisa(group);
        button->setObjectName(buttonName);
        button->setToolTip(QStringLiteral("Pesquisar"));
        button->setEnabled(false);
        button->SetAssociate(list);
        button->SetTitle(QStringLiteral("Conta Corrente"));
        row->addWidget(all);
        row->addWidget(list);
        row->addWidget(button);
        row->addStretch();
    };
    makeCriterion(QStringLiteral("grbTipo"), QStringLiteral("Tipo de Despesa"), grbTipo,
                  QStringLiteral("rbtTodosTipo"), rbtTodosTipo, QStringLiteral("rbtListaTipo"),
                  rbtListaTipo, QStringLiteral("sbtListTipo"), sbtListTipo);
    // As designed the type button points at the expense screen's type list; the marked list
    // it opens is this dialog's own (sbtListTipoClick), so nothing reads this setting.
    sbtListTipo->SetDataSource(frmLancDesp ? frmLancDesp->dtsTipoDesp : dtsTipoDesp);
    sbtListTipo->SetEmptyError(QStringLiteral("Não há Tipo de Despesa Cadastrado."));
    makeCriterion(QStringLiteral("grbFilial"), QStringLiteral("Filial"), grbFilial,
                  QStringLiteral("rbtTodosFili"), rbtTodosFili, QStringLiteral("rbtListaFili"),
                  rbtListaFili, QStringLiteral("sbtFilial"), sbtFilial);
    sbtFilial->SetDataSource(dtsFilial__);
    sbtFilial->SetEmptyError(QStringLiteral("Não há filial cadastrada."));

    grid->addWidget(grbVenc, 0, 0);
    grid->addWidget(grbValor, 1, 0);
    grid->addWidget(grbTipo, 2, 0);
    grid->addWidget(grbFilial, 3, 0);

    // Each pair starts with the widget that ended the pair before, which is how Qt builds one
    // continuous chain. A control inserted in the middle needs both neighbouring pairs changed.
    setTabOrder(depDataIni, depDataFin);
    setTabOrder(depDataFin, nedValorIni);
    setTabOrder(nedValorIni, nedValorFin);
    setTabOrder(nedValorFin, rbtTodosTipo);
    setTabOrder(rbtTodosTipo, rbtListaTipo);
    setTabOrder(rbtListaTipo, rbtTodosFili);
    setTabOrder(rbtTodosFili, rbtListaFili);

    // The options of this dialog are kept by code only.
    btfSaveOpc->setVisible(false);
    btfLoadOpc->setVisible(false);
    panBotao->setVisible(false);
}

void TfrmFiltroLancDesp::wireEvents()
{
    depDataIni->OnExit = [this] { depDataIniExit(depDataIni); };
    depDataFin->OnExit = [this] { depDataFinExit(depDataFin); };
    nedValorIni->OnKeyPress = [this](QChar &key) { nedValorIniKeyPress(nedValorIni, key); };
    nedValorFin->OnKeyPress = [this](QChar &key) { nedValorFinKeyPress(nedValorFin, key); };

    // A radio button's click handler runs when it becomes checked, by the person or by code
    // (the restore of the stored criteria relies on that), never when it is unchecked.
    auto onChecked = [this](QRadioButton *button, void (TfrmFiltroLancDesp::*handler)(QObject *)) {
        // toggled reports changes only: checking a button that is already checked emits nothing
        // and runs no handler. Switching a pair emits it for both buttons, and the test on checked
        // lets just the newly chosen one through.
        connect(button, &QRadioButton::toggled, this, [this, button, handler](bool checked) {
            if (checked)
                (this->*handler)(button);
        });
    };
    onChecked(rbtTodosTipo, &TfrmFiltroLancDesp::rbtTodosTipoClick);
    onChecked(rbtListaTipo, &TfrmFiltroLancDesp::rbtListaTipoClick);
    onChecked(rbtTodosFili, &TfrmFiltroLancDesp::rbtTodosFiliClick);
    onChecked(rbtListaFili, &TfrmFiltroLancDesp::rbtListaFiliClick);

    // The lookup buttons open marked lists of this dialog instead of their own lookup.
    sbtListTipo->OnClick = [this] { sbtListTipoClick(sbtListTipo); };
    sbtFilial->OnClick = [this] { sbtFilialClick(sbtFilial); };
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void TfrmFiltroLancDesp::FormCreate(QObject *sender)
{
    TfrmFiltroPadrao::FormCreate(sender);
    stTipo.clear();
    stFilial.clear();

    // Needs the expense screen: without it expenseConnection throws, and the default period is not
    // set.
    const QCborValue parameters = CheckResultServ(
        filter_detail::expenseConnection().AppServerCall(QStringLiteral("getGeral_qvr"), {}), true, 0);
    cdsGeral_qvr->SetData(parameters);

    const QDate processing = DataProc(FiliProc());
    // With the processing date on the 10th, 5 days before and 3 days after, the period runs from
    // the 5th to the 13th. Only Filtro is set here; the boxes receive the dates when
    // Filtro_Dados(false) runs on activation.
    Filtro.DtIni = dayStart(processing.addDays(-wholeDays(cdsGeral_qvrQTDIAANTLANC)));
    Filtro.DtFin = dayStart(processing.addDays(wholeDays(cdsGeral_qvrQTDIAAPOLANC)));
}

void TfrmFiltroLancDesp::FormActivate(QObject *sender)
{
    Q_UNUSED(sender);
    repaint();
    // The dialog is activated again each time a window opened from it closes (a marked list,
    // the calendar, a message): what the person is choosing must survive that. The confirmed
    // criteria come back on the first activation of each showing, and on every silent run.
    if (isVisible() && !m_restorePending)
        return;
    m_restorePending = false;
    // A session bound to one branch cannot choose: the group is switched off and its own branch
    // code goes straight into stFilial. Filtro_Dados leaves the branch part alone in that case, so
    // the code set here is the one the query sends.
    if (ModuFili()) {
        SetChildEnabled(grbFilial, false);
        stFilial = FiliProc();
    } else {
        // The button comes after the group: it has to be off while "Lista" is unchecked, whatever
        // the call for the whole group did to it.
        SetChildEnabled(grbFilial, true);
        if (!rbtListaFili->isChecked())
            sbtFilial->setEnabled(false);
    }
    Filtro_Dados(false);
}

void TfrmFiltroLancDesp::showEvent(QShowEvent *event)
{
    // Set before the base class handles the event, so that an activation following the show
    // already finds it and restores the confirmed criteria.
    m_restorePending = true;
    TfrmFiltroPadrao::showEvent(event);
}

void TfrmFiltroLancDesp::FormClose(QObject *sender, CloseAction &action)
{
    // The base call comes first because the action is assigned after it; in the other order the
    // base class could replace the choice to hide.
    TfrmFiltroPadrao::FormClose(sender, action);
    // Kept for the next call: the expense screen frees the dialog when it closes.
    action = CloseAction::Hide;
}

// ---------------------------------------------------------------------------------------------
// Stored criteria

void TfrmFiltroLancDesp::Filtro_Dados(bool save)
{
    // Saving is called from the confirmation once the checks have passed, so Filtro does not take
    // over refused entries; until the first confirmation it holds the defaults from FormCreate.
    if (save) {
        Filtro.DtIni = depDataIni->GetDateTime();
        Filtro.DtFin = depDataFin->GetDateTime();
        Filtro.VrIni = nedValorIni->GetNumber();
        Filtro.VrFin = nedValorFin->GetNumber();
        Filtro.Tipo.Lista = rbtListaTipo->isChecked();
        Filtro.Tipo.Selecao = stTipo;
        Filtro.Filial.Lista = rbtListaFili->isChecked();
        Filtro.Filial.Selecao = stFilial;
        rbtTodosTipo->setChecked(!rbtListaTipo->isChecked());
        repaint();
        return;
    }

    depDataIni->SetDate(Filtro.DtIni);
    depDataFin->SetDate(Filtro.DtFin);
    nedValorIni->SetNumber(Filtro.VrIni);
    nedValorFin->SetNumber(Filtro.VrFin);
    // The radio handlers reset the selection strings; the confirmed strings go back after them.
    // (A checked radio button of a group is unchecked by checking its partner: Qt ignores
    // unchecking it directly.)
    checkRadio(rbtListaTipo, rbtTodosTipo, Filtro.Tipo.Lista);
    // If the right button was already checked, no handler ran and this assignment alone replaces
    // an unconfirmed selection with the confirmed one.
    stTipo = Filtro.Tipo.Selecao;
    if (Filtro.Tipo.Lista)
        restoreMarks(*cdsTipoDesp, *cdsTipoDespIDMARCADO, *cdsTipoDespCDTIPODESP, stTipo);
    // A branch-bound session always queries its own branch (set by the activation).
    if (!ModuFili()) {
        // Same order as for the type: radio button, then string, then marks, since restoreMarks
        // works from the string.
        checkRadio(rbtListaFili, rbtTodosFili, Filtro.Filial.Lista);
        stFilial = Filtro.Filial.Selecao;
        if (Filtro.Filial.Lista)
            restoreMarks(*cdsFilial, *cdsFilialIDMARCADO, *cdsFilialCDFILIAL, stFilial);
    }
    repaint();
}

// ---------------------------------------------------------------------------------------------
// Confirmation and the list query

void TfrmFiltroLancDesp::sbtConfirmaClick(QObject *sender)
{
    Q_UNUSED(sender);
    // The date boxes' own check completes a date but refuses nothing; a box holding no usable
    // date is refused here with the same message as on leaving it.
    Vd_DataDe();
    Vd_DataAte();
    // Runs after the two box checks because it compares the dates they have completed and
    // accepted. MensErro with true ends the whole action, so each later step can rely on the
    // earlier checks.
    Vd_Data();
    Vd_Valor();

    if (rbtListaFili->isChecked() && EmptyString(stFilial)) {
        // The focus moves before the message because MensErro does not return here. The other
        // checks keep the same order.
        FocusControl(rbtListaFili);
        MensErro(msgPadrao->Msg(QStringLiteral("Filial_n_inf")), true);
    }
    if (rbtListaTipo->isChecked() && EmptyString(stTipo)) {
        FocusControl(rbtListaTipo);
        MensErro(msgPadrao->Msg(QStringLiteral("Tipo_deve")), true);
    }

    // Stored before stFilial may become "T" below, so that marker never enters Filtro from this
    // run. It also comes before the server call, so the criteria stay confirmed even if the query
    // is refused.
    Filtro_Dados(true);

    const double valorIni = nedValorIni->GetNumber();
    const double valorFin = nedValorFin->GetNumber();
    // "T" is sent only when both values are 0. For 0 to 50 the flag stays empty and the bounds go
    // out as -0.001 and 50.001; for 0 to 0 the bounds are still computed and sent beside the "T".
    stValor = (valorIni == 0 && valorFin == 0) ? QStringLiteral("T") : QString();
    vrIniPesq = minusMargin(valorIni);
    vrFinPesq = plusMargin(valorFin);
    if (!rbtListaTipo->isChecked())
        stTipo.clear();
    if (stFilial.isEmpty())
        stFilial = QStringLiteral("T");

    // The arguments carry no names, so their order is the agreement with "GetLancamentos": period,
    // value bounds, value flag, branch, types.
    const QVariantList args = {depDataIni->GetDateTime(), depDataFin->GetDateTime(), vrIniPesq,
                               vrFinPesq, stValor, stFilial, stTipo};
    // The list can be large: decoded straight from the answer's bytes into the dataset's rows.
    // A business error is shown like CheckResultServ shows it, and ends the action.
    PacketLoader loader(*frmLancDesp->cdsLancamentos);
    auto postings = filter_detail::expenseConnection().AppServerCallPacket(QStringLiteral("GetLancamentos"), args, &loader);
    if (!postings)
        MensErro(postings.error(), true);
    // Reached only with a valid answer, since an error has already left the method at MensErro.
    // The value is moved out, so postings must not be read after this.
    loader.finish(std::move(postings).value());

    // Comes last so that a failed check or query leaves the dialog open with the person's entries.
    // FormClose then hides it and keeps it for the next call.
    close();
}

// ---------------------------------------------------------------------------------------------
// Checks

void TfrmFiltroLancDesp::Vd_Data()
{
    // Empty boxes are refused here and not in checkDateBox, so that a person may leave a box blank
    // while still filling in the dialog.
    if (EmptyString(depDataIni->Text())) {
        FocusControl(depDataIni);
        MensErro(msgPadrao->Msg(QStringLiteral("DataIni_dev_inf")), true);
    }
    if (EmptyString(depDataFin->Text())) {
        FocusControl(depDataFin);
        MensErro(msgPadrao->Msg(QStringLiteral("DataFin_dev_inf")), true);
    }
    // Equal dates pass, which allows a period of a single day.
    if (depDataFin->GetDate() < depDataIni->GetDate()) {
        FocusControl(depDataFin);
        MensErro(msgPadrao->Msg(QStringLiteral("DataFin_maior")), true);
    }
}

void TfrmFiltroLancDesp::Vd_Valor()
{
    const double valorIni = nedValorIni->GetNumber();
    const double valorFin = nedValorFin->GetNumber();
    // A final value of 0 counts as not filled in. For 10 to 0 this gives the message about the
    // missing value; without this test the next one would report a wrong order. 0 to 0, 0 to 50
    // and 10 to 10 pass both tests, while 10 to 5 fails the second.
    if (valorIni != 0 && valorFin == 0) {
        FocusControl(nedValorFin);
        MensErro(msgPadrao->Msg(QStringLiteral("VrFin_dev_inf")), true);
    }
    if (valorFin < valorIni) {
        FocusControl(nedValorFin);
        MensErro(msgPadrao->Msg(QStringLiteral("VrFin_maior")), true);
    }
}

void TfrmFiltroLancDesp::checkDateBox(TDateEditPlus *box)
{
    // May complete what was typed, so the text is read only after this call; the message then
    // quotes the box as the person sees it.
    box->CheckValidDate();
    const QString typed = box->Text();
    if (EmptyString(typed))
        return;
    // A date can be valid for the calendar and still be refused, when it lies before the earliest
    // day the date box accepts.
    if (!box->IsDateValid() || box->GetDate() < TDateEditPlus::EarliestDate()) {
        FocusControl(box);
        MensErro(QStringLiteral("'") + typed + QStringLiteral("' ") + msgPadrao->Msg(QStringLiteral("DATA_INV")),
                 true);
    }
}

// Shared by leaving the box and by the confirmation, which repeats the check because a silent run
// or a key shortcut may confirm without the box being left.
void TfrmFiltroLancDesp::Vd_DataDe()
{
    checkDateBox(depDataIni);
}

void TfrmFiltroLancDesp::Vd_DataAte()
{
    checkDateBox(depDataFin);
}

void TfrmFiltroLancDesp::depDataIniExit(QObject *sender)
{
    Q_UNUSED(sender);
    Vd_DataDe();
}

void TfrmFiltroLancDesp::depDataFinExit(QObject *sender)
{
    Q_UNUSED(sender);
    Vd_DataAte();
}

void TfrmFiltroLancDesp::valueKeyPress(TNumberEdit *box, QChar &key)
{
    // Values are never negative.
    if (key == u'-') {
        // The key is passed by reference; setting it to the null character discards it, so the
        // minus sign never reaches the box.
        key = QChar(0);
        return;
    }
    // A typed key replaces the selection, so its position is where the selection starts, not where
    // the cursor stands. With "234" selected in "12345" the call gets position 1 and length 3,
    // though the cursor may be at 4. Without a selection Qt's selectionStart gives -1, hence the
    // cursor position and a length of 0.
    MaxNumber(box->text(), 10, 2, key, box->hasSelectedText() ? box->selectionStart() : box->cursorPosition(),
              int(box->selectedText().size()));
}

void TfrmFiltroLancDesp::nedValorIniKeyPress(QObject *sender, QChar &key)
{
    Q_UNUSED(sender);
    valueKeyPress(nedValorIni, key);
}

void TfrmFiltroLancDesp::nedValorFinKeyPress(QObject *sender, QChar &key)
{
    Q_UNUSED(sender);
    // Uses the same rule as the initial value, so both ends of the range accept the same numbers.
    valueKeyPress(nedValorFin, key);
}
