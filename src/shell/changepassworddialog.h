#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// "Trocar senha" (menu Sessão): the current password and the new one twice. The server decides;
// a refusal keeps the dialog open with its message, the offending box cleared and focused.
class ChangePasswordDialog : public QDialog
{
    Q_OBJECT

public:
    // change(current, new) answers "" when done, or the server's message.
    using ChangeFn = std::function<QString(const QString &current, const QString &next)>;
    explicit ChangePasswordDialog(ChangeFn change = {}, QWidget *parent = nullptr);

    void confirm();

private:
    void refuse(const QString &text, QLineEdit *box);

    QLineEdit *edtSenhaAtual = nullptr;
    QLineEdit *edtSenhaNova = nullptr;
    QLineEdit *edtSenhaConfirma = nullptr;
    QLabel *lblMensagem = nullptr;
    QPushButton *btnConfirmar = nullptr;
    ChangeFn m_change;
};
