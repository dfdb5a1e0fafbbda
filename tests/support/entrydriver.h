#pragma once

// Driving the form page of the expense screen from the keyboard, the way a person enters a
// posting: typing into the box that has the focus and pressing Tab to go on.
#include "support/expensefixture.h"

#include "host/data/clientdataset.h"
#include "host/net/netconnection.h"
#include "host/ui/tdbdateeditplus.h"
#include "host/ui/tdbedit.h"
#include "host/ui/tflatbutton.h"
#include "host/ui/tpagecontrol.h"

#include <QApplication>
#include <QGroupBox>
#include <QTabWidget>
#include <QTest>

#include <utility>

// What a person types into the boxes of a posting, in tab order. A date is typed digit by digit
// into the date mask ("18/12/2026" → "18122026"); an empty date clears the box.
struct TypedPosting
{
    QString date;
    QString type;
    QString description;
    QString branch;
    QString costCentre;
    QString value;
};
Q_DECLARE_METATYPE(TypedPosting)

class EntryDriver
{
public:
    explicit EntryDriver(TfrmLancDesp *form) : f(form) {}

    // The turns of the event loop on which focus moves made inside exits are carried out. A
    // fixed wait alone is not enough on a loaded machine, where one turn can outlast it and
    // what that turn posted would be left for later: the queue is then run until it is empty.
    static void settle()
    {
        QTest::qWait(15);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5000);
    }

    static QWidget *focus() { return QApplication::focusWidget(); }

    // The posting box that holds the focus, by name; "" when the focus is not in the group.
    QString focusedBox() const
    {
        for (QWidget *w = focus(); w; w = w->parentWidget()) {
            if (w->parentWidget() == f->grbLancamento)
                return w->objectName();
        }
        return {};
    }
    bool focusOutsideGroup() const { return focus() && !f->grbLancamento->isAncestorOf(focus()); }

    // New posting from the toolbar; the focus lands in the date box.
    void newPosting()
    {
        QTest::mouseClick(f->sbtIncluir, Qt::LeftButton);
        settle();
    }

    // The same two commands from the keyboard: F2 new, F10 confirm.
    void newPostingByKeyboard()
    {
        // A screen just opened has no box with the focus yet: the person tabs into it first.
        if (!focus() || !f->isAncestorOf(focus()))
            QTest::keyClick(QApplication::activeWindow(), Qt::Key_Tab);
        QTest::keyClick(focus(), Qt::Key_F2);
        settle();
    }
    void confirmByKeyboard()
    {
        QTest::keyClick(focus(), Qt::Key_F10);
        settle();
    }

    // Types character by character; letters outside ASCII ("ç", "ã") arrive as the keyboard
    // layout would send them, as text without a key code of their own.
    void type(const QString &text)
    {
        for (QChar c : text) {
            if (c.unicode() < 128)
                QTest::keyClick(focus(), char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, focus(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // Replaces the whole text of the focused box (an empty text clears it).
    void retype(const QString &text)
    {
        QTest::keyClick(focus(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(focus(), Qt::Key_Delete);
        type(text);
    }
    void tab()
    {
        QTest::keyClick(focus(), Qt::Key_Tab);
        settle();
    }
    void backTab()
    {
        QTest::keyClick(focus(), Qt::Key_Backtab, Qt::ShiftModifier);
        settle();
    }
    // The lookup of the focused box (F4), as the person opens it without the mouse.
    void lookup()
    {
        QTest::keyClick(focus(), Qt::Key_F4);
        settle();
    }
    void confirm()
    {
        QTest::mouseClick(f->sbtConfirmar, Qt::LeftButton);
        settle();
    }

    static QString dateDigits(const QDate &date) { return date.toString(QStringLiteral("ddMMyyyy")); }

    // Types the posting box by box in tab order, pressing Tab after each; the box named
    // `stopIn` is typed into but not left. False (with the reason in `why`) when the focus was
    // not where the tab order puts it.
    bool fill(const TypedPosting &p, const QString &stopIn = {}, QString *why = nullptr)
    {
        const std::pair<const char *, QString> steps[] = {
            {"depDataMov", QString(p.date).remove(u'/')}, {"medTpLanc", p.type},
            {"edtDsLancamento", p.description},          {"medFilial", p.branch},
            {"medCentCust", p.costCentre},               {"nedLancamento", p.value}};
        for (const auto &[box, text] : steps) {
            if (focusedBox() != QLatin1String(box)) {
                if (why)
                    *why = QStringLiteral("foco em '%1' em vez de '%2'").arg(focusedBox(), QLatin1String(box));
                return false;
            }
            retype(text);
            if (stopIn == QLatin1String(box))
                return true;
            tab();
        }
        return true;
    }

private:
    TfrmLancDesp *f;
};
