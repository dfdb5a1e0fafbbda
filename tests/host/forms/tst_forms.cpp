// The standard maintenance form: its life cycle (creation, activation in the MDI area, close),
// the base commands over dtsPadrao, menu items and shortcuts, pages and the focus rules.
#include "host/abort.h"
#include "host/data/clientdataset.h"
#include "host/data/datasource.h"
#include "host/forms/tfrmpadrao.h"
#include "host/messages.h"
#include "support/scriptedui.h"
#include "host/ui/tdbedit.h"
#include "host/ui/tdbgrid.h"
#include "host/ui/tflatbutton.h"
#include "host/ui/tpagecontrol.h"

#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest>

using Button = UiServices::Button;

namespace {
// A small screen over a branch list with one box on the form page.
class Screen : public TfrmPadrao
{
public:
    // Fills the data set and binds it to dtsPadrao before the form is created, so the events find
    // two rows. The log belongs to the test and must outlive the screen. It may be null.
    explicit Screen(QStringList *log = nullptr)
        : m_log(log)
    {
        cds.AddField("CDFILIAL", core::FieldType::String, 4, "Filial");
        cds.AddField("NMFILIAL", core::FieldType::String, 30, "Nome");
        cds.CreateDataSet();
        for (const char *code : {"0001", "0002"}) {
            cds.Append();
            cds.FieldByName("CDFILIAL").SetAsString(code);
            cds.Post();
        }
        // Appending leaves the cursor on the last row, so it is put back on 0001, where the tests
        // start.
        cds.First();
        dtsPadrao->SetDataSet(&cds);
        medFilial = new TDBEdit(scbFormulario->widget());
        medFilial->setObjectName("medFilial");
        medFilial->SetDataSource(dtsPadrao);
        medFilial->SetDataField("CDFILIAL");
        // Counts how often the box is left, which the focus tests use to tell a real exit from a
        // command run with the focus still in place.
        medFilial->OnExit = [this] { exits++; };
        scbFormulario->widget()->layout()->addWidget(medFilial);
        // The base form starts with these buttons disabled, and a disabled button ignores clicks.
        for (TFlatButton *b : {sbtIncluir, sbtExcluir, sbtConfirmar, sbtCancelar, sbtProcurar})
            b->setEnabled(true);
    }
    // The note comes before the throw, so a failed creation is logged too. The data page is
    // selected last and replaces the designed page.
    void FormCreate(QObject *sender) override
    {
        TfrmPadrao::FormCreate(sender);
        note("create");
        if (failCreate)
            throw std::runtime_error("sem conexão");
        pgcPadrao->setCurrentWidget(tshFolhaDados);
    }
    void FormActivate(QObject *sender) override
    {
        TfrmPadrao::FormActivate(sender);
        note("activate");
    }
    void FormClose(QObject *sender, CloseAction &action) override
    {
        note("close");
        TfrmPadrao::FormClose(sender, action);
        // Set after the base has chosen its action, so that the refusal has the last word.
        if (refuseClose)
            action = CloseAction::None;
    }
    // Does not call the base, so a search does nothing here but leave its note.
    void sbtProcurarClick(QObject *sender) override
    {
        note("procurar");
        Q_UNUSED(sender);
    }
    void note(const QString &what)
    {
        // Entries read like "a:create". The object name must be set before the first event, or the
        // part before the colon is empty.
        if (m_log)
            *m_log << objectName() + ":" + what;
    }

    ClientDataSet cds;
    TDBEdit *medFilial = nullptr;
    int exits = 0;
    bool failCreate = false;
    bool refuseClose = false;
    QStringList *m_log;
};

// A shown main window with an MDI area. Main owns the area and, through it, the sub-windows and
// their forms, so these go when the struct does. Tests declare the log first so that it outlives
// them.
struct Mdi
{
    Mdi()
    {
        area = new QMdiArea(&main);
        main.setCentralWidget(area);
        main.resize(1000, 700);
        main.show();
    }
    QMdiSubWindow *add(TfrmPadrao *form)
    {
        QMdiSubWindow *sub = area->addSubWindow(form);
        // Closing the sub-window deletes it together with the form inside, so forms passed here
        // must be on the heap.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        sub->showNormal();
        // Asks for activation explicitly. If showing the sub-window already made it active, this
        // adds no second activation.
        area->setActiveSubWindow(sub);
        return sub;
    }
    QMainWindow main;
    QMdiArea *area;
};
} // namespace

// Screens used alone live on the stack, those placed in an MDI area on the heap. Tests that may
// ask or report something create the scripted UI first, so it is there before the form and
// outlives it.
class tst_forms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    // --- life cycle ---

    void createShouldRunFormCreateOnceAndPassItsFailure()
    {
        QStringList log;
        Screen screen(&log);
        screen.setObjectName("a");
        QVERIFY(!screen.Created());
        QCOMPARE(screen.pgcPadrao->currentWidget(), screen.tshFormulario); // as designed
        screen.Create();
        screen.Create();
        // One entry after two calls: the second Create() must not run FormCreate again.
        QCOMPARE(log, QStringList({"a:create"}));
        QCOMPARE(screen.pgcPadrao->currentWidget(), screen.tshFolhaDados);

        Screen failing(&log);
        failing.failCreate = true;
        // The exception has to leave Create(), so that the caller learns that the screen did not
        // open.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, failing.Create());
    }

    void aFormShownWithoutCreateShouldCreateItselfFirst()
    {
        ScriptedUiServices ui;
        QStringList log;
        Mdi mdi;
        auto *screen = new Screen(&log);
        screen->setObjectName("a");
        mdi.add(screen);
        // Create() was never called here, so showing the form must do it, and before the first
        // activation. The check retries because events may still be pending.
        QTRY_COMPARE(log, QStringList({"a:create", "a:activate"}));
        QCOMPARE(screen->SubWindow()->focusPolicy(), Qt::NoFocus);
    }

    void formActivateShouldRunOnEveryActivationOfItsSubWindow()
    {
        ScriptedUiServices ui;
        QStringList log;
        Mdi mdi;
        auto *a = new Screen(&log);
        a->setObjectName("a");
        a->Create();
        auto *b = new Screen(&log);
        b->setObjectName("b");
        b->Create();
        // Adding a activates it, then adding b activates b. With the two switches below, that
        // makes four activations in the order a, b, a, b.
        QMdiSubWindow *subA = mdi.add(a);
        QMdiSubWindow *subB = mdi.add(b);
        mdi.area->setActiveSubWindow(subA);
        mdi.area->setActiveSubWindow(subA); // already active: no new activation
        mdi.area->setActiveSubWindow(subB);
        QCOMPARE(log, QStringList({"a:create", "b:create", "a:activate", "b:activate", "a:activate", "b:activate"}));
    }

    void formActivateShouldRunOnWindowActivationWhenOnItsOwn()
    {
        ScriptedUiServices ui;
        QStringList log;
        Screen screen(&log);
        screen.setObjectName("a");
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QTRY_COMPARE(log, QStringList({"a:create", "a:activate"}));
        // A second window takes the activation away, as activating a window that is already active
        // would cause no event.
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_VERIFY(other.isActiveWindow());
        screen.activateWindow();
        // One entry more and not two: coming back activates the form but does not create it again.
        QTRY_COMPARE(log.size(), 3);
        QCOMPARE(log.last(), QString("a:activate"));
    }

    void closingShouldRunFormCloseWhichMayRefuseIt()
    {
        ScriptedUiServices ui;
        QStringList log;
        Mdi mdi;
        auto *screen = new Screen(&log);
        screen->setObjectName("a");
        // Both pointers turn null on deletion, so the test can follow the sub-window and the form
        // separately.
        QPointer<QMdiSubWindow> sub = mdi.add(screen);
        QPointer<Screen> alive = screen;
        screen->refuseClose = true;
        screen->sbtFechar->click();
        // The refusal has to hold back the sub-window too, not just the form inside it.
        QVERIFY(sub->isVisible());
        QCOMPARE(log.last(), QString("a:close"));
        screen->refuseClose = false;
        sub->close(); // the sub-window's own close button
        // The deletion is deferred, so the checks wait for it. The form must go along with its
        // sub-window.
        QTRY_VERIFY(!sub);
        QTRY_VERIFY(!alive);
    }

    // --- base commands ---

    void insertShouldOpenAnEmptyRowAndConfirmShouldPostIt()
    {
        ScriptedUiServices ui;
        Screen screen;
        screen.Create();
        // Record numbers count from zero, so this is the second row. The insert starts with a row
        // selected, which shows that its values are not carried over.
        screen.cds.SetRecNo(1);
        // New: insert state with an empty row
        screen.sbtIncluir->click();
        QCOMPARE(screen.cds.GetState(), ClientDataSet::State::Insert);
        QVERIFY(screen.cds.FieldByName("CDFILIAL").IsNull());
        // The open row already counts: two stored ones plus the new one.
        QCOMPARE(screen.cds.RecordCount(), 3);
        // Typed text is posted by confirm
        screen.medFilial->SetText("0009");
        // The box is never left here, so confirm itself has to bring the typed text into the field
        // before posting.
        screen.sbtConfirmar->click();
        QCOMPARE(screen.cds.GetState(), ClientDataSet::State::Browse);
        QCOMPARE(screen.cds.FieldByName("CDFILIAL").AsString(), QString("0009"));
        // Confirm with nothing open is harmless
        screen.sbtConfirmar->click();
        QCOMPARE(screen.cds.RecordCount(), 3);
        QVERIFY(ui.messages().isEmpty());
    }

    void deleteShouldAskAndAbortSilentlyOnNo()
    {
        ScriptedUiServices ui;
        Screen screen;
        screen.Create();
        // Answers are queued before the command runs, because the question is asked and answered
        // within the call.
        ui.queueAsk(Button::No);
        bool aborted = false;
        try {
            // Calls the handler directly and not through the button, so that the EAbort reaches
            // this catch instead of passing through the signal.
            screen.sbtExcluirClick(screen.sbtExcluir);
        } catch (const EAbort &) {
            aborted = true;
        }
        QVERIFY(aborted);
        QCOMPARE(screen.cds.RecordCount(), 2);
        QCOMPARE(ui.messageTexts(), QStringList({"Confirma a exclusão do registro?"}));
        QCOMPARE(ui.messages().first().kind, UiServices::MessageKind::Confirmation);
        ui.queueAsk(Button::Yes);
        screen.sbtExcluir->click();
        QCOMPARE(screen.cds.RecordCount(), 1);
        // After 0001 is deleted the cursor stands on the row that is left.
        QCOMPARE(screen.cds.FieldByName("CDFILIAL").AsString(), QString("0002"));
        QCOMPARE(ui.messages().size(), 2); // nothing but the two questions
    }

    void cancelShouldAskCancAndDiscardTheOpenRowOnYes()
    {
        ScriptedUiServices ui;
        Screen screen;
        screen.Create();
        // The question's text is looked up by the short key "Canc", and the same text is expected
        // from the UI below.
        QCOMPARE(screen.msgGeral->Msg("Canc"), QString("Deseja cancelar a operação em andamento?"));
        screen.sbtIncluir->click();
        ui.queueAsk(Button::No);
        screen.sbtCancelar->click();
        // Answering No must leave the row open, ready for the second try.
        QCOMPARE(screen.cds.GetState(), ClientDataSet::State::Insert);
        ui.queueAsk(Button::Yes);
        screen.sbtCancelar->click();
        QCOMPARE(screen.cds.GetState(), ClientDataSet::State::Browse);
        // Back to two rows, so the new row was dropped and not posted.
        QCOMPARE(screen.cds.RecordCount(), 2);
        // The constructor with a count gives the text twice, once for each click.
        QCOMPARE(ui.messageTexts(), QStringList(2, "Deseja cancelar a operação em andamento?"));
    }

    void menuItemsShouldClickTheirButtonAndFollowItsEnabledState()
    {
        ScriptedUiServices ui;
        QStringList log;
        Screen screen(&log);
        screen.setObjectName("a");
        screen.Create();
        screen.mnuProcurar->trigger(); // reaches the screen's own handler through the button
        QCOMPARE(log.last(), QString("a:procurar"));
        screen.sbtProcurar->setEnabled(false);
        QVERIFY(!screen.mnuProcurar->isEnabled());
        screen.mnuProcurar->trigger();
        // Still one entry, from the first trigger: a disabled action does nothing when triggered.
        QCOMPARE(log.count("a:procurar"), 1);
        // Before the screen enables them, the maintenance commands are off (print and close on)
        TfrmPadrao bare;
        // A plain base form is used, because Screen enables several of these buttons in its
        // constructor.
        for (TFlatButton *b : {bare.sbtIncluir, bare.sbtAlterar, bare.sbtExcluir, bare.sbtProcurar,
                               bare.sbtVerificar, bare.sbtCancelar, bare.sbtConfirmar})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(bare.sbtImprimir->isEnabled());
        QVERIFY(bare.sbtFechar->isEnabled());
        // isHidden() tells a button hidden on purpose from one that is merely not on screen yet.
        // This form was never shown, so isVisible() would be false for all of them.
        QVERIFY(bare.sbtAjuda->isHidden());
        QVERIFY(!bare.mnuConfirmar->isEnabled());
    }

    // A menu whose items are all hidden leaves the menu bar, and comes back with an item.
    void menuWithEveryItemHiddenShouldNotBeShown()
    {
        TfrmPadrao screen;
        // Looks at both the bar's list and the visible flag, so a menu counts as gone whether it
        // was removed or just hidden.
        const auto shown = [&](QMenu *menu) {
            return screen.mnuPrincipal->actions().contains(menu->menuAction()) && menu->menuAction()->isVisible();
        };
        QVERIFY(shown(screen.mnuOperacao));
        screen.mnuListagem->setVisible(false);
        QVERIFY(shown(screen.mnuOperacao));
        screen.mnuConfigImpressora->setVisible(false);
        // With the print list and the printer setup both hidden, this menu has no visible item
        // left.
        QVERIFY(!shown(screen.mnuOperacao));
        QVERIFY(shown(screen.mnuManutencao));
        // a separator alone is no item
        screen.mnuOperacao->addSeparator();
        QVERIFY(!shown(screen.mnuOperacao));
        QAction *added = screen.mnuOperacao->addAction(QStringLiteral("Outra"));
        QVERIFY(shown(screen.mnuOperacao));
        // An item added later is followed as well, so hiding it takes the menu away again.
        added->setVisible(false);
        QVERIFY(!shown(screen.mnuOperacao));
        screen.mnuListagem->setVisible(true);
        QVERIFY(shown(screen.mnuOperacao));

        // a screen's own menu follows the same rule
        QMenu *own = screen.mnuPrincipal->addMenu(QStringLiteral("Própria"));
        // The menu was added after the form was built, so the rule cannot rest on a fixed list of
        // menus.
        QAction *only = own->addAction(QStringLiteral("Única"));
        QVERIFY(shown(own));
        only->setVisible(false);
        QVERIFY(!shown(own));
    }

    void shortcutsShouldRunTheCommandsFromABox()
    {
        ScriptedUiServices ui;
        Screen screen;
        screen.Create();
        screen.show();
        // Shortcuts are delivered to the active window, so the keys below would be lost without
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        screen.pgcPadrao->setCurrentWidget(screen.tshFormulario);
        screen.medFilial->setFocus();
        QTRY_VERIFY(screen.medFilial->hasFocus());
        QTest::keyClick(screen.medFilial, Qt::Key_F2);
        QCOMPARE(screen.cds.GetState(), ClientDataSet::State::Insert);
        QTest::keyClicks(screen.medFilial, "77");
        // Ctrl+Return confirms straight from the box, so "77" has to be posted while the cursor is
        // still in it.
        QTest::keyClick(screen.medFilial, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(screen.cds.GetState(), ClientDataSet::State::Browse);
        QCOMPARE(screen.cds.FieldByName("CDFILIAL").AsString(), QString("77"));
        QCOMPARE(screen.exits, 0); // confirm did not leave the box
        // Insert opens a row just as F2 does, and Escape then asks whether to cancel it.
        QTest::keyClick(screen.medFilial, Qt::Key_Insert);
        ui.queueAsk(Button::Yes);
        QTest::keyClick(screen.medFilial, Qt::Key_Escape);
        QCOMPARE(screen.cds.GetState(), ClientDataSet::State::Browse);
        QTest::keyClick(screen.medFilial, Qt::Key_F3);
        // The Yes queued for Escape has been used up, which shows that the question was asked.
        QCOMPARE(ui.pendingAnswers(), 0);
    }

    // --- focus ---

    void toolbarClickShouldLeaveTheFocusInTheBoxInsideTheMdiArea()
    {
        // Given a screen in an MDI sub-window (whose focus policy the form sets itself)
        ScriptedUiServices ui;
        Mdi mdi;
        auto *screen = new Screen;
        screen->Create();
        QMdiSubWindow *sub = mdi.area->addSubWindow(screen);
        sub->show();
        QVERIFY(QTest::qWaitForWindowActive(&mdi.main));
        screen->pgcPadrao->setCurrentWidget(screen->tshFormulario);
        screen->sbtIncluir->click();
        screen->medFilial->setFocus();
        QTRY_VERIFY(screen->medFilial->hasFocus());
        // When the confirm button is clicked with the mouse
        QTest::keyClicks(screen->medFilial, "12");
        // A simulated mouse press follows the button's focus policy, which click() would skip. A
        // button that took the focus would make the box lose it and raise its exit.
        QTest::mouseClick(screen->sbtConfirmar, Qt::LeftButton);
        // Then the row was posted with the typed text, and the box kept the focus, not left
        QCOMPARE(screen->cds.GetState(), ClientDataSet::State::Browse);
        QCOMPARE(screen->cds.FieldByName("CDFILIAL").AsString(), QString("12"));
        QVERIFY(screen->medFilial->hasFocus());
        QCOMPARE(screen->exits, 0);
    }

    void focusStripShouldTakeTheFocusOutsideTheScreensControls()
    {
        Screen screen;
        // The policy is a set of bits, so the mask accepts a strip that can also be reached by
        // other means.
        QVERIFY(screen.panFocoFormulario->focusPolicy() & Qt::TabFocus);
        // The strip lies on the form page but outside the scroll box that holds the screen's own
        // boxes, so tabbing past the last of them still has somewhere to go.
        QVERIFY(!screen.scbFormulario->isAncestorOf(screen.panFocoFormulario));
        QVERIFY(screen.tshFormulario->isAncestorOf(screen.panFocoFormulario));
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        screen.pgcPadrao->setCurrentWidget(screen.tshFormulario);
        screen.medFilial->setFocus();
        // The text has to reach a row that is open for editing.
        screen.cds.Edit();
        screen.medFilial->SetText("0005");
        screen.panFocoFormulario->setFocus();
        // Unlike a toolbar click, moving to the strip is a real exit: OnExit runs once and the
        // text is written to the field.
        QCOMPARE(screen.exits, 1);
        QCOMPARE(screen.cds.FieldByName("CDFILIAL").AsString(), QString("0005"));
    }

    // --- pages ---

    void pageChangeByThePersonShouldAskAndMayBeRefused()
    {
        ScriptedUiServices ui;
        // Answers the question from allowChange and counts both events. The change handler calls
        // the base, so the base's own reaction to a new page still takes place.
        struct Pages : Screen
        {
            void pgcPadraoChanging(QObject *, bool &allow) override
            {
                asked++;
                allow = allowChange;
            }
            void pgcPadraoChange(QObject *sender) override
            {
                TfrmPadrao::pgcPadraoChange(sender);
                changed++;
            }
            int asked = 0, changed = 0;
            bool allowChange = false;
        } screen;
        screen.Create();
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QTabBar *tabs = screen.pgcPadrao->tabBar();
        // Tab 1 belongs to the form page. The position is read after the window is shown, when the
        // tabs have their final places.
        const QPoint formTab = tabs->tabRect(1).center();
        // Refused: the page stays
        QTest::mouseClick(tabs, Qt::LeftButton, {}, formTab);
        QCOMPARE(screen.asked, 1);
        QCOMPARE(screen.pgcPadrao->currentWidget(), screen.tshFolhaDados);
        // A refused change must not report a change.
        QCOMPARE(screen.changed, 0);
        // Allowed: changed, menu check follows
        screen.allowChange = true;
        QTest::mouseClick(tabs, Qt::LeftButton, {}, formTab);
        QCOMPARE(screen.pgcPadrao->currentWidget(), screen.tshFormulario);
        QCOMPARE(screen.changed, 1);
        QVERIFY(screen.mnuFormulario->isChecked());
        // From code: no events
        screen.pgcPadrao->setCurrentWidget(screen.tshFolhaDados);
        // Two questions so far, the refused one and the allowed one. Setting the page from code
        // adds neither a question nor a change.
        QCOMPARE(screen.asked, 2);
        QCOMPARE(screen.changed, 1);
        // A disabled page cannot be chosen, by click or by its menu item
        screen.SetPageEnabled(screen.tshFormulario, false);
        QVERIFY(!screen.PageEnabled(screen.tshFormulario));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, formTab);
        screen.mnuFormulario->trigger();
        QCOMPARE(screen.pgcPadrao->currentWidget(), screen.tshFolhaDados);
        // A disabled page is turned down before the handler is asked, so the count stays at two.
        QCOMPARE(screen.asked, 2);
        // Disabling the current page keeps it current
        screen.tshFolhaDados->setEnabled(false);
        // The page is disabled here through the widget itself, and PageEnabled() has to see that
        // as well.
        QCOMPARE(screen.pgcPadrao->currentWidget(), screen.tshFolhaDados);
        QVERIFY(!screen.PageEnabled(screen.tshFolhaDados));
    }

    void navigationItemsShouldMoveOnlyWhileTheBarIsEnabled()
    {
        ScriptedUiServices ui;
        Screen screen;
        screen.Create();
        screen.Ultimo1->trigger();
        // Zero-based, so 1 is the last of the two rows.
        QCOMPARE(screen.cds.RecNo(), 1);
        screen.panNavigator->setEnabled(false);
        screen.Primeiro1->trigger();
        // The cursor would be at 0 if the item had worked while the bar was disabled.
        QCOMPARE(screen.cds.RecNo(), 1);
        screen.panNavigator->setEnabled(true);
        screen.Anterior1->trigger();
        QCOMPARE(screen.cds.RecNo(), 0);
        QCOMPARE(screen.pmnNavegar->actions().size(), 4);
    }

    void namedControlsShouldBeFoundByName()
    {
        TfrmPadrao form;
        // Looks the controls up by object name, as code without access to the members would. A
        // missing or misspelled name fails with that name as the message.
        for (const char *name : {"sbtIncluir", "sbtAlterar", "sbtExcluir", "sbtProcurar", "sbtVerificar", "sbtCancelar",
                                 "sbtConfirmar", "sbtImprimir", "sbtAjuda", "sbtFechar", "pgcPadrao", "tshFolhaDados",
                                 "panDbgPadrao", "scbFolhaDados", "dbgPadrao", "tshFormulario", "panFormulario",
                                 "scbFormulario", "panFocoFormulario", "panNavigator", "dbtNome", "dbnPadrao",
                                 "pmnNavegar", "lblCodTela", "dtsPadrao", "mnuOperacao", "mnuManutencao"})
            QVERIFY2(form.findChild<QObject *>(name), name);
        // Asking for QAction also checks the type, so a widget of the same name would not pass.
        for (const char *name : {"mnuListagem", "mnuConfigImpressora", "mnuIncluir", "mnuAlterar", "mnuExcluir",
                                 "mnuProcurar", "mnuVerificar", "mnuCancelar", "mnuConfirmar", "mnuFolhaDados",
                                 "mnuFormulario", "Primeiro1", "Anterior1", "Proximo1", "Ultimo1"})
            QVERIFY2(form.findChild<QAction *>(name), name);
        QVERIFY(form.scbFolhaDados->isAncestorOf(form.dbgPadrao));
        QCOMPARE(form.dbgPadrao->GetDataSource(), form.dtsPadrao);
        // A screen's own button goes before print
        auto *extra = new TFlatButton("sbtFiltro", "Filtrar", QIcon(), nullptr);
        // The button was made without a parent. Adding it puts it into the button panel, which
        // then owns and deletes it.
        form.AddToolButton(extra);
        QCOMPARE(extra->parentWidget(), form.panBotoes);
        // The added button must not take the focus, or clicking it would leave the box being
        // edited.
        QVERIFY(extra->focusPolicy() == Qt::NoFocus);
    }
};

// A full QApplication is needed for the windows, focus and shortcuts tested here.
QTEST_MAIN(tst_forms)
#include "tst_forms.moc"
