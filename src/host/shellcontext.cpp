#include "host/shellcontext.h"

#include <QApplication>
#include <QTimer>

#include "host/mdichildcloser.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace {
QPointer<QWidget> g_mainForm;
QPointer<QMdiArea> g_mdiArea;
} // namespace

void SetHostShell(QWidget *mainForm, QMdiArea *mdiArea)
{
    g_mainForm = mainForm;
    g_mdiArea = mdiArea;
}

QWidget *HostMainForm()
{
    return g_mainForm;
}

QMdiArea *HostMdiArea()
{
    return g_mdiArea;
}

QMdiSubWindow *ShowMdiChild(QWidget *form)
{
    if (!g_mdiArea) {
        form->showNormal();
        form->raise();
        form->activateWindow();
        return nullptr;
    }
    auto *subWindow = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    if (!subWindow || subWindow->mdiArea() != g_mdiArea) {
        subWindow = g_mdiArea->addSubWindow(form);
        subWindow->setAttribute(Qt::WA_DeleteOnClose);
        // Without this a click on a flat toolbar button hands the focus to the sub-window and the
        // focused box of the screen would see a focus-out it must not see.
        subWindow->setFocusPolicy(Qt::NoFocus);
        subWindow->setWindowIcon(form->windowIcon());
        new MdiChildCloser(form, subWindow);
        // A working screen opens comfortably large: its own size, grown to most of the area.
        const QSize area = g_mdiArea->viewport()->size();
        const QSize wanted = subWindow->sizeHint().expandedTo(area * 0.85).boundedTo(area);
        if (wanted.isValid() && !wanted.isEmpty())
            subWindow->resize(wanted);
    }
    form->show();
    subWindow->showNormal();
    g_mdiArea->setActiveSubWindow(subWindow);
    // The keyboard works at once: the screen's last focused control, or its first one in tab order.
    QTimer::singleShot(0, form, [form] {
        if (form->isAncestorOf(QApplication::focusWidget()))
            return;
        QWidget *target = form->focusWidget();
        for (QWidget *w = form->nextInFocusChain(); !target && w && w != form; w = w->nextInFocusChain()) {
            if (form->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                target = w;
        }
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    });
    return subWindow;
}
