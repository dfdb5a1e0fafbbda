#pragma once

#include "host/hostexport.h"
#include "host/forms/closeaction.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class DataSource;
class QAction;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QScrollArea;
class TDBGrid;
class TDBNavigator;
class TDBText;
class TFlatButton;
class TMessages;
class TPageControl;

// The standard maintenance form every maintenance screen of the host derives from. It lives in
// a QMdiSubWindow of the main window (or as a window of its own when there is no MDI area).
//
// Controls, all public and named as the screens know them (object names the same):
//   toolbar panBotoes: sbtIncluir, sbtAlterar, sbtExcluir | sbtProcurar, sbtVerificar |
//     sbtCancelar, sbtConfirmar | (AddToolButton puts a screen's buttons here) | sbtImprimir,
//     sbtAjuda (hidden), sbtFechar; lblCodTela (the screen code) at the right end
//   pgcPadrao (TPageControl): tshFolhaDados > panDbgPadrao > scbFolhaDados > dbgPadrao, and
//     tshFormulario > panFormulario > scbFormulario, plus panFocoFormulario: a focusable strip
//     of the form page outside whatever the screen puts in scbFormulario, for moving the focus
//     off the screen's boxes. scbFolhaDados->widget() and scbFormulario->widget() have a
//     QVBoxLayout where screens add their controls.
//   panNavigator: dbtNome (TDBText) and dbnPadrao (TDBNavigator); pop-up pmnNavegar with
//     Primeiro1, Anterior1, Proximo1, Ultimo1 (on the navigation bar; the grid's pmnGrade has
//     the grid's copy command before them)
//   menu bar mnuPrincipal: mnuOperacao (mnuListagem, mnuConfigImpressora), mnuManutencao
//     (mnuIncluir, mnuAlterar, mnuExcluir, mnuProcurar, mnuVerificar, mnuCancelar,
//     mnuConfirmar), mnuExibir (mnuFolhaDados, mnuFormulario: checkable)
//   A menu of mnuPrincipal whose items are all hidden is hidden too (a screen that hides an
//   item never leaves an empty menu behind), and shown again when an item shows.
//   msgPadrao: the screen's messages (the screen gives its lines: msgPadrao->SetLines(...));
//   msgGeral: general messages ("Canc", "Excl", "SemReg"); dtsPadrao: the data source of the
//   grid, the navigation bar and the standard commands (dtsPadrao->SetDataSet(...)).
//
// Handlers. A derived screen answers an event by overriding the virtual handler of the same
// name and calls the base handler where it wants the base behaviour (TfrmPadrao::FormCreate
// first, TfrmPadrao::FormClose last, as screens usually do). Every toolbar click, menu item,
// page change and activation reaches its handler through the action guard. Menu items of the
// commands click their button (which copies its enabled state to them); mnuFolhaDados and
// mnuFormulario switch pages as the person would. The screen binds sbtImprimir, mnuListagem
// and mnuConfigImpressora itself (the base has no print of its own).
//   Shortcuts: Insert/F2 new, Ctrl+Enter/F10 confirm, Esc cancel, F3 search, F5 refresh,
//   Ctrl+Del delete.
//
// Life cycle:
//   creation: construct the screen, then call Create() (or the screen's FormCreate): it runs
//     FormCreate once; exceptions reach the caller, which destroys the form. A form shown
//     without having been created runs Create() on its first show, under the guard.
//   activation: FormActivate runs each time the form's MDI sub-window becomes the active one,
//     or the form, as a window of its own, becomes the active window.
//   close: FormClose runs when the form or its sub-window is closed (sbtFechar, the window's
//     close button); `action` starts as CloseAction::Free and decides what happens (None
//     refuses the close). An exception in FormClose refuses the close too.
class GESTAO_HOST_EXPORT TfrmPadrao : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmPadrao(QWidget *parent = nullptr);
    ~TfrmPadrao() override;

    // Runs FormCreate once (see above).
    void Create();
    bool Created() const { return m_created; }
    int HelpContext() const { return m_helpContext; }
    void SetHelpContext(int context) { m_helpContext = context; }
    // The manual's page of this screen (F1 opens it; empty: the manual's first page).
    QString HelpPage() const { return m_helpPage; }
    void SetHelpPage(const QString &page) { m_helpPage = page; }
    // The sub-window the form lives in, when it is an MDI child.
    QMdiSubWindow *SubWindow() const;

    // A screen's own toolbar button, placed after the standard commands (before print).
    void AddToolButton(TFlatButton *button);
    void SetPageEnabled(QWidget *page, bool enabled);
    bool PageEnabled(const QWidget *page) const;

    // ---- toolbar ----
    QFrame *panBotoes = nullptr;
    TFlatButton *sbtIncluir = nullptr;
    TFlatButton *sbtAlterar = nullptr;
    TFlatButton *sbtExcluir = nullptr;
    TFlatButton *sbtProcurar = nullptr;
    TFlatButton *sbtVerificar = nullptr;
    TFlatButton *sbtCancelar = nullptr;
    TFlatButton *sbtConfirmar = nullptr;
    TFlatButton *sbtImprimir = nullptr;
    TFlatButton *sbtAjuda = nullptr;
    TFlatButton *sbtFechar = nullptr;
    QLabel *lblCodTela = nullptr;

    // ---- pages ----
    TPageControl *pgcPadrao = nullptr;
    QWidget *tshFolhaDados = nullptr;
    QFrame *panDbgPadrao = nullptr;
    QScrollArea *scbFolhaDados = nullptr;
    TDBGrid *dbgPadrao = nullptr;
    QWidget *tshFormulario = nullptr;
    QFrame *panFormulario = nullptr;
    QScrollArea *scbFormulario = nullptr;
    QFrame *panFocoFormulario = nullptr;

    // ---- navigation ----
    QFrame *panNavigator = nullptr;
    TDBText *dbtNome = nullptr;
    TDBNavigator *dbnPadrao = nullptr;
    QMenu *pmnNavegar = nullptr;
    QMenu *pmnGrade = nullptr; // the grid's: copy, then the navigation items
    QAction *Primeiro1 = nullptr;
    QAction *Anterior1 = nullptr;
    QAction *Proximo1 = nullptr;
    QAction *Ultimo1 = nullptr;

    // ---- menu ----
    QMenuBar *mnuPrincipal = nullptr;
    QMenu *mnuOperacao = nullptr;
    QAction *mnuListagem = nullptr;
    QAction *mnuConfigImpressora = nullptr;
    QMenu *mnuManutencao = nullptr;
    QAction *mnuIncluir = nullptr;
    QAction *mnuAlterar = nullptr;
    QAction *mnuExcluir = nullptr;
    QAction *mnuProcurar = nullptr;
    QAction *mnuVerificar = nullptr;
    QAction *mnuCancelar = nullptr;
    QAction *mnuConfirmar = nullptr;
    QMenu *mnuExibir = nullptr;
    QAction *mnuFolhaDados = nullptr;
    QAction *mnuFormulario = nullptr;

    // ---- messages and data ----
    TMessages *msgPadrao = nullptr;
    TMessages *msgGeral = nullptr;
    DataSource *dtsPadrao = nullptr;

    // ---- handlers ----
    virtual void FormCreate(QObject *sender);
    virtual void FormActivate(QObject *sender);
    virtual void FormClose(QObject *sender, CloseAction &action);
    virtual void pgcPadraoChanging(QObject *sender, bool &allowChange);
    virtual void pgcPadraoChange(QObject *sender);
    // dtsPadrao's dataset into insert state with a new empty row.
    virtual void sbtIncluirClick(QObject *sender);
    // The current row into edit state.
    virtual void sbtAlterarClick(QObject *sender);
    // Asks "Confirma a exclusão do registro?"; No ends with the silent abort, Yes deletes the
    // current row.
    virtual void sbtExcluirClick(QObject *sender);
    virtual void sbtProcurarClick(QObject *sender);  // Procura over the dataset
    virtual void sbtVerificarClick(QObject *sender); // shows the dataset's rows again
    // Asks "Canc" while a row is open; Yes cancels it, No ends with the silent abort.
    virtual void sbtCancelarClick(QObject *sender);
    // Posts an open row; nothing when none is open.
    virtual void sbtConfirmarClick(QObject *sender);
    virtual void sbtAjudaClick(QObject *sender);
    virtual void sbtFecharClick(QObject *sender); // closes the form (its sub-window)
    virtual void mnuIncluirClick(QObject *sender);
    virtual void mnuAlterarClick(QObject *sender);
    virtual void mnuExcluirClick(QObject *sender);
    virtual void mnuProcurarClick(QObject *sender);
    virtual void mnuVerificarClick(QObject *sender);
    virtual void mnuCancelarClick(QObject *sender);
    virtual void mnuConfirmarClick(QObject *sender);
    // Navigation items: move dtsPadrao's dataset while panNavigator is enabled.
    virtual void Primeiro1Click(QObject *sender);
    virtual void Anterior1Click(QObject *sender);
    virtual void Proximo1Click(QObject *sender);
    virtual void Ultimo1Click(QObject *sender);

    // The general messages of every maintenance form.
    static QStringList MensagensGerais();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // Check marks of mnuFolhaDados / mnuFormulario from the current page.
    void UpdatePageMenu();

private:
    void createToolbar();
    void createPages();
    void createNavigator();
    void createMenus();
    void wireCommands();
    void attachSubWindow();
    void runActivate();
    void watchMenu(QMenu *menu);
    static void showMenuWhenItHasItems(QMenu *menu);

    bool m_created = false;
    bool m_subWindowActive = false;
    int m_helpContext = 0;
    QString m_helpPage;
    QHBoxLayout *m_toolbarLayout = nullptr;
    QWidget *m_tailSeparator = nullptr;
    QPointer<QMdiSubWindow> m_subWindow;
    std::unique_ptr<TMessages> m_msgPadrao;
    std::unique_ptr<TMessages> m_msgGeral;
};
