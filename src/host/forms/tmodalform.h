#pragma once

#include "host/hostexport.h"
#include "host/forms/closeaction.h"

#include <QDialog>

// The life cycle shared by the modal base dialogs (filter, report parameters): construct, then
// Create() or FormCreate (a derived FormCreate calls its base first); a dialog shown without that
// runs Create() on its first show. FormActivate runs on every activation of the dialog's window
// (a screen running the dialog hidden calls it itself). FormClose runs whenever the dialog
// closes: by its window, Esc, accept()/reject()/done(), or Close() while hidden; `action` starts
// as the dialog's initial close action (Hide keeps the dialog, Free destroys it, None refuses).
class GESTAO_HOST_EXPORT TModalForm : public QDialog
{
    Q_OBJECT

public:
    TModalForm(QWidget *parent, CloseAction initialCloseAction);

    void Create();
    bool Created() const { return m_created; }
    // The manual's page of this dialog; F1 opens it (empty: the manual's first page).
    QString HelpPage() const { return m_helpPage; }
    void SetHelpPage(const QString &page) { m_helpPage = page; }

    virtual void FormCreate(QObject *sender);
    virtual void FormActivate(QObject *sender);
    virtual void FormClose(QObject *sender, CloseAction &action);

    // Closes the dialog running FormClose, also while hidden. (QWidget::close() on a hidden
    // dialog that was closed before sends no close event, so its FormClose would not run.)
    bool Close();
    void done(int result) override;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Runs FormClose; false when the dialog must stay open.
    bool closing();

    CloseAction m_initialCloseAction;
    bool m_created = false;
    bool m_inClose = false;
    QString m_helpPage;
};
