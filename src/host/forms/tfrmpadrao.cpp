/*
 * Builds the base of a maintenance screen, with a list page and a form page over one DataSource,
 * and runs its commands and life cycle. A menu item or shortcut clicks the matching toolbar
 * button, and the button's guarded handler then acts on the dataset of dtsPadrao, asking first
 * where data would be lost. Creation happens once, at the first show or activation, and comes
 * before any activation handler. Activation is read from the MDI subwindow's state, or from the
 * form's own window event when it stands alone. Closing asks FormClose for an action and applies
 * it to the subwindow if there is one.
 */
#include "host/forms/tfrmpadrao.h"

#include "host/abort.h"
#include "host/data/clientdataset.h"
#include "host/data/datasettablemodel.h"
#include "host/data/datasource.h"
#include "host/forms/formicons.h"
#include "host/guard.h"
#include "host/messages.h"
#include "host/ui/procura.h"
#include "host/ui/tdbgrid.h"
#include "host/ui/tdbnavigator.h"
#include "host/ui/tdbtext.h"
#include "host/ui/tflatbutton.h"
#include "host/ui/tpagecontrol.h"
#include "host/ui/uiservices.h"

#include <QAction>
#include <QActionEvent>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Returns the same pointer with its own type, so an object can be created, named and assigned in
// one expression.
template <class T>
T *named(T *object, const char *name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

QFrame *separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A scroll box whose content has a vertical layout for the screen's controls.
QScrollArea *scrollBox(QWidget *parent, const char *name)
{
    auto *box = named(new QScrollArea(parent), name);
    box->setWidgetResizable(true);
    box->setFrameShape(QFrame::NoFrame);
    // The content widget gets a name derived from the box: "scbFormulario" holds
    // "scbFormularioConteudo".
    auto *content = new QWidget(box);
    content->setObjectName(QString::fromLatin1(name) + QStringLiteral("Conteudo"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(6, 6, 6, 6);
    // Must come after the layout is installed on the content; a layout added to it later would
    // leave the content invisible in the scroll area.
    box->setWidget(content);
    return box;
}

// True only in the Edit and Insert states; a null dataset counts as not editing, so callers need
// no check of their own.
bool editing(const ClientDataSet *ds)
{
    return ds && (ds->GetState() == ClientDataSet::State::Edit || ds->GetState() == ClientDataSet::State::Insert);
}
} // namespace

TfrmPadrao::TfrmPadrao(QWidget *parent)
    : QWidget(parent)
    , m_msgPadrao(std::make_unique<TMessages>())
    , m_msgGeral(std::make_unique<TMessages>(MensagensGerais()))
{
    setObjectName(QStringLiteral("frmPadrao"));
    msgPadrao = m_msgPadrao.get();
    msgGeral = m_msgGeral.get();
    dtsPadrao = named(new DataSource(this), "dtsPadrao");

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setSpacing(4);
    // The order of these steps matters: createNavigator() puts the grid's copy action in a menu,
    // so the pages must exist by then, and wireCommands() connects controls made by all the
    // others.
    createMenus();
    layout->setMenuBar(mnuPrincipal);
    createToolbar();
    layout->addWidget(panBotoes);
    createPages();
    layout->addWidget(pgcPadrao, 1);
    createNavigator();
    layout->addWidget(panNavigator);
    wireCommands();

    // As designed the form page is the active one; screens show the list on creation.
    pgcPadrao->setCurrentWidget(tshFormulario);
    UpdatePageMenu();
    resize(820, 560);
}

TfrmPadrao::~TfrmPadrao() = default;

// ---------------------------------------------------------------------------------------------
// Construction

void TfrmPadrao::createToolbar()
{
    panBotoes = named(new QFrame(this), "panBotoes");
    panBotoes->setFrameShape(QFrame::StyledPanel);
    m_toolbarLayout = new QHBoxLayout(panBotoes);
    m_toolbarLayout->setContentsMargins(2, 2, 6, 2);
    m_toolbarLayout->setSpacing(1);
    // Adds each button to the layout as it is created, so the order of the calls below is the
    // order on the bar from left to right.
    const auto button = [this](const char *name, const QString &hint, CommandIcon icon) {
        auto *b = new TFlatButton(QString::fromLatin1(name), hint, StandardCommandIcon(icon, this), panBotoes);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setMinimumWidth(64);
        m_toolbarLayout->addWidget(b);
        return b;
    };
    sbtIncluir = button("sbtIncluir", tr("Incluir"), CommandIcon::New);
    sbtAlterar = button("sbtAlterar", tr("Alterar"), CommandIcon::Change);
    sbtExcluir = button("sbtExcluir", tr("Excluir"), CommandIcon::Delete);
    m_toolbarLayout->addWidget(separator(panBotoes));
    sbtProcurar = button("sbtProcurar", tr("Procurar"), CommandIcon::Search);
    sbtVerificar = button("sbtVerificar", tr("Atualizar"), CommandIcon::Refresh);
    m_toolbarLayout->addWidget(separator(panBotoes));
    sbtCancelar = button("sbtCancelar", tr("Cancelar"), CommandIcon::Cancel);
    sbtConfirmar = button("sbtConfirmar", tr("Confirmar"), CommandIcon::Confirm);
    // Kept as a member because AddToolButton() uses it as the insertion point for the screens' own
    // buttons.
    m_tailSeparator = separator(panBotoes);
    m_toolbarLayout->addWidget(m_tailSeparator);
    sbtImprimir = button("sbtImprimir", tr("Imprimir"), CommandIcon::Print);
    sbtAjuda = button("sbtAjuda", tr("Ajuda"), CommandIcon::Help);
    sbtFechar = button("sbtFechar", tr("Fechar"), CommandIcon::Close);
    // The button stays created and wired, so a screen that offers help only has to show it.
    sbtAjuda->hide();
    m_toolbarLayout->addStretch(1);
    lblCodTela = named(new QLabel(panBotoes), "lblCodTela");
    lblCodTela->setToolTip(tr("Código da tela"));
    QFont small = lblCodTela->font();
    // Scales whatever font the label inherited: 10 points become 9.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    lblCodTela->setFont(small);
    lblCodTela->setForegroundRole(QPalette::PlaceholderText);
    m_toolbarLayout->addWidget(lblCodTela);

    // Nothing can be done before the screen has its data: the screen enables the commands.
    for (TFlatButton *b : {sbtIncluir, sbtAlterar, sbtExcluir, sbtProcurar, sbtVerificar, sbtCancelar, sbtConfirmar})
        b->setEnabled(false);
}

void TfrmPadrao::createPages()
{
    pgcPadrao = named(new TPageControl(this), "pgcPadrao");

    // Created without a parent; addTab() below hands the page to the page control.
    tshFolhaDados = named(new QWidget, "tshFolhaDados");
    auto *listLayout = new QVBoxLayout(tshFolhaDados);
    listLayout->setContentsMargins(0, 0, 0, 0);
    panDbgPadrao = named(new QFrame(tshFolhaDados), "panDbgPadrao");
    auto *panLayout = new QVBoxLayout(panDbgPadrao);
    panLayout->setContentsMargins(0, 0, 0, 0);
    scbFolhaDados = scrollBox(panDbgPadrao, "scbFolhaDados");
    panLayout->addWidget(scbFolhaDados);
    listLayout->addWidget(panDbgPadrao);
    dbgPadrao = named(new TDBGrid(scbFolhaDados->widget()), "dbgPadrao");
    dbgPadrao->SetDataSource(dtsPadrao);
    // Takes away the 6-pixel margins scrollBox() gives, so the grid fills the list page to its
    // edges.
    scbFolhaDados->widget()->layout()->setContentsMargins(0, 0, 0, 0);
    scbFolhaDados->widget()->layout()->addWidget(dbgPadrao);

    tshFormulario = named(new QWidget, "tshFormulario");
    auto *formLayout = new QVBoxLayout(tshFormulario);
    formLayout->setContentsMargins(0, 0, 0, 0);
    panFormulario = named(new QFrame(tshFormulario), "panFormulario");
    auto *formPanLayout = new QVBoxLayout(panFormulario);
    formPanLayout->setContentsMargins(0, 0, 0, 0);
    formPanLayout->setSpacing(0);
    scbFormulario = scrollBox(panFormulario, "scbFormulario");
    // A click on a lookup button must not hand the focus to the scroll area: that would run
    // the exit of the box being typed in, and a code chosen with the mouse would go unchecked.
    scbFormulario->setFocusPolicy(Qt::NoFocus);
    formPanLayout->addWidget(scbFormulario, 1);
    // Takes the focus when a screen moves it off its boxes; outside anything the screen adds.
    panFocoFormulario = named(new QFrame(panFormulario), "panFocoFormulario");
    panFocoFormulario->setFocusPolicy(Qt::StrongFocus);
    panFocoFormulario->setFixedHeight(6);
    panFocoFormulario->setToolTip(QString());
    formPanLayout->addWidget(panFocoFormulario);
    formLayout->addWidget(panFormulario);

    pgcPadrao->addTab(tshFolhaDados, tr("Folha de Dados"));
    pgcPadrao->addTab(tshFormulario, tr("Formulário"));
    // Assigned after both tabs are in, so adding them cannot run the handlers. `allow` is passed
    // on by reference, which lets pgcPadraoChanging() refuse the change of page.
    pgcPadrao->OnChanging = [this](bool &allow) { pgcPadraoChanging(pgcPadrao, allow); };
    pgcPadrao->OnChange = [this] { pgcPadraoChange(pgcPadrao); };
}

void TfrmPadrao::createNavigator()
{
    panNavigator = named(new QFrame(this), "panNavigator");
    panNavigator->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(panNavigator);
    layout->setContentsMargins(6, 2, 2, 2);
    dbtNome = named(new TDBText(panNavigator), "dbtNome");
    dbtNome->setTextInteractionFlags(Qt::NoTextInteraction);
    dbnPadrao = named(new TDBNavigator(panNavigator), "dbnPadrao");
    layout->addWidget(dbtNome, 1);
    layout->addWidget(dbnPadrao);

    pmnNavegar = named(new QMenu(this), "pmnNavegar");
    Primeiro1 = named(pmnNavegar->addAction(tr("&Primeiro")), "Primeiro1");
    Anterior1 = named(pmnNavegar->addAction(tr("&Anterior")), "Anterior1");
    Proximo1 = named(pmnNavegar->addAction(tr("Pró&ximo")), "Proximo1");
    Ultimo1 = named(pmnNavegar->addAction(tr("Ú&ltimo")), "Ultimo1");
    // With this policy a right click emits the signal below instead of opening a menu by itself.
    // The position arrives in the panel's coordinates and has to be mapped to the screen for
    // popup().
    panNavigator->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panNavigator, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmnNavegar->popup(panNavigator->mapToGlobal(pos)); });
    // The grid's menu: copy the selected rows, then the same navigation items.
    pmnGrade = named(new QMenu(this), "pmnGrade");
    pmnGrade->addAction(dbgPadrao->CopyAction());
    pmnGrade->addSeparator();
    // These are the same action objects as in pmnNavegar, not copies: connecting, disabling or
    // renaming one takes effect in both menus.
    pmnGrade->addActions({Primeiro1, Anterior1, Proximo1, Ultimo1});
    dbgPadrao->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view Qt gives this position relative to the viewport, not to the whole
    // widget; mapping from the grid itself would shift the menu by the size of the headers.
    connect(dbgPadrao, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmnGrade->popup(dbgPadrao->viewport()->mapToGlobal(pos)); });
}

void TfrmPadrao::createMenus()
{
    mnuPrincipal = named(new QMenuBar(this), "mnuPrincipal");
    // Keeps the bar inside the form on platforms that would otherwise move it to the desktop's
    // global menu bar, where it would be detached from its screen.
    mnuPrincipal->setNativeMenuBar(false);
    mnuOperacao = named(mnuPrincipal->addMenu(tr("&Operação")), "mnuOperacao");
    mnuListagem = named(mnuOperacao->addAction(tr("&Listagem")), "mnuListagem");
    mnuConfigImpressora = named(mnuOperacao->addAction(tr("&Configurar impressora")), "mnuConfigImpressora");
    mnuManutencao = named(mnuPrincipal->addMenu(tr("&Manutenção")), "mnuManutencao");
    mnuIncluir = named(mnuManutencao->addAction(tr("&Incluir")), "mnuIncluir");
    mnuAlterar = named(mnuManutencao->addAction(tr("&Alterar")), "mnuAlterar");
    mnuExcluir = named(mnuManutencao->addAction(tr("&Excluir")), "mnuExcluir");
    mnuProcurar = named(mnuManutencao->addAction(tr("&Procurar")), "mnuProcurar");
    mnuVerificar = named(mnuManutencao->addAction(tr("A&tualizar")), "mnuVerificar");
    mnuCancelar = named(mnuManutencao->addAction(tr("&Cancelar")), "mnuCancelar");
    mnuConfirmar = named(mnuManutencao->addAction(tr("C&onfirmar")), "mnuConfirmar");
    mnuExibir = named(mnuPrincipal->addMenu(tr("&Exibir")), "mnuExibir");
    mnuFolhaDados = named(mnuExibir->addAction(tr("&Folha de Dados")), "mnuFolhaDados");
    mnuFormulario = named(mnuExibir->addAction(tr("F&ormulário")), "mnuFormulario");
    mnuFolhaDados->setCheckable(true);
    mnuFormulario->setCheckable(true);
    // The filter goes on after the three base menus were added, so their arrival was not seen; the
    // loop below therefore watches each of them explicitly.
    mnuPrincipal->installEventFilter(this);
    for (QMenu *menu : {mnuOperacao, mnuManutencao, mnuExibir})
        watchMenu(menu);

    // The narrow shortcut context lets several open screens use the same keys without ambiguity:
    // only the form holding the focus answers. That context counts from the widgets an action
    // belongs to, so the action must be added to the form as well as to its menu.
    const auto keys = [this](QAction *item, QList<QKeySequence> sequences) {
        item->setShortcuts(sequences);
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(item); // active while the focus is anywhere in this form
    };
    keys(mnuIncluir, {QKeySequence(Qt::Key_Insert), QKeySequence(Qt::Key_F2)});
    keys(mnuExcluir, {QKeySequence(Qt::CTRL | Qt::Key_Delete)});
    keys(mnuProcurar, {QKeySequence(Qt::Key_F3)});
    keys(mnuVerificar, {QKeySequence(Qt::Key_F5)});
    keys(mnuCancelar, {QKeySequence(Qt::Key_Escape)});
    // Qt treats the main Return key and the keypad Enter as different keys, so both are listed.
    keys(mnuConfirmar, {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter),
                        QKeySequence(Qt::Key_F10)});
}

void TfrmPadrao::wireCommands()
{
    // Captures by value because the connection outlives this function. A virtual handler called
    // through the member pointer still resolves to the screen's override, and it receives the
    // control itself as sender.
    const auto click = [this](TFlatButton *button, void (TfrmPadrao::*handler)(QObject *)) {
        ConnectGuarded(button, &QAbstractButton::clicked, this, [this, button, handler] { (this->*handler)(button); });
    };
    click(sbtIncluir, &TfrmPadrao::sbtIncluirClick);
    click(sbtAlterar, &TfrmPadrao::sbtAlterarClick);
    click(sbtExcluir, &TfrmPadrao::sbtExcluirClick);
    click(sbtProcurar, &TfrmPadrao::sbtProcurarClick);
    click(sbtVerificar, &TfrmPadrao::sbtVerificarClick);
    click(sbtCancelar, &TfrmPadrao::sbtCancelarClick);
    click(sbtConfirmar, &TfrmPadrao::sbtConfirmarClick);
    click(sbtAjuda, &TfrmPadrao::sbtAjudaClick);
    click(sbtFechar, &TfrmPadrao::sbtFecharClick);

    const auto item = [this](QAction *action, void (TfrmPadrao::*handler)(QObject *)) {
        ConnectGuarded(action, &QAction::triggered, this, [this, action, handler] { (this->*handler)(action); });
    };
    item(mnuIncluir, &TfrmPadrao::mnuIncluirClick);
    item(mnuAlterar, &TfrmPadrao::mnuAlterarClick);
    item(mnuExcluir, &TfrmPadrao::mnuExcluirClick);
    item(mnuProcurar, &TfrmPadrao::mnuProcurarClick);
    item(mnuVerificar, &TfrmPadrao::mnuVerificarClick);
    item(mnuCancelar, &TfrmPadrao::mnuCancelarClick);
    item(mnuConfirmar, &TfrmPadrao::mnuConfirmarClick);
    item(Primeiro1, &TfrmPadrao::Primeiro1Click);
    item(Anterior1, &TfrmPadrao::Anterior1Click);
    item(Proximo1, &TfrmPadrao::Proximo1Click);
    item(Ultimo1, &TfrmPadrao::Ultimo1Click);
    ConnectGuarded(mnuFolhaDados, &QAction::triggered, this, [this] {
        pgcPadrao->SelectPage(tshFolhaDados);
        // Triggering a checkable item flips its mark. Choosing the list item while the list is
        // already showing would clear the mark with no page change to restore it, so the marks are
        // set again from the current page.
        UpdatePageMenu();
    });
    ConnectGuarded(mnuFormulario, &QAction::triggered, this, [this] {
        pgcPadrao->SelectPage(tshFormulario);
        UpdatePageMenu();
    });

    sbtIncluir->SetMenuItem(mnuIncluir);
    sbtAlterar->SetMenuItem(mnuAlterar);
    sbtExcluir->SetMenuItem(mnuExcluir);
    sbtProcurar->SetMenuItem(mnuProcurar);
    sbtVerificar->SetMenuItem(mnuVerificar);
    sbtCancelar->SetMenuItem(mnuCancelar);
    sbtConfirmar->SetMenuItem(mnuConfirmar);
}

// Installs the filter and also sets the visibility at once, since the items already in the menu
// will send no further event. Watching a menu twice is harmless: Qt keeps a single registration of
// the same filter.
void TfrmPadrao::watchMenu(QMenu *menu)
{
    menu->installEventFilter(this);
    showMenuWhenItHasItems(menu);
}

// A menu holding only separators and hidden items disappears from the bar, and returns when one
// real item becomes visible. The action changed here belongs to the menu's parent, so hiding a
// menu of the bar raises its event on the bar and not on the menu itself.
void TfrmPadrao::showMenuWhenItHasItems(QMenu *menu)
{
    bool any = false;
    for (const QAction *item : menu->actions())
        any = any || (item->isVisible() && !item->isSeparator());
    menu->menuAction()->setVisible(any);
}

bool TfrmPadrao::eventFilter(QObject *watched, QEvent *e)
{
    const QEvent::Type type = e->type();
    // Qt updates the widget's action list before it sends these events, so the recount already
    // sees an added item and no longer sees a removed one. For the bar, a changed or removed entry
    // needs no work, which also keeps a visibility change made by showMenuWhenItHasItems() from
    // looping back.
    if (type == QEvent::ActionAdded || type == QEvent::ActionChanged || type == QEvent::ActionRemoved) {
        if (watched == mnuPrincipal) {
            // A screen's own menu is watched as soon as it reaches the menu bar.
            if (type == QEvent::ActionAdded)
                if (QMenu *menu = static_cast<QActionEvent *>(e)->action()->menu())
                    watchMenu(menu);
        } else if (auto *menu = qobject_cast<QMenu *>(watched)) {
            showMenuWhenItHasItems(menu);
        }
    }
    // The events are only observed; the base result lets them go on to the bar or the menu.
    return QWidget::eventFilter(watched, e);
}

// Places a screen's button after the maintenance commands and before the separator that precedes
// print and close. Repeated calls keep their order: adding A and then B gives A, B, separator. A
// null button is ignored.
void TfrmPadrao::AddToolButton(TFlatButton *button)
{
    if (!button)
        return;
    button->setParent(panBotoes);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setMinimumWidth(64);
    m_toolbarLayout->insertWidget(m_toolbarLayout->indexOf(m_tailSeparator), button);
    // Needed because setParent() hides a widget, even one that was visible before.
    button->show();
}

void TfrmPadrao::SetPageEnabled(QWidget *page, bool enabled)
{
    pgcPadrao->SetPageEnabled(page, enabled);
}

bool TfrmPadrao::PageEnabled(const QWidget *page) const
{
    return pgcPadrao->PageEnabled(page);
}

// Derives both marks from the current page, so at most one is set; when a screen shows a page of
// its own, both are cleared.
void TfrmPadrao::UpdatePageMenu()
{
    mnuFolhaDados->setChecked(pgcPadrao->currentWidget() == tshFolhaDados);
    mnuFormulario->setChecked(pgcPadrao->currentWidget() == tshFormulario);
}

// Looks at the direct parent only. The result is null for a form that is its own window or sits
// inside some other widget, and callers take that as the standalone case.
QMdiSubWindow *TfrmPadrao::SubWindow() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void TfrmPadrao::Create()
{
    if (m_created)
        return;
    // If an override of FormCreate throws before it reaches the base handler, m_created stays
    // false and the next show or activation tries again.
    FormCreate(this);
    m_created = true;
}

// Runs on each change of parent and does nothing when the subwindow is the same. Moving to another
// one first drops the old connections, so the former frame can no longer activate this form, and
// clears the active flag so that the first activation in the new frame counts.
void TfrmPadrao::attachSubWindow()
{
    QMdiSubWindow *sub = SubWindow();
    if (sub == m_subWindow)
        return;
    if (m_subWindow)
        disconnect(m_subWindow, nullptr, this, nullptr);
    m_subWindow = sub;
    m_subWindowActive = false;
    if (!sub)
        return;
    // A click on a flat button must not hand the focus to the frame (see TFlatButton).
    sub->setFocusPolicy(Qt::NoFocus);
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates, Qt::WindowStates now) {
                // The signal comes for every state change, not just for activation. Maximizing an
                // active subwindow reports active again, and the flag keeps that from running
                // FormActivate a second time; only a pass through the inactive state arms it
                // again.
                const bool active = now.testFlag(Qt::WindowActive);
                if (active && !m_subWindowActive) {
                    m_subWindowActive = true;
                    runActivate();
                } else if (!active) {
                    m_subWindowActive = false;
                }
            });
}

// Creation and activation share one guard, so if Create() throws, FormActivate is not run on a
// half-built screen.
void TfrmPadrao::runActivate()
{
    RunGuarded([this] {
        Create();
        FormActivate(this);
    });
}

bool TfrmPadrao::event(QEvent *e)
{
    switch (e->type()) {
    // Placing the form in an MDI subwindow gives it a new parent, which makes this the moment to
    // start following that frame.
    case QEvent::ParentChange:
        attachSubWindow();
        break;
    case QEvent::WindowActivate:
        // Qt also sends this event to the children of the activated window. The test limits it to
        // a form that is its own window; inside an MDI area the subwindow's state signal does the
        // work, and without the test activation could run twice.
        if (isWindow())
            runActivate();
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void TfrmPadrao::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Covers a form that is shown without being activated. If activation came first, the form is
    // already created and nothing happens here.
    if (!m_created)
        RunGuarded([this] { Create(); });
}

void TfrmPadrao::closeEvent(QCloseEvent *e)
{
    CloseAction action = CloseAction::Free;
    // Assumes failure until FormClose has returned, so a handler that throws or aborts leaves the
    // form open, just as CloseAction::None does.
    bool failed = true;
    RunGuarded([&] {
        FormClose(this, action);
        failed = false;
    });
    if (failed || action == CloseAction::None) {
        e->ignore();
        return;
    }
    QMdiSubWindow *sub = SubWindow();
    switch (action) {
    case CloseAction::Hide:
        if (sub) {
            // A closing subwindow asks its inner form first, so ignoring the event here cancels
            // the close of the frame as well. The frame is then hidden with the form still in it,
            // ready to be shown again.
            e->ignore();
            sub->hide();
            return;
        }
        e->accept();
        return;
    case CloseAction::Minimize:
        e->ignore();
        if (sub)
            sub->showMinimized();
        else
            showMinimized();
        return;
    case CloseAction::Free:
        e->accept();
        // The frame is the one to be deleted, and the form goes with it as its child. Setting the
        // attribute this late is enough, because Qt reads it after the close event has been
        // accepted.
        if (sub)
            sub->setAttribute(Qt::WA_DeleteOnClose);
        else
            setAttribute(Qt::WA_DeleteOnClose);
        return;
    // Already handled by the early return above; the case is here so that the switch names each
    // action.
    case CloseAction::None:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Base handlers

void TfrmPadrao::FormCreate(QObject *)
{
    // Set here as well as in Create(), so a show or activation set off by the rest of an override
    // does not start a second creation, provided the override calls this handler first. A direct
    // call of FormCreate counts as creation too.
    m_created = true;
    UpdatePageMenu();
}

void TfrmPadrao::FormActivate(QObject *)
{
    UpdatePageMenu();
}

void TfrmPadrao::FormClose(QObject *, CloseAction &action)
{
    // Overwrites whatever action was set before, so an override that wants Hide, Minimize or None
    // must choose it after calling this handler.
    action = CloseAction::Free;
}

// Leaves the flag untouched, so the base never refuses a change of page.
void TfrmPadrao::pgcPadraoChanging(QObject *, bool &)
{
}

void TfrmPadrao::pgcPadraoChange(QObject *)
{
    UpdatePageMenu();
}

void TfrmPadrao::sbtIncluirClick(QObject *)
{
    ClientDataSet *ds = dtsPadrao->DataSet();
    // Only a missing dataset is refused; unlike changing and deleting, inserting needs no current
    // record, so an empty dataset is accepted.
    if (!ds) {
        MensErro(msgGeral->Msg(QStringLiteral("SemDados")), true);
        return;
    }
    ds->Insert();
}

void TfrmPadrao::sbtAlterarClick(QObject *)
{
    ClientDataSet *ds = dtsPadrao->DataSet();
    // The order of the tests matters: the null test guards the two calls, and IsEmpty() is asked
    // only of an open dataset. All three cases give the same "no record" message.
    if (!ds || !ds->Active() || ds->IsEmpty()) {
        MensErro(msgGeral->Msg(QStringLiteral("SemReg")), true);
        return;
    }
    ds->Edit();
}

void TfrmPadrao::sbtExcluirClick(QObject *)
{
    ClientDataSet *ds = dtsPadrao->DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty()) {
        MensErro(msgGeral->Msg(QStringLiteral("SemReg")), true);
        return;
    }
    // Delete() below relies on Abort() not returning: any answer other than Yes ends the command
    // there. An override that calls this handler must expect that code after the call may not run.
    if (msgGeral->ShowMsg(QStringLiteral("Excl"), UiServices::MessageKind::Confirmation,
                          int(UiServices::Button::Yes) | int(UiServices::Button::No))
        != UiServices::Button::Yes)
        Abort();
    ds->Delete();
}

void TfrmPadrao::sbtProcurarClick(QObject *)
{
    Procura(dtsPadrao->DataSet());
}

void TfrmPadrao::sbtVerificarClick(QObject *)
{
    // Works through the grid's model and does nothing while the grid has none.
    if (DataSetTableModel *model = dbgPadrao->Model())
        model->refreshColumns();
}

void TfrmPadrao::sbtCancelarClick(QObject *)
{
    ClientDataSet *ds = dtsPadrao->DataSet();
    // Outside an edit the command ends without asking, so Escape pressed while browsing raises no
    // question.
    if (!editing(ds))
        return;
    if (msgGeral->ShowMsg(QStringLiteral("Canc"), UiServices::MessageKind::Confirmation,
                          int(UiServices::Button::Yes) | int(UiServices::Button::No))
        != UiServices::Button::Yes)
        Abort();
    ds->Cancel();
}

void TfrmPadrao::sbtConfirmarClick(QObject *)
{
    ClientDataSet *ds = dtsPadrao->DataSet();
    // Posts only when there is an edit or insert to finish; otherwise the confirm keys have no
    // effect on the dataset.
    if (editing(ds))
        ds->Post();
}

void TfrmPadrao::sbtAjudaClick(QObject *)
{
    msgGeral->ShowMsg(QStringLiteral("SemAjuda"), UiServices::MessageKind::Information, int(UiServices::Button::Ok));
}

void TfrmPadrao::sbtFecharClick(QObject *)
{
    // Closes the frame and not just the form inside it, which would leave an empty subwindow. The
    // frame's close comes back to closeEvent(), so FormClose decides in both cases.
    if (QMdiSubWindow *sub = SubWindow())
        sub->close();
    else
        close();
}

// The menu handlers click the button instead of calling its handler. click() does nothing on a
// disabled button, so disabling a toolbar button also blocks its menu item and shortcut keys, and
// the handler sees the button as sender whichever way the command came.
void TfrmPadrao::mnuIncluirClick(QObject *) { sbtIncluir->click(); }
void TfrmPadrao::mnuAlterarClick(QObject *) { sbtAlterar->click(); }
void TfrmPadrao::mnuExcluirClick(QObject *) { sbtExcluir->click(); }
void TfrmPadrao::mnuProcurarClick(QObject *) { sbtProcurar->click(); }
void TfrmPadrao::mnuVerificarClick(QObject *) { sbtVerificar->click(); }
void TfrmPadrao::mnuCancelarClick(QObject *) { sbtCancelar->click(); }
void TfrmPadrao::mnuConfirmarClick(QObject *) { sbtConfirmar->click(); }

// The four moves share one condition: an open dataset and an enabled navigator panel. Disabling
// panNavigator therefore also stops these items in the grid's menu, which the panel does not
// contain.
void TfrmPadrao::Primeiro1Click(QObject *)
{
    if (ClientDataSet *ds = dtsPadrao->DataSet(); ds && ds->Active() && panNavigator->isEnabled())
        ds->First();
}

void TfrmPadrao::Anterior1Click(QObject *)
{
    if (ClientDataSet *ds = dtsPadrao->DataSet(); ds && ds->Active() && panNavigator->isEnabled())
        ds->Prior();
}

void TfrmPadrao::Proximo1Click(QObject *)
{
    if (ClientDataSet *ds = dtsPadrao->DataSet(); ds && ds->Active() && panNavigator->isEnabled())
        ds->Next();
}

void TfrmPadrao::Ultimo1Click(QObject *)
{
    if (ClientDataSet *ds = dtsPadrao->DataSet(); ds && ds->Active() && panNavigator->isEnabled())
        ds->Last();
}
