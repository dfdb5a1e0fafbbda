#pragma once

#include "host/hostexport.h"

#include <Qt>

#include <functional>

class QWidget;

// Exit handlers and programmatic focus.
//
// A box has been left when it loses the focus to another control of its window by the person
// (Tab, a click) or by code. It has not been left when its window merely lost the activation,
// when a pop-up opened (calendar, menu), when a dialog of the UI services is up, or when the box
// was hidden or disabled (page change, window closing): then only its text is written back.
//
// Exits that come from the event loop run under the action guard. An exit caused by
// FocusControl from inside an action (the confirmation moving the focus off the current box)
// runs at once and its failure is rethrown to that action, so nothing after it runs.
class GESTAO_HOST_EXPORT ExitDispatch
{
public:
    // Whether a focus-out of this box with this reason runs its exit handler.
    static bool IsExit(const QWidget *box, Qt::FocusReason reason);
    // Runs the exit steps of a box (write-back, then its handler) under the rules above.
    static void Run(const std::function<void()> &steps);
    // True while an exit handler runs.
    static bool Inside();
};

// Puts the focus on a control. Called from inside an exit handler (that is, inside a focus-out)
// the move is made on the next turn of the event loop, since moving the focus again from within
// a focus-out leaves Qt's focus bookkeeping inconsistent; the control that received the focus
// meanwhile is then not considered left. Called from any other action it moves the focus now,
// and the exit of the box that loses it runs before FocusControl returns: when that exit fails,
// FocusControl rethrows its exception (normally the silent abort after the message).
GESTAO_HOST_EXPORT void FocusControl(QWidget *target);
