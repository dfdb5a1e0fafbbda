// Construction, lifecycle, enabling rules, pages, navigation, print and filter of the expense
// screen.
#include "expense/tfrmlancdesp.h"

#include "expense/cli_qvr56200.h"
#include "expense/lancdesp_support.h"
#include "filter/cli_qvr56202.h"
#include "filter/tfrmfiltrolancdesp.h"
#include "host/data/clientdataset.h"
#include "host/data/datasource.h"
#include "host/db/adoibquery.h"
#include "host/messages.h"
#include "host/net/netconnection.h"
#include "core/rpcmessage.h"
#include "host/session.h"
#include "host/ui/lookandfeel.h"
#include "host/ui/tdbdateeditplus.h"
#include "host/ui/tdbedit.h"
#include "host/ui/tdbtext.h"
#include "host/ui/tflatbutton.h"
#include "host/ui/tbtnpesquisa.h"
#include "host/ui/tpagecontrol.h"
#include "report/cli_qvr56210.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QTabWidget>

// The order is binding: datasets first, then the data source over them, then the pages that bind
// to it, and the events last. The connection is only set up here; FormCreate opens it.
TfrmLancDesp::TfrmLancDesp(QWidget *parent)
    : TfrmPadrao(parent)
{
    setObjectName(QStringLiteral("frmLancDesp"));
    setWindowTitle(QStringLiteral("Lançamento de Despesas"));
    SetHelpContext(10211100);
    SetHelpPage(QStringLiteral("lancamentos.html"));
    lblCodTela->setText(QStringLiteral("QVR56200"));
    msgPadrao->SetLines(MensagensPadrao());

    createDataSets();
    dtsPadrao->SetDataSet(cdsLancamentos);
    createCommands();
    createListPage();
    createFormPage();

    netLancDesp = new TNetConnection(this);
    netLancDesp->setObjectName(QStringLiteral("netLancDesp"));
    netLancDesp->ServerName = QString::fromLatin1(core::kExpenseObject);
    netLancDesp->ThrowException = false;
    // Host and port are filled in at the moment of connecting, so the callback must be in place
    // before FormCreate calls SetConnected(true).
    netLancDesp->BeforeConnect = [this] { netLancDespBeforeConnect(netLancDesp); };

    qryCentCustFil = new TADOIBQuery(this);
    qryCentCustFil->setObjectName(QStringLiteral("qryCentCustFil"));
    // Lists the cost centres linked to one branch. With P_TCDCENTCUST = 'T' the first condition
    // holds for every row and the whole branch is listed; with another value only the centre equal
    // to P_CDCENTCUST remains.
    qryCentCustFil->SetSQL({
        QStringLiteral("SELECT CF.CDCENTCUST, CC.NMCENTCUST"),
        QStringLiteral(" FROM CENTCUST CC, CENTCUSTFIL CF"),
        QStringLiteral("WHERE"),
        QStringLiteral("   ((CF.CDCENTCUST = :P_CDCENTCUST) OR (:P_TCDCENTCUST = 'T')) AND"),
        QStringLiteral("   CC.CDCENTCUST = CF.CDCENTCUST AND"),
        QStringLiteral("   CF.CDFILIAL = :P_CDFILIAL"),
        QStringLiteral("ORDER BY"),
        QStringLiteral("   CF.CDCENTCUST"),
    });
    qryContOpeCtbl = new TADOIBQuery(this);
    qryContOpeCtbl->setObjectName(QStringLiteral("qryContOpeCtbl"));
    qryContOpeCtbl->SetSQL({
        QStringLiteral("SELECT CDEMPRESA, DTINICCTBL, DTFINACCTBL"),
        QStringLiteral("  FROM CONTOPECTBL"),
        QStringLiteral(" WHERE CDEMPRESA = :EMPRESA"),
    });

    wireEvents();
    // As designed the form page is the active one; creation shows the list.
    pgcPadrao->setCurrentWidget(tshFormulario);
}

TfrmLancDesp::~TfrmLancDesp() = default;

// ---------------------------------------------------------------------------------------------
// Lifecycle

void TfrmLancDesp::FormCreate(QObject *sender)
{
    TfrmPadrao::FormCreate(sender);
    netLancDesp->SetConnected(true);
    // Tells FormActivate that the list has still to be loaded; creation itself loads nothing.
    m_firstActivationPending = true;
    pgcPadrao->setCurrentWidget(tshFolhaDados);
    lblUltMov->setText(QLocale().toString(DataProc(FiliProc()), QLocale::ShortFormat));
    // The commands start as the rules give them for a list not loaded yet, so a failed first
    // load leaves nothing offered that needs the list.
    Habilita();
    setPageChecks();
}

// Loads the list on the first activation only. Later activations just repaint, so coming back to
// the window does not run the filter again.
void TfrmLancDesp::FormActivate(QObject *)
{
    update();
    if (!m_firstActivationPending)
        return;
    if (pgcPadrao->currentWidget() != tshFolhaDados) {
        pgcPadrao->setCurrentWidget(tshFolhaDados);
        pgcPadraoChange(pgcPadrao);
    }
    CriaFiltroLancDesp(frmFiltroLancDesp, dtsPadrao, QStringLiteral("ESCONDE_FILTRO"), QString());
    // False means the form page opens only if the load brought rows.
    returnToBrowsing(false);
    // Cleared last on purpose: if the load throws, the flag stays set and the next activation
    // tries again.
    m_firstActivationPending = false;
}

void TfrmLancDesp::FormClose(QObject *sender, CloseAction &action)
{
    boStCriado = false;
    netLancDesp->SetConnected(false);
    if (frmFiltroLancDesp) {
        // Set to null right after the delete, because NomeArquivoExportacao tests this pointer
        // before reading the filter's dates.
        delete frmFiltroLancDesp;
        frmFiltroLancDesp = nullptr;
    }
    TfrmPadrao::FormClose(sender, action);
}

void TfrmLancDesp::netLancDespBeforeConnect(QObject *)
{
    netLancDesp->SetHost(WebURL());
    netLancDesp->SetPort(WebPort());
}

// ---------------------------------------------------------------------------------------------
// Enabling rules

void TfrmLancDesp::Habilita()
{
    // Recomputes every command from the dataset's state. Later lines read buttons set by earlier
    // ones, so the order of the calls is part of the rule.
    const ClientDataSet::State state = dtsPadrao->State();
    const bool browse = state == ClientDataSet::State::Browse;
    const bool listNotEmpty = cdsLancamentos->Active() && !cdsLancamentos->IsEmpty();
    const auto set = [](TFlatButton *button, QAction *item, bool enabled) {
        button->setEnabled(enabled);
        // Copies what the button reports, not the value asked for. A button inside a disabled
        // parent reports false, and its menu item then follows.
        if (item)
            item->setEnabled(button->isEnabled());
    };

    grbLancamento->setEnabled(!browse);
    set(sbtIncluir, mnuIncluir, browse);
    set(sbtAlterar, mnuAlterar, false);
    // Reads sbtIncluir after it was set above. Browsing 3 postings enables the whole group below;
    // browsing an empty list leaves only insert and filter.
    const bool canBrowseCommands = sbtIncluir->isEnabled() && listNotEmpty;
    set(sbtExcluir, mnuExcluir, canBrowseCommands);
    set(sbtProcurar, mnuProcurar, canBrowseCommands);
    set(sbtVerificar, mnuVerificar, canBrowseCommands);
    set(sbtContab, mnuContab, canBrowseCommands);
    set(sbtExportar, mnuExportar, canBrowseCommands);
    set(sbtFiltro, mnuFiltro, sbtIncluir->isEnabled());
    scbFolhaDados->setEnabled(sbtIncluir->isEnabled());
    // Confirm and Cancel follow the dataset's own state, while the commands above follow the state
    // seen through dtsPadrao.
    const ClientDataSet::State own = cdsLancamentos->GetState();
    set(sbtConfirmar, mnuConfirmar, own == ClientDataSet::State::Edit || own == ClientDataSet::State::Insert);
    set(sbtCancelar, mnuCancelar, sbtConfirmar->isEnabled());
    // Navigation is shut while a posting waits for confirmation, and the name display loses its
    // source for the same time.
    panNavigator->setEnabled(!sbtConfirmar->isEnabled());
    dbtNome->SetDataSource(panNavigator->isEnabled() ? dtsPadrao : nullptr);
}

void TfrmLancDesp::HabilitaPagina(bool allow)
{
    // Reads sbtConfirmar, so the result reflects the last Habilita call.
    SetPageEnabled(tshFolhaDados, !sbtConfirmar->isEnabled());
    mnuFolhaDados->setEnabled(PageEnabled(tshFolhaDados));
    const bool open = cdsLancamentos->Active();
    // An open but empty list shows the form page only if allow is true; one with rows opens it
    // either way. A closed dataset leaves it shut unless Confirm is enabled.
    SetPageEnabled(tshFormulario, (allow && open) || (open && !cdsLancamentos->IsEmpty()) || sbtConfirmar->isEnabled());
    mnuFormulario->setEnabled(PageEnabled(tshFormulario));
}

// Switches the date, the value and the branch with its button and labels. Expense type,
// description and cost centre are not touched.
void TfrmLancDesp::HabilitaCampos(bool enable)
{
    for (QWidget *control : {static_cast<QWidget *>(depDataMov), static_cast<QWidget *>(lblData),
                             static_cast<QWidget *>(nedLancamento), static_cast<QWidget *>(lblValor),
                             static_cast<QWidget *>(medFilial), static_cast<QWidget *>(btnFilial),
                             static_cast<QWidget *>(lblFilial)})
        control->setEnabled(enable);
    const ControlColour colour = enable ? ControlColour::Entry : ControlColour::ReadOnly;
    depDataMov->SetColour(colour);
    nedLancamento->SetColour(colour);
    medFilial->SetColour(colour);
}

// Altering is kept off after a data change too, in line with Habilita, which passes false for it
// in every state.
void TfrmLancDesp::dtsPadraoDataChange(QObject *, Field *)
{
    sbtAlterar->setEnabled(false);
    mnuAlterar->setEnabled(false);
}

void TfrmLancDesp::dtsLancamentosDataChange(QObject *, Field *)
{
    // While Confirm is enabled the boxes hold what is being typed, so the dataset's values are not
    // written over them.
    if (!sbtConfirmar->isEnabled()) {
        if (cdsLancamentos->Active() && !cdsLancamentos->IsEmpty()) {
            depDataMov->SetDate(cdsLancamentosDTLANCDESP->AsDateTime());
            if (dtsPadrao->State() != ClientDataSet::State::Browse) {
                edtDsLancamento->SetText(cdsLancamentosDSLANCDESP->AsString());
                nedLancamento->SetText(cdsLancamentosVRLANCDESP->DisplayText());
                medFilial->SetText(cdsLancamentosCDFILIAL->AsString());
                edtNmFilial->SetText(cdsLancamentosNMFILIAL->AsString());
            }
        }
    }
    // True lets the form page open even for an empty list, as long as the dataset is open.
    HabilitaPagina(true);
    setPageChecks();
}

void TfrmLancDesp::dtsLancamentosStateChange(QObject *sender)
{
    // Without a posting to show, the form page has no content, so the screen goes back to the
    // list.
    if (!cdsLancamentos->Active() || cdsLancamentos->IsEmpty())
        pgcPadrao->setCurrentWidget(tshFolhaDados);
    Habilita();
    // The cast gives null for a sender that is not a DataSource, and the dataset's own state is
    // used instead. In browse state both flags below come out false.
    const auto *source = qobject_cast<DataSource *>(sender);
    const ClientDataSet::State state = source ? source->State() : cdsLancamentos->GetState();
    boInclusao = state == ClientDataSet::State::Insert;
    boAltera = state == ClientDataSet::State::Edit;
}

void TfrmLancDesp::setPageChecks()
{
    UpdatePageMenu();
    mnuFolhaDados->setEnabled(PageEnabled(tshFolhaDados));
    mnuFormulario->setEnabled(PageEnabled(tshFormulario));
}

// Puts the screen back at rest. The first activation uses it, and so does a save whose reload
// failed after the posting was stored.
void TfrmLancDesp::returnToBrowsing(bool pagesEnabled)
{
    HabilitaPagina(pagesEnabled);
    Habilita();
    HabilitaCampos(false);
    setPageChecks();
}

// ---------------------------------------------------------------------------------------------
// Pages and navigation

void TfrmLancDesp::pgcPadraoChanging(QObject *, bool &allowChange)
{
    // A pending posting blocks the page change. MensErro gets false here and an explicit return
    // follows, so the refusal goes back through allowChange.
    if (sbtConfirmar->isEnabled()) {
        allowChange = false;
        MensErro(msgPadrao->Msg(QStringLiteral("conf_op")), false);
        return;
    }
    allowChange = true;
}

void TfrmLancDesp::pgcPadraoChange(QObject *sender)
{
    TfrmPadrao::pgcPadraoChange(sender);
    // The handler ignores both arguments; the call is made for its effect, refreshing the boxes
    // and the page states for the page just opened.
    dtsLancamentosDataChange(dtsPadrao, cdsLancamentosNRSEQLANCDESP);
    Habilita();
}

// Like the other three moves, it acts only while Habilita leaves the navigator enabled, so the
// cursor does not leave a posting under edit.
void TfrmLancDesp::Primeiro1Click(QObject *)
{
    if (panNavigator->isEnabled())
        cdsLancamentos->First();
}

void TfrmLancDesp::Anterior1Click(QObject *)
{
    if (panNavigator->isEnabled())
        cdsLancamentos->Prior();
}

void TfrmLancDesp::Proximo1Click(QObject *)
{
    if (panNavigator->isEnabled())
        cdsLancamentos->Next();
}

void TfrmLancDesp::Ultimo1Click(QObject *)
{
    if (panNavigator->isEnabled())
        cdsLancamentos->Last();
}

// ---------------------------------------------------------------------------------------------
// Print and filter

void TfrmLancDesp::sbtImprimirClick(QObject *)
{
    CriaListFiliais();
}

void TfrmLancDesp::sbtFiltroClick(QObject *)
{
    // Read before the filter runs, because the box is bound to the list and a reload can change
    // its text.
    const QString typeCode = medTpLanc->Text();
    CriaFiltroLancDesp(frmFiltroLancDesp, dtsPadrao, QStringLiteral("BOTAO_FILTRO"), typeCode);
    pgcPadrao->setCurrentWidget(tshFolhaDados);
    // After filtering, the form page opens only if something was found; an empty result keeps the
    // person on the list.
    HabilitaPagina(cdsLancamentos->Active() && !cdsLancamentos->IsEmpty());
    Habilita();
    setPageChecks();
}

// Calls the handler directly, not through click(), so the button's state is not tested here.
// Habilita gives the menu item that same state.
void TfrmLancDesp::mnuFiltroClick(QObject *)
{
    sbtFiltroClick(sbtFiltro);
}
