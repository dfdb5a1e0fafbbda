/*
 * Passes the person's page switches through one gate, SelectPage, which checks the page, asks
 * OnChanging, switches and then calls OnChange. An event filter on the tab bar takes over its
 * mouse handling and keyPressEvent handles the keyboard; both call SelectPage through RunGuarded.
 * The same filter watches the pages, so a tab's colour follows its page's enabled state.
 */
#include "host/ui/tpagecontrol.h"

#include "host/guard.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>

TPageControl::TPageControl(QWidget *parent)
    : QTabWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    tabBar()->setFocusPolicy(Qt::NoFocus);
    tabBar()->installEventFilter(this);
}

void TPageControl::tabInserted(int index)
{
    QTabWidget::tabInserted(index);
    if (QWidget *page = widget(index)) {
        // Lets eventFilter see the page being enabled or disabled directly, without
        // SetPageEnabled.
        page->installEventFilter(this);
        updateTab(page);
    }
}

void TPageControl::SetPageEnabled(QWidget *page, bool enabled)
{
    if (page)
        page->setEnabled(enabled);
    updateTab(page);
}

bool TPageControl::PageEnabled(const QWidget *page) const
{
    // isEnabledTo(this) leaves the control's own state out, so isEnabled() is asked as well;
    // updateTab colours by the first part alone.
    return page && page->isEnabledTo(const_cast<TPageControl *>(this)) && isEnabled();
}

void TPageControl::updateTab(QWidget *page)
{
    const int index = indexOf(page);
    if (index < 0)
        return;
    const bool enabled = page->isEnabledTo(this);
    tabBar()->setTabTextColor(index, enabled ? QColor() : palette().color(QPalette::Disabled, QPalette::WindowText));
}

bool TPageControl::SelectPage(int index)
{
    if (index < 0 || index >= count() || index == currentIndex() || !PageEnabled(widget(index)))
        return false;
    bool allow = true;
    if (OnChanging)
        OnChanging(allow);
    if (!allow)
        return false;
    setCurrentIndex(index);
    if (OnChange)
        OnChange();
    return true;
}

int TPageControl::nextEnabled(int from, int step) const
{
    for (int i = 1; i < count(); ++i) {
        // Adding count() keeps the index from going negative: with 4 pages, from 0 and step -1, -1
        // becomes 3. The loop ends before it comes back to from.
        const int index = ((from + step * i) % count() + count()) % count();
        if (PageEnabled(widget(index)))
            return index;
    }
    return -1;
}

bool TPageControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tabBar()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                const int index = tabBar()->tabAt(mouse->position().toPoint());
                if (index >= 0 && index != currentIndex())
                    RunGuarded([&] { SelectPage(index); });
            }
            // Consumed for every mouse button, so the tab bar cannot switch on its own and skip
            // OnChanging.
            return true;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::EnabledChange) {
        if (auto *page = qobject_cast<QWidget *>(watched))
            updateTab(page);
    }
    return QTabWidget::eventFilter(watched, event);
}

void TPageControl::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    int step = 0;
    if (ctrl && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_PageDown))
        step = 1;
    else if (ctrl && (event->key() == Qt::Key_Backtab || event->key() == Qt::Key_PageUp))
        step = -1;
    // Ctrl+Shift+Tab can arrive as Key_Tab with Shift instead of Key_Backtab; this overrides the
    // forward step set above.
    if (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier) && ctrl)
        step = -1;
    if (step == 0) {
        QTabWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const int target = nextEnabled(currentIndex(), step);
    if (target >= 0)
        RunGuarded([&] { SelectPage(target); });
}
