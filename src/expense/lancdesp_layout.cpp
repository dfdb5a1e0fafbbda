// The controls this screen adds to the standard frame: toolbar and menu commands, the grid's
// columns and the hidden balance panel, the posting group of the form page, and their events.
#include "expense/tfrmlancdesp.h"

#include "host/data/clientdataset.h"
#include "host/data/datasource.h"
#include "host/forms/formicons.h"
#include "host/guard.h"
#include "host/ui/lookandfeel.h"
#include "host/ui/tbtnpesquisa.h"
#include "host/ui/tdbdateeditplus.h"
#include "host/ui/tdbedit.h"
#include "host/ui/tdbgrid.h"
#include "host/ui/tdbtext.h"
#include "host/ui/tflatbutton.h"
#include "host/ui/tnumberedit.h"
#include "host/ui/tpagecontrol.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Hands back the pointer it was given, with its type kept, so a control can be created, named and
// stored in one expression.
template <class T>
T *named(T *object, const char *name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

QLabel *newLabel(QWidget *parent, const char *name, const QString &caption)
{
    return named(new QLabel(caption, parent), name);
}

} // namespace

// Creates the buttons, then the menu actions, and then pairs them. The constructor calls it before
// wireEvents, which connects to the objects made here.
void TfrmLancDesp::createCommands()
{
    sbtFiltro = new TFlatButton(QStringLiteral("sbtFiltro"), QStringLiteral("Filtrar"),
                                StandardCommandIcon(CommandIcon::Filter, this), this);
    sbtFiltro->setText(QStringLiteral("Filtrar"));
    sbtContab = new TFlatButton(QStringLiteral("sbtContab"), QStringLiteral("Contabilizar"),
                                StandardCommandIcon(CommandIcon::Accounting, this), this);
    sbtContab->setText(QStringLiteral("Contabilizar"));
    sbtExportar = new TFlatButton(QStringLiteral("sbtExportar"), QStringLiteral("Exportar a lista para uma planilha"),
                                  StandardCommandIcon(CommandIcon::Export, this), this);
    sbtExportar->setText(QStringLiteral("Exportar"));
    AddToolButton(sbtFiltro);
    AddToolButton(sbtContab);
    AddToolButton(sbtExportar);

    // The separator is itself a QAction owned by the menu. The filter and accounting commands go
    // in below it, while the export command belongs to mnuOperacao.
    N1 = mnuManutencao->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    mnuFiltro = named(mnuManutencao->addAction(QStringLiteral("&Filtrar")), "mnuFiltro");
    mnuFiltro->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    mnuContab = named(mnuManutencao->addAction(QStringLiteral("Conta&bilizar")), "mnuContab");
    mnuContab->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    mnuExportar = named(mnuOperacao->addAction(QStringLiteral("&Exportar para planilha...")), "mnuExportar");
    mnuExportar->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    // Pairing needs both halves, so it comes after the actions exist. Habilita later gives each
    // button and its action the same enabled state.
    sbtFiltro->SetMenuItem(mnuFiltro);
    sbtContab->SetMenuItem(mnuContab);
    sbtExportar->SetMenuItem(mnuExportar);
    // Disabled until the first list is loaded.
    sbtFiltro->setEnabled(false);
    sbtContab->setEnabled(false);
    sbtExportar->setEnabled(false);

    sbtAjuda->hide();
    mnuListagem->setVisible(false);
    mnuConfigImpressora->setVisible(false);
}

// Binds the grid to dtsPadrao, which the constructor has already pointed at cdsLancamentos, and
// adds the balance panel below the list.
void TfrmLancDesp::createListPage()
{
    dbgPadrao->SetDataSource(dtsPadrao);
    // The order matters beyond looks: the stretch code below addresses DSLANCDESP by its position,
    // 2 counting from 0. Moving or inserting a column before it means changing that index too.
    dbgPadrao->SetColumns({QStringLiteral("DTLANCDESP"), QStringLiteral("NMDESPESA"), QStringLiteral("DSLANCDESP"),
                           QStringLiteral("VRLANCDESP")});
    dbgPadrao->SetColumnTitle(QStringLiteral("NMDESPESA"), QStringLiteral("Despesa"));
    dbgPadrao->SetColumnTitleAlignment(QStringLiteral("VRLANCDESP"), Qt::AlignRight | Qt::AlignVCenter);
    // The list is for choosing a posting, not for typing: cells cannot be edited, and a click
    // selects the whole row.
    dbgPadrao->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgPadrao->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgPadrao->setTabKeyNavigation(true);
    dbgPadrao->setShowGrid(true);
    // The description takes the room left; a reload resets the header, so this follows it.
    QHeaderView *header = dbgPadrao->horizontalHeader();
    const auto stretchDescription = [header] {
        header->setStretchLastSection(false);
        // Qt asserts on a section that does not exist, and a model without columns leaves the
        // header with none. With the four columns above the count is 4, so section 2 is there.
        if (header->count() > 2)
            header->setSectionResizeMode(2, QHeaderView::Stretch);
    };
    // Run once by hand, because the connection below acts only from the next model reset on.
    stretchDescription();
    // The header is the context object, so the connection ends with it and the lambda cannot run
    // on a deleted header.
    connect(dbgPadrao->model(), &QAbstractItemModel::modelReset, header, stretchDescription);

    // Kept as the frame has it, but never shown.
    pansaldo = named(new QWidget(scbFolhaDados->widget()), "pansaldo");
    auto *saldoLayout = new QHBoxLayout(pansaldo);
    lblSaldoEm = newLabel(pansaldo, "lblSaldoEm", QStringLiteral("Saldo em"));
    // The caption is a placeholder; FormCreate replaces it with a date in the locale's short
    // format.
    lblUltMov = newLabel(pansaldo, "lblUltMov", QStringLiteral("[DD/MM/YY]"));
    nedSaldo = named(new TNumberEdit(pansaldo), "nedSaldo");
    nedSaldo->SetDecimalPlaces(2);
    nedSaldo->SetThousandSeparators(true);
    nedSaldo->setReadOnly(true);
    saldoLayout->addWidget(lblSaldoEm);
    saldoLayout->addWidget(lblUltMov);
    saldoLayout->addWidget(nedSaldo);
    saldoLayout->addStretch();
    // The panel is added only if the page has a box layout, since addWidget with a single argument
    // suits that kind; otherwise it stays a plain child of the page.
    if (auto *layout = qobject_cast<QBoxLayout *>(scbFolhaDados->widget()->layout()))
        layout->addWidget(pansaldo);
    pansaldo->setEnabled(false);
    // An explicit hide() lasts: showing the page later does not bring the panel back.
    pansaldo->hide();

    // Only the field is set here. Habilita attaches the data source while navigation is allowed
    // and takes it away during an edit.
    dbtNome->SetDataField(QStringLiteral("DSLANCDESP"));
}

// Works in passes: it creates the controls, limits their widths, places them in the grid and at
// last chains the tab order. The lookup sources used here must exist already, so createDataSets
// runs first.
void TfrmLancDesp::createFormPage()
{
    QWidget *host = scbFormulario->widget();
    grbLancamento = named(new QGroupBox(host), "grbLancamento");
    if (auto *layout = qobject_cast<QBoxLayout *>(host->layout())) {
        layout->addWidget(grbLancamento);
        // The stretch after the group takes up the spare height and keeps the group at the top of
        // the page.
        layout->addStretch();
    }
    auto *grid = new QGridLayout(grbLancamento);

    // Makes an edit bound to one field of the current posting. With entry false the box is
    // disabled on its own account, so it stays disabled when Habilita enables the whole group
    // around it.
    const auto box = [this](const char *name, const char *field, bool entry) {
        auto *edit = named(new TDBEdit(grbLancamento), name);
        edit->SetDataSource(dtsPadrao);
        edit->SetDataField(QString::fromLatin1(field));
        if (!entry)
            edit->setEnabled(false);
        edit->SetColour(entry ? ControlColour::Entry : ControlColour::ReadOnly);
        return edit;
    };
    // Makes the search button of a code box: the box it serves, the window title, the source to
    // search and the message for a search with nothing to offer.
    const auto lookup = [this](const char *name, QWidget *associate, const QString &title, DataSource *source,
                               const QString &empty) {
        auto *button = named(new TBtnPesquisa(grbLancamento), name);
        button->setToolTip(QStringLiteral("Pesquisar"));
        button->setText(QStringLiteral("..."));
        button->SetAssociate(associate);
        button->SetTitle(title);
        button->SetDataSource(source);
        button->SetEmptyError(empty);
        return button;
    };

    // Built in tab order: the data source refreshes its boxes in the order they were bound, so
    // a code box is refreshed before the name box its change handler clears.
    lblData = newLabel(grbLancamento, "lblData", QStringLiteral("Data"));
    depDataMov = named(new TDBDateEditPlus(grbLancamento), "depDataMov");
    depDataMov->SetDataSource(dtsPadrao);
    depDataMov->SetDataField(QStringLiteral("DTLANCDESP"));
    depDataMov->SetSaveTime(false);
    depDataMov->SetValidColour(QColor(0, 0, 255));
    depDataMov->SetWeekdayNames({QStringLiteral("Domingo"), QStringLiteral("Segunda"), QStringLiteral("Terça"),
                                 QStringLiteral("Quarta"), QStringLiteral("Quinta"), QStringLiteral("Sexta"),
                                 QStringLiteral("Sábado")});
    depDataMov->SetColour(ControlColour::Entry);

    lblTipoLanc = newLabel(grbLancamento, "lblTipoLanc", QStringLiteral("Tipo de Despesa "));
    medTpLanc = box("medTpLanc", "CDTIPODESP", true);
    btpTipoLanc = lookup("btpTipoLanc", medTpLanc, QStringLiteral("Tipo de Despesa"), dtsTipoDesp,
                         QStringLiteral("Não há tipo de despesa cadastrado(a)"));
    edtDsTipoLanc = box("edtDsTipoLanc", "NMDESPESA", false);

    lblDesc = newLabel(grbLancamento, "lblDesc", QStringLiteral("Descrição"));
    edtDsLancamento = box("edtDsLancamento", "DSLANCDESP", true);

    lblFilial = newLabel(grbLancamento, "lblFilial", QStringLiteral("Filial"));
    medFilial = box("medFilial", "CDFILIAL", true);
    btnFilial = lookup("btnFilial", medFilial, QStringLiteral("Filial"), dtsFilial,
                       QStringLiteral("Não há filial cadastrada para empresa informada."));
    edtNmFilial = box("edtNmFilial", "NMFILIAL", false);

    lblEmpresa = newLabel(grbLancamento, "lblEmpresa", QStringLiteral("Empresa "));
    // The company is shown but not typed: its label and both its boxes are disabled, and it has no
    // lookup button.
    lblEmpresa->setEnabled(false);
    edtCdEmpresa = box("edtCdEmpresa", "CDEMPRESA", false);
    edtNmEmpresa = box("edtNmEmpresa", "NMEMPRESA", false);

    lblCentCust = newLabel(grbLancamento, "lblCentCust", QStringLiteral("Centro de Custo"));
    medCentCust = box("medCentCust", "CDCENTCUST", true);
    // Searches dtsCentCustFil, whose empty message speaks of the branch entered, so the choice of
    // cost centres depends on medFilial.
    btpPesqCentCust = lookup("btpPesqCentCust", medCentCust, QStringLiteral("Centro de Custo"), dtsCentCustFil,
                             QStringLiteral("Não há centro de custo cadastrado para a filial informada."));
    edtCentCust = box("edtCentCust", "NMCENTCUST", false);

    lblValor = newLabel(grbLancamento, "lblValor", QStringLiteral("Valor"));
    nedLancamento = box("nedLancamento", "VRLANCDESP", true);
    nedLancamento->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Sets a maximum from the width of the digit 0 in the control's own font, plus 24 pixels for
    // frame and margins. If a 0 is 7 pixels wide, 6 characters give 66 pixels and 12 give 108.
    const auto codeWidth = [](QWidget *w, int chars) {
        w->setMaximumWidth(w->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 24);
    };
    // The three code boxes share one width, so their lookup buttons line up in one column.
    codeWidth(depDataMov, 12);
    codeWidth(medTpLanc, 6);
    codeWidth(medFilial, 6);
    // The company box has no lookup button but takes the same 6 characters, so it lines up with
    // the other codes.
    codeWidth(edtCdEmpresa, 6);
    codeWidth(medCentCust, 6);
    codeWidth(nedLancamento, 16);

    // Label | code box with its lookup button | name box. The button sits right by its code.
    int row = 0;
    // Captures row by reference and moves it on after each call, so the order of the calls below
    // is the order of the rows on screen.
    const auto line = [&](QLabel *label, QWidget *code, QWidget *button, QWidget *name) {
        grid->addWidget(label, row, 0);
        // Code and button share one cell through a nested layout, which the grid owns after
        // addLayout. The stretch at its end keeps both to the left.
        auto *codeCell = new QHBoxLayout;
        codeCell->setSpacing(2);
        codeCell->addWidget(code);
        if (button)
            codeCell->addWidget(button);
        codeCell->addStretch();
        grid->addLayout(codeCell, row, 1);
        if (name)
            grid->addWidget(name, row, 2);
        label->setBuddy(code);
        ++row;
    };
    line(lblData, depDataMov, nullptr, nullptr);
    line(lblTipoLanc, medTpLanc, btpTipoLanc, edtDsTipoLanc);
    // The description has no name box, so it spans columns 1 and 2 and is placed without the
    // helper.
    grid->addWidget(lblDesc, row, 0);
    grid->addWidget(edtDsLancamento, row, 1, 1, 2);
    lblDesc->setBuddy(edtDsLancamento);
    // The helper did not run for this row, so the counter moves by hand from 2 to 3. Without this
    // the branch would land on top of the description.
    ++row;
    line(lblFilial, medFilial, btnFilial, edtNmFilial);
    line(lblEmpresa, edtCdEmpresa, nullptr, edtNmEmpresa);
    line(lblCentCust, medCentCust, btpPesqCentCust, edtCentCust);
    line(lblValor, nedLancamento, nullptr, nullptr);
    // Column 2 takes the spare width, so the name boxes grow with the window while the code boxes
    // keep their limit.
    grid->setColumnStretch(2, 1);

    // The lookup buttons are left out of the chain. The disabled name boxes are in it, but Tab
    // passes over a disabled control.
    QWidget *order[] = {depDataMov,   medTpLanc,    edtDsTipoLanc, edtDsLancamento, medFilial,   edtNmFilial,
                        edtCdEmpresa, edtNmEmpresa, medCentCust,   edtCentCust,     nedLancamento};
    // Links neighbours in pairs: 11 controls give 10 calls, with i from 0 to 9. The test on i + 1
    // keeps the second index inside the array.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

// Joins controls to handlers. It reads the member pointers at once, so the constructor calls it
// after all the controls have been created.
void TfrmLancDesp::wireEvents()
{
    // Each handler takes its sender as an argument, so the lambda captures the pointer and passes
    // it on. The lambda has no parameters, so the checked flag of clicked and triggered is
    // dropped.
    const auto guarded = [this](auto *sender, auto signal, auto handler) {
        ConnectGuarded(sender, signal, this, [this, sender, handler] { (this->*handler)(sender); });
    };
    guarded(sbtFiltro, &QAbstractButton::clicked, &TfrmLancDesp::sbtFiltroClick);
    guarded(sbtContab, &QAbstractButton::clicked, &TfrmLancDesp::sbtContabClick);
    guarded(mnuFiltro, &QAction::triggered, &TfrmLancDesp::mnuFiltroClick);
    guarded(mnuContab, &QAction::triggered, &TfrmLancDesp::mnuContabClick);
    guarded(sbtExportar, &QAbstractButton::clicked, &TfrmLancDesp::sbtExportarClick);
    guarded(mnuExportar, &QAction::triggered, &TfrmLancDesp::mnuExportarClick);
    guarded(sbtImprimir, &QAbstractButton::clicked, &TfrmLancDesp::sbtImprimirClick);
    // The menu entry shares the print button's handler, so both end in CriaListFiliais.
    guarded(mnuListagem, &QAction::triggered, &TfrmLancDesp::sbtImprimirClick);

    ConnectGuarded(dtsPadrao, &DataSource::dataChange, this, [this](Field *field) { dtsPadraoDataChange(dtsPadrao, field); });

    // These are assigned callbacks, not Qt signals: assigning one again replaces the handler
    // instead of adding a second.
    depDataMov->OnExit = [this] { depDataMovExit(depDataMov); };
    medTpLanc->OnExit = [this] { medTpLancExit(medTpLanc); };
    medFilial->OnChange = [this] { medFilialChange(medFilial); };
    medFilial->OnExit = [this] { medFilialExit(medFilial); };
    medCentCust->OnChange = [this] { medCentCustChange(medCentCust); };
    medCentCust->OnExit = [this] { medCentCustExit(medCentCust); };
    nedLancamento->OnExit = [this] { nedLancamentoExit(nedLancamento); };
    // The key arrives by reference, so the handler can change the character and not merely look at
    // it.
    nedLancamento->OnKeyPress = [this](QChar &key) { nedLancamentoKeyPress(nedLancamento, key); };

    // Each search button has a pair of callbacks. The first gets proceed by reference and can
    // refuse the search; the second handles what follows it.
    btpTipoLanc->OnBeforePesq = [this](bool &proceed) { btpTipoLancBeforePesq(btpTipoLanc, proceed); };
    btpTipoLanc->OnAfterPesq = [this] { btpTipoLancAfterPesq(btpTipoLanc); };
    btnFilial->OnBeforePesq = [this](bool &proceed) { btnFilialBeforePesq(btnFilial, proceed); };
    btnFilial->OnAfterPesq = [this] { btnFilialAfterPesq(btnFilial); };
    btpPesqCentCust->OnBeforePesq = [this](bool &proceed) { btpPesqCentCustBeforePesq(btpPesqCentCust, proceed); };
    btpPesqCentCust->OnAfterPesq = [this] { btpPesqCentCustAfterPesq(btpPesqCentCust); };
}
