/*
 * Runs a modal dialog's create, activate and close handlers around QDialog's own events. Showing
 * or activating the window leads to Create(), while done(), Close() and the close event put the
 * question to FormClose through closing(). m_inClose marks a close in progress, so that nested
 * calls do not ask FormClose again.
 */
#include "host/forms/tmodalform.h"

#include "host/guard.h"
#include "host/help/manual.h"

#include <QAction>

#include <QCloseEvent>
#include <QScopedValueRollback>

TModalForm::TModalForm(QWidget *parent, CloseAction initialCloseAction)
    : QDialog(parent)
    , m_initialCloseAction(initialCloseAction)
{
    // A modal dialog is a window of its own: F1 there opens the dialog's page of the manual.
    auto *help = new QAction(this);
    help->setObjectName(QStringLiteral("actAjuda"));
    help->setShortcut(QKeySequence::HelpContents);
    help->setShortcutContext(Qt::WindowShortcut);
    addAction(help);
    ConnectGuarded(help, &QAction::triggered, this, [this] { manual::open(m_helpPage); });
}

void TModalForm::Create()
{
    if (m_created)
        return;
    FormCreate(this);
    m_created = true;
}

void TModalForm::FormCreate(QObject *)
{
    // Set here too, so a dialog whose FormCreate was called directly is not created again by its
    // first show.
    m_created = true;
}

void TModalForm::FormActivate(QObject *)
{
}

void TModalForm::FormClose(QObject *, CloseAction &action)
{
    action = m_initialCloseAction;
}

bool TModalForm::closing()
{
    CloseAction action = m_initialCloseAction;
    // Stays true when FormClose throws, because RunGuarded ends the exception before the lambda's
    // last statement; the dialog then stays open.
    bool failed = true;
    RunGuarded([&] {
        FormClose(this, action);
        failed = false;
    });
    if (failed || action == CloseAction::None)
        return false;
    if (action == CloseAction::Free)
        setAttribute(Qt::WA_DeleteOnClose);
    return true;
}

void TModalForm::done(int result)
{
    // Reached when FormClose itself calls accept() or reject(): the result goes straight to
    // QDialog instead of recursing into FormClose.
    if (m_inClose) {
        QDialog::done(result);
        return;
    }
    QScopedValueRollback<bool> guard(m_inClose, true);
    if (closing())
        QDialog::done(result);
}

bool TModalForm::Close()
{
    if (isVisible())
        return close();
    QScopedValueRollback<bool> guard(m_inClose, true);
    if (!closing())
        return false;
    // This path sends no close event, so Qt would not act on the attribute by itself.
    if (testAttribute(Qt::WA_DeleteOnClose))
        deleteLater();
    return true;
}

void TModalForm::closeEvent(QCloseEvent *event)
{
    if (isVisible()) {
        // QDialog turns the close into reject(), which asks FormClose through done().
        QDialog::closeEvent(event);
        return;
    }
    // Closed while hidden (a screen running it without showing it).
    if (!m_inClose) {
        QScopedValueRollback<bool> guard(m_inClose, true);
        if (!closing()) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

bool TModalForm::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        RunGuarded([this] {
            // An exception here also skips FormActivate.
            Create();
            FormActivate(this);
        });
    return QDialog::event(e);
}

void TModalForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_created)
        RunGuarded([this] { Create(); });
}
