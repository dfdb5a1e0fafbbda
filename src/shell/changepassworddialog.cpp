/*
 * Builds the password form and runs one attempt per click on the confirm button. confirm() checks
 * what can be judged locally, hands both passwords to m_change and reads the answer as text, where
 * empty means done. Any other outcome goes through refuse(), which leaves the dialog open for
 * another try.
 */
#include "shell/changepassworddialog.h"

#include "shell/signinclient.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// An empty change function selects signin::changePassword; passing another one lets the dialog run
// without that call.
ChangePasswordDialog::ChangePasswordDialog(ChangeFn change, QWidget *parent)
    : QDialog(parent), m_change(change ? std::move(change) : ChangeFn(&signin::changePassword))
{
    setObjectName(QStringLiteral("ChangePasswordDialog"));
    setWindowTitle(QStringLiteral("Trocar senha"));
    const auto passwordBox = [this](const char *name) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setEchoMode(QLineEdit::Password);
        box->setMaxLength(256);
        return box;
    };
    edtSenhaAtual = passwordBox("edtSenhaAtual");
    edtSenhaNova = passwordBox("edtSenhaNova");
    edtSenhaConfirma = passwordBox("edtSenhaConfirma");
    lblMensagem = new QLabel(this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setWordWrap(true);
    lblMensagem->setStyleSheet(QStringLiteral("color: #b00020"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Senha &atual:"), edtSenhaAtual);
    form->addRow(QStringLiteral("&Nova senha:"), edtSenhaNova);
    form->addRow(QStringLiteral("&Repita a nova senha:"), edtSenhaConfirma);
    auto *buttons = new QDialogButtonBox(this);
    btnConfirmar = buttons->addButton(QStringLiteral("&Confirmar"), QDialogButtonBox::AcceptRole);
    btnConfirmar->setObjectName(QStringLiteral("btnConfirmar"));
    btnConfirmar->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Ca&ncelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancelar"));
    // Connected to confirm() and not to accept(), so the dialog closes as accepted only after
    // m_change reports success.
    connect(btnConfirmar, &QPushButton::clicked, this, &ChangePasswordDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblMensagem);
    layout->addWidget(buttons);
    setMinimumWidth(400);
    edtSenhaAtual->setFocus();
}

// Clears one box only; a caller that wants both new-password boxes emptied clears the other first.
void ChangePasswordDialog::refuse(const QString &text, QLineEdit *box)
{
    lblMensagem->setText(text);
    box->clear();
    box->setFocus();
}

void ChangePasswordDialog::confirm()
{
    if (edtSenhaAtual->text().isEmpty())
        return refuse(QStringLiteral("Informe a senha atual."), edtSenhaAtual);
    // Compared exactly, spaces and case included. Two empty boxes match, so an empty new password
    // is left for m_change to judge.
    if (edtSenhaNova->text() != edtSenhaConfirma->text()) {
        edtSenhaNova->clear();
        return refuse(QStringLiteral("A nova senha e a confirmação não conferem."), edtSenhaConfirma);
    }
    // m_change runs on the GUI thread and the dialog does not react until it returns. Override
    // cursors stack, so this one is taken off before either way out.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString error = m_change(edtSenhaAtual->text(), edtSenhaNova->text());
    QApplication::restoreOverrideCursor();
    if (error.isEmpty()) {
        accept();
        return;
    }
    // The current password is what the server did not take, unless it refused the new one.
    const bool aboutNew = error.startsWith(QStringLiteral("A senha"));
    // The choice hangs on the wording: a text starting with "A senha" empties both new boxes and
    // keeps the current password, while any other error empties the current one and keeps the new
    // pair.
    if (aboutNew) {
        edtSenhaConfirma->clear();
        return refuse(error, edtSenhaNova);
    }
    refuse(error, edtSenhaAtual);
}
