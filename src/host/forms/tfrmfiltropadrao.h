#pragma once

#include "host/hostexport.h"
#include "host/forms/closeaction.h"
#include "host/forms/optionslist.h"

#include <QDialog>

#include <memory>

class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class TFlatButton;
class TMessages;

// The standard filter dialog: a modal dialog (shown through UiServices::execModal) or run
// hidden by its screen.
//
// Controls: toolbar panBotoes with sbtConfirma, btfSaveOpc and the panel panBotao holding
// btfLoadOpc, lblCodTela at the right; panFiltro (a QVBoxLayout) for the screen's criteria;
// msgPadrao, the screen's messages (msgPadrao->SetLines(...)).
//
// Options: Opcoes is a list of name=value entries (Option / SetOption for one entry). The base
// btfSaveOpcClick writes the list to the settings of this screen (QSettings group
// "Opcoes/<screen code>", the code being lblCodTela's text, else the object name) and
// btfLoadOpcClick reads it back, replacing the list.
//
// Life cycle, as for TfrmPadrao: construct, then Create() or FormCreate (the derived
// FormCreate calls the base first); a dialog shown without that runs Create() on its first
// show. FormActivate runs on every activation of the dialog's window (a screen running the
// dialog hidden calls it itself). FormClose runs whenever the dialog closes: by its window,
// Esc, accept()/reject()/done(), or Close() while hidden; `action` starts as Hide, so closing
// keeps the dialog and its state for the next time (Free destroys it, None refuses the close).
class GESTAO_HOST_EXPORT TfrmFiltroPadrao : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmFiltroPadrao(QWidget *parent = nullptr);
    ~TfrmFiltroPadrao() override;

    void Create();
    bool Created() const { return m_created; }

    QString Option(const QString &name) const { return Opcoes.Value(name); }
    void SetOption(const QString &name, const QString &value) { Opcoes.SetValue(name, value); }
    // Where the options of this screen are kept.
    QString OptionsGroup() const;

    QFrame *panBotoes = nullptr;
    TFlatButton *sbtConfirma = nullptr;
    TFlatButton *btfSaveOpc = nullptr;
    QFrame *panBotao = nullptr;
    TFlatButton *btfLoadOpc = nullptr;
    QLabel *lblCodTela = nullptr;
    QWidget *panFiltro = nullptr;
    TMessages *msgPadrao = nullptr;
    OptionsList Opcoes;

    virtual void FormCreate(QObject *sender);
    virtual void FormActivate(QObject *sender);
    virtual void FormClose(QObject *sender, CloseAction &action);
    // Base: closes the dialog as accepted.
    virtual void sbtConfirmaClick(QObject *sender);
    virtual void btfSaveOpcClick(QObject *sender);
    virtual void btfLoadOpcClick(QObject *sender);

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

    bool m_created = false;
    bool m_inClose = false;
    std::unique_ptr<TMessages> m_msgPadrao;
};
