/*
 * Decides whether a focus-out counts as leaving a box, runs the exit steps, and moves the focus
 * from code. Two depth counters, a restoring counter and one captured exception connect the
 * functions, so an exit can tell whether FocusControl caused it. All four are plain globals
 * without locking, meant for the GUI thread.
 */
#include "host/ui/focus.h"

#include "host/guard.h"
#include "host/ui/modalscope.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <exception>

namespace {
int g_exitDepth = 0;       // exit handlers running
int g_captureDepth = 0;    // FocusControl moving the focus synchronously
int g_restoring = 0;       // a deferred focus move is being carried out
std::exception_ptr g_captured;

struct DepthGuard
{
    explicit DepthGuard(int &counter) : m_counter(counter) { ++m_counter; }
    ~DepthGuard() { --m_counter; }
    int &m_counter;
};
} // namespace

bool ExitDispatch::IsExit(const QWidget *box, Qt::FocusReason reason)
{
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason
        || reason == Qt::MenuBarFocusReason)
        return false;
    if (g_restoring > 0)
        return false;
    if (ModalScope::Suppresses(box))
        return false;
    return box && box->isVisible() && box->isEnabled();
}

bool ExitDispatch::Inside()
{
    return g_exitDepth > 0;
}

void ExitDispatch::Run(const std::function<void()> &steps)
{
    DepthGuard depth(g_exitDepth);
    if (g_captureDepth > 0) {
        try {
            steps();
        } catch (...) {
            // Only the first failure is kept; FocusControl throws it again once setFocus has
            // returned, so no exception passes through Qt's event delivery.
            if (!g_captured)
                g_captured = std::current_exception();
        }
        return;
    }
    RunGuarded(steps);
}

void FocusControl(QWidget *target)
{
    if (!target)
        return;
    if (g_exitDepth > 0) {
        // The timer's context object and the QPointer both cover a target destroyed before the
        // next turn.
        QTimer::singleShot(0, target, [target = QPointer<QWidget>(target)] {
            if (!target)
                return;
            DepthGuard restoring(g_restoring);
            target->setFocus(Qt::OtherFocusReason);
        });
        return;
    }
    // An enclosing call's failure is set aside and put back afterwards, so this call reports only
    // its own.
    std::exception_ptr outer = std::exchange(g_captured, nullptr);
    {
        DepthGuard capture(g_captureDepth);
        target->setFocus(Qt::OtherFocusReason);
    }
    std::exception_ptr failure = std::exchange(g_captured, outer);
    if (failure)
        std::rethrow_exception(failure);
}
