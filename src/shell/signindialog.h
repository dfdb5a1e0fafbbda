#pragma once

#include "shell/signinclient.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Entrar no sistema": the server (host:port), the operator and the password; once the server
// has let the operator in, the branch from those they may use. A refusal keeps the dialog open
// with the server's message, the password box cleared and focused. Shown through the UI
// services (execModal), so tests fill and confirm it.
class SignInDialog : public QDialog
{
    Q_OBJECT

public:
    struct Prefill
    {
        QString server;   // "host:port"
        QString operatorName;
        QString branch;
        QString database; // the shared database the workstation reads
        QString message;  // shown at once (e.g. why a sign-in without the dialog failed)
    };
    // signIn is the call to the server (tests may pass their own; the default is signin::signIn).
    using SignInFn = std::function<core::Expected<SignInAnswer>(const QString &host, quint16 port, const QString &login,
                                                                const QString &password)>;
    explicit SignInDialog(const Prefill &prefill, SignInFn signIn = {}, QWidget *parent = nullptr);

    // After Accepted: who signed in, the branch chosen, the server and database given.
    const SignInAnswer &answer() const { return *m_answer; }
    QString branch() const;
    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    QString database() const;

    // What the "Entrar" button does: sign in, then (with several branches) take the branch.
    void enter();

private:
    void showMessage(const QString &text);
    void forgetAnswer();

    QLineEdit *edtServidor = nullptr;
    QLineEdit *edtOperador = nullptr;
    QLineEdit *edtSenha = nullptr;
    QComboBox *cbxFilial = nullptr;
    QLineEdit *edtBanco = nullptr;
    QLabel *lblMensagem = nullptr;
    QPushButton *btnEntrar = nullptr;
    QPushButton *btnCancelar = nullptr;
    SignInFn m_signIn;
    QString m_wantedBranch;
    std::optional<SignInAnswer> m_answer;
    QString m_host;
    quint16 m_port = 0;
};
