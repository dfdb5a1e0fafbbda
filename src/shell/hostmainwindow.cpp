/*
 * Puts the menus, the MDI area and the session status bar together and registers the window as the
 * host's shell. Menu actions lead to modules, the manual, the password dialog or the about box.
 * The status texts are read again from the session at start, after a module is opened and whenever
 * another sub-window becomes active. Closing the window first asks the screens to close, and one
 * that stays visible stops it.
 */
#include "shell/hostmainwindow.h"

#include "shell/changepassworddialog.h"

#include "core/databaseaddress.h"
#include "host/forms/tfrmpadrao.h"
#include "host/guard.h"
#include "host/help/manual.h"
#include "host/session.h"
#include "host/shellcontext.h"
#include "host/ui/uiservices.h"
#include "shell/moduleopener.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>

namespace {

// Gives a dash without a branch, the short local date when there is one, and "indisponível" both
// for an invalid date and for an exception. Nothing derived from std::exception gets out, so the
// status bar and the about text can call it freely.
QString processingDateText()
{
    const QString branch = FiliProc();
    if (branch.isEmpty())
        return QStringLiteral("—");
    try {
        const QDate date = DataProc(branch);
        if (date.isValid())
            return QLocale().toString(date, QLocale::ShortFormat);
    } catch (const std::exception &) {
        // The shared database may be unreachable at start; the screens report it when they use it.
    }
    return QStringLiteral("indisponível");
}

QString serverText()
{
    return QStringLiteral("%1:%2").arg(WebURL()).arg(WebPort());
}

// Branch 12 reads "12", or "12 (exclusiva)" when ModuFili() holds; without a branch the flag is
// not looked at.
QString branchText()
{
    const QString branch = FiliProc();
    if (branch.isEmpty())
        return QStringLiteral("—");
    return ModuFili() ? QStringLiteral("%1 (exclusiva)").arg(branch) : branch;
}

} // namespace

HostMainWindow::HostMainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_mdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(QStringLiteral("Gestão"));
    m_mdiArea->setObjectName(QStringLiteral("mdiPrincipal"));
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setBackground(palette().dark());
    setCentralWidget(m_mdiArea);
    // The order matters: the menus connect to the MDI area, which must exist by now, and
    // refreshStatus() writes to labels that buildStatusBar() creates. The activation signal is
    // therefore connected after both.
    buildMenus();
    buildStatusBar();
    // Registers this window and its MDI area with the host; the destructor takes the registration
    // back.
    SetHostShell(this, m_mdiArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &HostMainWindow::refreshStatus);
    refreshStatus();
}

HostMainWindow::~HostMainWindow()
{
    // Sub-windows destroyed with the MDI area must not call back into a half-destroyed window.
    disconnect(m_mdiArea, nullptr, this, nullptr);
    // Withdraws the registration only if it is still this window's, so a shell registered since
    // then stays in place.
    if (HostMainForm() == this)
        SetHostShell(nullptr, nullptr);
}

void HostMainWindow::changePassword()
{
    // The empty function makes the dialog use its default, the sign-in client. The success message
    // depends on Accepted, which confirm() gives only after an empty answer.
    ChangePasswordDialog dialog(ChangePasswordDialog::ChangeFn{}, this);
    if (UiServices::instance().execModal(dialog) == QDialog::Accepted)
        UiServices::instance().showMessage(UiServices::MessageKind::Information, QStringLiteral("Senha trocada."));
}

void HostMainWindow::buildMenus()
{
    QMenu *arquivo = menuBar()->addMenu(QStringLiteral("&Arquivo"));
    arquivo->setObjectName(QStringLiteral("mnuArquivo"));
    QAction *senha = arquivo->addAction(QStringLiteral("&Trocar senha..."), this, &HostMainWindow::changePassword);
    senha->setObjectName(QStringLiteral("mnuTrocarSenha"));
    arquivo->addSeparator();
    // Goes through close() and not straight to quitting, so closeEvent() still lets the screens
    // refuse.
    QAction *sair = arquivo->addAction(QStringLiteral("Sai&r"), this, &QWidget::close);
    sair->setObjectName(QStringLiteral("mnuSair"));
    sair->setShortcut(QKeySequence::Quit);

    QMenu *modulos = menuBar()->addMenu(QStringLiteral("&Módulos"));
    modulos->setObjectName(QStringLiteral("mnuModulos"));
    QAction *despesas = modulos->addAction(QStringLiteral("&Lançamento de Despesas"), this,
                                           [this] { openModule(QStringLiteral("Pkg_qvr56200")); });
    despesas->setObjectName(QStringLiteral("mnuLancDesp"));
    modulos->addSeparator();
    QAction *abrir = modulos->addAction(QStringLiteral("&Abrir módulo..."), this, [this] {
        const auto name = UiServices::instance().askText(QStringLiteral("Abrir módulo"),
                                                         QStringLiteral("Nome do módulo:"), QString());
        // An answer without a value, or one of spaces alone, opens nothing. The name is passed on
        // trimmed, so stray spaces do not become part of the module name.
        if (name && !name->trimmed().isEmpty())
            openModule(name->trimmed());
    });
    abrir->setObjectName(QStringLiteral("mnuAbrirModulo"));

    QMenu *janela = menuBar()->addMenu(QStringLiteral("&Janela"));
    janela->setObjectName(QStringLiteral("mnuJanela"));
    janela->addAction(QStringLiteral("&Cascata"), m_mdiArea, &QMdiArea::cascadeSubWindows);
    janela->addAction(QStringLiteral("&Lado a lado"), m_mdiArea, &QMdiArea::tileSubWindows);
    janela->addSeparator();
    janela->addAction(QStringLiteral("&Fechar todas"), m_mdiArea, &QMdiArea::closeAllSubWindows);

    QMenu *ajuda = menuBar()->addMenu(QStringLiteral("A&juda"));
    ajuda->setObjectName(QStringLiteral("mnuAjuda"));
    QAction *manualItem = ajuda->addAction(QStringLiteral("&Manual"), this, [this] { openManual(false); });
    manualItem->setObjectName(QStringLiteral("mnuManual"));
    // F1 anywhere in the window: the page of the active screen (the first page without one).
    QAction *screenHelp = new QAction(QStringLiteral("Ajuda da tela"), this);
    screenHelp->setObjectName(QStringLiteral("actAjudaTela"));
    screenHelp->setShortcut(QKeySequence::HelpContents);
    screenHelp->setShortcutContext(Qt::WindowShortcut);
    connect(screenHelp, &QAction::triggered, this, [this] { openManual(true); });
    // An action's shortcut works only once the action belongs to a widget. This one is in no menu,
    // so it is added to the window itself.
    addAction(screenHelp);
    // With two window-wide actions on the same key Qt would find F1 ambiguous and trigger neither,
    // so this one gets the narrower context.
    manualItem->setShortcut(QKeySequence::HelpContents);
    manualItem->setShortcutContext(Qt::WidgetShortcut); // shown in the menu; F1 itself is the action above
    ajuda->addSeparator();
    QAction *sobre = ajuda->addAction(QStringLiteral("&Sobre"), this, &HostMainWindow::showAbout);
    sobre->setObjectName(QStringLiteral("mnuSobre"));
}

// Empty when no sub-window is active or its widget is not a TfrmPadrao; openManual() passes that
// on as the request for the first page.
QString HostMainWindow::activeHelpPage() const
{
    if (QMdiSubWindow *sub = m_mdiArea->activeSubWindow())
        if (auto *form = qobject_cast<TfrmPadrao *>(sub->widget()))
            return form->HelpPage();
    return {};
}

// With false the active screen is ignored and the page is empty. The page is looked up inside
// RunGuarded too, so an exception from HelpPage() takes the same route as one from the manual.
void HostMainWindow::openManual(bool activeScreen)
{
    RunGuarded([&] { manual::open(activeScreen ? activeHelpPage() : QString()); });
}

void HostMainWindow::buildStatusBar()
{
    // Permanent widgets sit at the right end of the bar and are not covered by temporary status
    // messages.
    auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setContentsMargins(6, 0, 6, 0);
        statusBar()->addPermanentWidget(l);
        return l;
    };
    m_lblFilial = label("lblFilial");
    m_lblDataProc = label("lblDataProc");
    m_lblOperador = label("lblOperador");
    m_lblServidor = label("lblServidor");
}

// Also sets the window title from the branch. It asks DataProc for the date on every call when
// there is a branch, so frequent callers pay for that lookup each time.
void HostMainWindow::refreshStatus()
{
    m_lblFilial->setText(QStringLiteral("Filial: %1").arg(branchText()));
    m_lblDataProc->setText(QStringLiteral("Data de processamento: %1").arg(processingDateText()));
    const QString op = Operador();
    m_lblOperador->setText(QStringLiteral("Operador: %1").arg(op.isEmpty() ? QStringLiteral("—") : op));
    m_lblServidor->setText(QStringLiteral("Servidor: %1").arg(serverText()));
    const QString branch = FiliProc();
    setWindowTitle(branch.isEmpty() ? QStringLiteral("Gestão")
                                    : QStringLiteral("Gestão — Filial %1").arg(branch));
}

bool HostMainWindow::openModule(const QString &name)
{
    // The status is read again even when the entry failed, because the module may have changed the
    // session before it stopped.
    const bool opened = OpenModuleByName(name);
    refreshStatus();
    return opened;
}

QString HostMainWindow::aboutText()
{
    const Session &session = Session::instance();
    // The address is shown only through redact(), not as it stands in the session.
    const QString database = session.databaseAddress.isEmpty()
                                 ? QStringLiteral("(não configurado)")
                                 : core::DatabaseAddress::redact(session.databaseAddress);
    const QString op = Operador();
    // All six values go into one arg() call, which replaces the markers in a single pass. With
    // chained calls, a "%5" inside an operator name would be taken for a marker.
    return QStringLiteral("Gestão — Lançamento de Despesas\n"
                          "Versão %1\n\n"
                          "Sessão\n"
                          "Filial: %2\n"
                          "Data de processamento: %3\n"
                          "Operador: %4\n"
                          "Servidor de aplicação: %5\n"
                          "Banco de dados: %6")
        .arg(QCoreApplication::applicationVersion(), branchText(), processingDateText(),
             op.isEmpty() ? QStringLiteral("—") : op, serverText(), database);
}

void HostMainWindow::showAbout()
{
    UiServices::instance().showMessage(UiServices::MessageKind::Information, aboutText());
}

void HostMainWindow::closeEvent(QCloseEvent *event)
{
    // The screens run their close handlers (connections are closed, flags reset) before the
    // application goes; a screen that refuses keeps the application open.
    m_mdiArea->closeAllSubWindows();
    // A sub-window can be closed and still be listed, hidden, until it is deleted. Only a visible
    // one means that a screen refused, so the list being non-empty is not enough to keep the
    // application open.
    if (!m_mdiArea->subWindowList().isEmpty()) {
        bool anyVisible = false;
        for (QMdiSubWindow *sub : m_mdiArea->subWindowList())
            anyVisible = anyVisible || sub->isVisible();
        if (anyVisible) {
            event->ignore();
            return;
        }
    }
    event->accept();
}
