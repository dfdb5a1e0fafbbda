// Contracts of the simple controls: flat buttons keep the focus where it was, the date edit's
// validity rules, the number edit's format and key hook, and when a box counts as left.
#include "host/abort.h"
#include "host/routines.h"
#include "host/ui/focus.h"
#include "support/scriptedui.h"
#include "host/ui/tcalendarpopup.h"
#include "host/ui/tdateeditplus.h"
#include "host/ui/teditbase.h"
#include "host/ui/tflatbutton.h"
#include "host/ui/tnumberedit.h"

#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// A screen-like widget: two boxes that count their exits, and a flat button.
struct Form : QWidget
{
    Form()
    {
        auto *layout = new QVBoxLayout(this);
        first = new TEditBase(this);
        first->setObjectName("first");
        second = new TEditBase(this);
        second->setObjectName("second");
        button = new TFlatButton("sbtConfirmar", "Confirmar", QIcon(), this);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(button);
        first->OnExit = [this] { exits << "first"; };
        second->OnExit = [this] { exits << "second"; };
        QObject::connect(button, &QToolButton::clicked, this, [this] { clicks++; });
    }
    TEditBase *first;
    TEditBase *second;
    TFlatButton *button;
    QStringList exits;
    int clicks = 0;
};
} // namespace

class tst_controls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    // --- flat button ---

    void flatButtonShouldLeaveTheFocusInTheBoxInsideAnMdiSubWindow()
    {
        // Given a form in an MDI sub-window that takes no focus itself, the first box focused
        QMainWindow main;
        auto *mdi = new QMdiArea(&main);
        main.setCentralWidget(mdi);
        auto *form = new Form;
        QMdiSubWindow *sub = mdi->addSubWindow(form);
        sub->setFocusPolicy(Qt::NoFocus);
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        form->first->setFocus();
        QTRY_VERIFY(form->first->hasFocus());
        // When the flat button is clicked with the mouse
        QTest::mouseClick(form->button, Qt::LeftButton);
        // Then it ran, the box kept the focus and was not left
        QCOMPARE(form->clicks, 1);
        QVERIFY(form->first->hasFocus());
        QVERIFY(form->exits.isEmpty());
        QCOMPARE(form->button->focusPolicy(), Qt::NoFocus);
    }

    void flatButtonShouldMirrorItsEnabledStateOnItsMenuItem()
    {
        TFlatButton button;
        QAction item("&Incluir");
        button.SetMenuItem(&item);
        button.setEnabled(false);
        QVERIFY(!item.isEnabled());
        button.setEnabled(true);
        QVERIFY(item.isEnabled());
    }

    // --- date edit ---

    void dateEditValidity_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QDate>("date");
        QTest::newRow("ordinary") << "18122026" << true << "18/12/2026" << QDate(2026, 12, 18);
        QTest::newRow("29/02 of a non-leap year") << "29022025" << false << "29/02/2025" << QDate();
        QTest::newRow("29/02 of a leap year") << "29022024" << true << "29/02/2024" << QDate(2024, 2, 29);
        QTest::newRow("first day of the scale") << "30121899" << true << "30/12/1899" << QDate(1899, 12, 30);
        QTest::newRow("day before the scale") << "29121899" << false << "29/12/1899" << QDate();
        QTest::newRow("31st of a 30-day month") << "31042025" << false << "31/04/2025" << QDate();
        QTest::newRow("day zero") << "00012025" << false << "00/01/2025" << QDate();
        QTest::newRow("month thirteen") << "01132025" << false << "01/13/2025" << QDate();
        QTest::newRow("partial") << "120" << false << "12/0 /    " << QDate();
        QTest::newRow("empty") << "" << false << "" << QDate();
    }

    void dateEditValidity()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(QString, shown);
        QFETCH(QDate, date);
        TDateEditPlus edit;
        edit.show();
        edit.setFocus();
        edit.setCursorPosition(0);
        QTest::keyClicks(&edit, typed);
        QCOMPARE(edit.IsDateValid(), valid);
        QCOMPARE(edit.Text(), shown);
        QCOMPARE(edit.GetDate(), date);
        QCOMPARE(EmptyString(edit.Text()), typed.isEmpty());
        QCOMPARE(edit.GetDateTime().isValid(), valid);
        if (valid)
            QCOMPARE(edit.GetDateTime().time(), QTime(0, 0));
        // Valid dates are drawn in blue; others in the normal text colour.
        QCOMPARE(edit.palette().color(QPalette::Active, QPalette::Text) == edit.ValidColour(), valid);
    }

    void dateEditShouldTakeDatesFromCodeAndClear()
    {
        TDateEditPlus edit;
        int changes = 0;
        edit.OnChange = [&] { changes++; };
        edit.SetDate(QDate(2024, 2, 29));
        QCOMPARE(edit.Text(), QString("29/02/2024"));
        QCOMPARE(changes, 1);
        edit.SetDate(QDateTime(QDate(2025, 1, 2), QTime(13, 45)));
        QCOMPARE(edit.GetDate(), QDate(2025, 1, 2));
        QCOMPARE(edit.GetDateTime(), QDateTime(QDate(2025, 1, 2), QTime(0, 0)));
        edit.Clear();
        QVERIFY(edit.IsEmpty());
        QCOMPARE(edit.Text(), QString());
        QVERIFY(!edit.SaveTime());
    }

    void checkValidDateShouldCompleteATwoDigitYearAndNeverThrow()
    {
        TDateEditPlus edit;
        edit.SetText("05/03/25");
        QVERIFY(edit.CheckValidDate());
        QCOMPARE(edit.GetDate(), QDate(2025, 3, 5));
        edit.SetText("31/02/2025");
        QVERIFY(!edit.CheckValidDate());
        QCOMPARE(edit.Text(), QString("31/02/2025"));
        edit.Clear();
        QVERIFY(edit.CheckValidDate());
    }

    void calendarShouldUsePortugueseWeekdayNamesAndNotCountAsAnExit()
    {
        // Given a date edit in a window, focused
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *edit = new TDateEditPlus(&window);
        auto *other = new TEditBase(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        int exits = 0;
        edit->OnExit = [&] { exits++; };
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        // When the calendar drops down (F4) and a day is chosen with Enter
        edit->SetDate(QDate(2026, 12, 18));
        QTest::keyClick(edit, Qt::Key_F4);
        QVERIFY(edit->Calendar());
        QTRY_VERIFY(edit->Calendar()->isVisible());
        QCOMPARE(edit->Calendar()->WeekdayNames(),
                 QStringList({"Domingo", "Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado"}));
        QTest::keyClick(edit->Calendar(), Qt::Key_Right);
        QTest::keyClick(edit->Calendar(), Qt::Key_Return);
        // Then the date was taken and the box was not left
        QCOMPARE(edit->GetDate(), QDate(2026, 12, 19));
        QTRY_VERIFY(edit->hasFocus());
        QCOMPARE(exits, 0);
        // And leaving it with Tab is an exit
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(exits, 1);
    }

    // --- number edit ---

    void numberEditShouldShowTwoDecimalsAndThousandsSeparators()
    {
        TNumberEdit edit;
        QCOMPARE(edit.alignment() & Qt::AlignRight, Qt::AlignRight);
        QCOMPARE(edit.text(), QString("0,00"));
        edit.SetNumber(1234567.5);
        QCOMPARE(edit.text(), QString("1.234.567,50"));
        QCOMPARE(edit.GetNumber(), 1234567.5);
        edit.SetText("12,3");
        QCOMPARE(edit.GetNumber(), 12.3);
    }

    void numberEditShouldDropTheSeparatorsWhileEditing()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *edit = new TNumberEdit(&window);
        auto *other = new TEditBase(&window);
        layout->addWidget(other);
        layout->addWidget(edit);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->SetNumber(1234.5);
        other->setFocus();
        QTest::keyClick(other, Qt::Key_Tab);
        QVERIFY(edit->hasFocus());
        QCOMPARE(edit->text(), QString("1234,50"));
        QTest::keyClick(edit, Qt::Key_Backtab);
        QCOMPARE(edit->text(), QString("1.234,50"));
    }

    void numberEditKeyHookShouldSeeKeysFirst()
    {
        // Given a value box whose screen discards "-" and limits digits with MaxNumber
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *edit = new TNumberEdit(&window);
        layout->addWidget(edit);
        edit->OnKeyPress = [edit](QChar &key) {
            if (key == u'-')
                key = QChar(0);
            MaxNumber(edit->text(), 3, 2, key, edit->CaretPosition(), edit->SelectionLength());
        };
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        edit->selectAll();
        // When the person types a minus sign, four digits, a separator and three decimals
        QTest::keyClicks(edit, "-1234,567");
        // Then the minus, the fourth digit and the third decimal were refused
        QCOMPARE(edit->text(), QString("123,56"));
        QCOMPARE(edit->GetNumber(), 123.56);
    }

    // --- exits ---

    void exitShouldRunOnTabButNotOnWindowDeactivation()
    {
        Form form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.first->setFocus();
        QTRY_VERIFY(form.first->hasFocus());
        // Another window takes the activation: the box was not left
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_VERIFY(other.isActiveWindow());
        QVERIFY(form.exits.isEmpty());
        form.activateWindow();
        QTRY_VERIFY(form.isActiveWindow());
        QTRY_VERIFY(form.first->hasFocus());
        QVERIFY(form.exits.isEmpty());
        // Tab leaves it
        QTest::keyClick(form.first, Qt::Key_Tab);
        QCOMPARE(form.exits, QStringList({"first"}));
        QVERIFY(form.second->hasFocus());
    }

    void failedExitShouldPutTheFocusBackOnTheNextTurn()
    {
        // Given a box whose exit handler refuses its text and sends the focus back
        ScriptedUiServices ui;
        Form form;
        form.first->OnExit = [&] {
            form.exits << "first";
            FocusControl(form.first);
            Abort();
        };
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.first->setFocus();
        // When the person tabs out
        QTest::keyClick(form.first, Qt::Key_Tab);
        // Then the focus comes back without the second box counting as left
        QTRY_VERIFY(form.first->hasFocus());
        QCOMPARE(form.exits, QStringList({"first"}));
        QVERIFY(ui.messages().isEmpty());
    }

    void focusControlFromAnActionShouldRethrowTheExitFailure()
    {
        // Given a focused box whose exit fails, and an action that moves the focus off it
        ScriptedUiServices ui;
        Form form;
        form.first->OnExit = [&] { throw std::runtime_error("campo inválido"); };
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.first->setFocus();
        // When the action moves the focus: the exit ran and its failure reaches the action
        bool stopped = false;
        try {
            FocusControl(form.second);
        } catch (const std::runtime_error &e) {
            stopped = QString(e.what()) == "campo inválido";
        }
        QVERIFY(stopped);
        QVERIFY(ui.messages().isEmpty()); // not shown by a guard: the action decides
        // A successful exit lets the action go on
        form.first->OnExit = [&] { form.exits << "ok"; };
        form.first->setFocus(); // the second box is left by this move
        FocusControl(form.second);
        QCOMPARE(form.exits, QStringList({"second", "ok"}));
    }

    void setTextShouldRunOnChangeAndPassItsFailureToTheCaller()
    {
        TEditBase edit;
        QStringList seen;
        edit.OnChange = [&] { seen << edit.text(); };
        edit.SetText("abc");
        edit.SetText("abc"); // no change, no event
        edit.setText("abcd"); // plain Qt setter runs it too
        QCOMPARE(seen, QStringList({"abc", "abcd"}));
        edit.OnChange = [] { Abort(); };
        QVERIFY_THROWS_EXCEPTION(EAbort, edit.SetText("x"));
    }
};

QTEST_MAIN(tst_controls)
#include "tst_controls.moc"
