#pragma once

#include "host/hostexport.h"
#include "host/forms/tmodalform.h"
#include "host/forms/optionslist.h"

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
// Life cycle of TModalForm; `action` starts as Hide, so closing keeps the dialog and its state
// for the next time.
class GESTAO_HOST_EXPORT TfrmFiltroPadrao : public TModalForm
{
    Q_OBJECT

public:
    explicit TfrmFiltroPadrao(QWidget *parent = nullptr);
    ~TfrmFiltroPadrao() override;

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

    // Base: closes the dialog as accepted.
    virtual void sbtConfirmaClick(QObject *sender);
    virtual void btfSaveOpcClick(QObject *sender);
    virtual void btfLoadOpcClick(QObject *sender);

private:
    std::unique_ptr<TMessages> m_msgPadrao;
};
