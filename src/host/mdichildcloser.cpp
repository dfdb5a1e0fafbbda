#include "host/mdichildcloser.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QTimer>

MdiChildCloser::MdiChildCloser(QWidget *form, QMdiSubWindow *subWindow)
    : QObject(subWindow)
    , m_form(form)
    , m_subWindow(subWindow)
{
    form->installEventFilter(this);
}

bool MdiChildCloser::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the close before the screen decides; the outcome is known once the event
    // has been handled, hence the zero timer.
    if (watched == m_form && event->type() == QEvent::Close)
        QTimer::singleShot(0, this, &MdiChildCloser::dropSubWindowIfFormClosed);
    return false;
}

void MdiChildCloser::dropSubWindowIfFormClosed()
{
    if (!m_subWindow || m_subWindow->isHidden())
        return; // the sub-window itself was closed (it closed the screen on its way)
    if (m_form && m_form->isVisible())
        return; // the screen refused to close
    // Deleting rather than closing: closing would ask the screen to close a second time.
    m_subWindow->hide();
    m_subWindow->deleteLater();
}
