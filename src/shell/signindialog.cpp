#include "shell/signindialog.h"

#include "core/hostport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

SignInDialog::SignInDialog(const Prefill &prefill, SignInFn signIn, QWidget *parent)
    : QDialog(parent), m_signIn(std::move(signIn)), m_wantedBranch(prefill.branch)
{
    setObjectName(QStringLiteral("SignInDialog"));
    setWindowTitle(QStringLiteral("Entrar no sistema"));
    if (!m_signIn) {
        m_signIn = [](const QString &host, quint16 port, const QString &login, const QString &password) {
            return signin::signIn(host, port, login, password, QSysInfo::machineHostName());
        };
    }
    edtServidor = new QLineEdit(prefill.server, this);
    edtServidor->setObjectName(QStringLiteral("edtServidor"));
    edtServidor->setPlaceholderText(QStringLiteral("servidor:porta, por exemplo 127.0.0.1:8765"));
    edtOperador = new QLineEdit(prefill.operatorName, this);
    edtOperador->setObjectName(QStringLiteral("edtOperador"));
    edtOperador->setMaxLength(40);
    edtSenha = new QLineEdit(this);
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setEchoMode(QLineEdit::Password);
    edtSenha->setMaxLength(256);
    cbxFilial = new QComboBox(this);
    cbxFilial->setObjectName(QStringLiteral("cbxFilial"));
    cbxFilial->setEnabled(false);
    cbxFilial->setPlaceholderText(QStringLiteral("(depois de entrar)"));
    edtBanco = new QLineEdit(prefill.database, this);
    edtBanco->setObjectName(QStringLiteral("edtBanco"));
    edtBanco->setPlaceholderText(QStringLiteral("arquivo SQLite ou postgresql://usuário@servidor/banco"));
    lblMensagem = new QLabel(prefill.message, this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setWordWrap(true);
    lblMensagem->setStyleSheet(QStringLiteral("color: #b00020"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Servidor:"), edtServidor);
    form->addRow(QStringLiteral("&Operador:"), edtOperador);
    form->addRow(QStringLiteral("S&enha:"), edtSenha);
    form->addRow(QStringLiteral("&Filial:"), cbxFilial);
    form->addRow(QStringLiteral("&Banco compartilhado:"), edtBanco);

    auto *buttons = new QDialogButtonBox(this);
    btnEntrar = buttons->addButton(QStringLiteral("&Entrar"), QDialogButtonBox::AcceptRole);
    btnEntrar->setObjectName(QStringLiteral("btnEntrar"));
    btnEntrar->setDefault(true);
    btnCancelar = buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    connect(btnEntrar, &QPushButton::clicked, this, &SignInDialog::enter);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    // Another server, operator or password asks the server again.
    for (QLineEdit *box : {edtServidor, edtOperador, edtSenha})
        connect(box, &QLineEdit::textEdited, this, &SignInDialog::forgetAnswer);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblMensagem);
    layout->addWidget(buttons);
    setMinimumWidth(460);

    if (edtServidor->text().isEmpty())
        edtServidor->setFocus();
    else if (edtOperador->text().isEmpty())
        edtOperador->setFocus();
    else
        edtSenha->setFocus();
}

QString SignInDialog::branch() const
{
    return cbxFilial->currentData().toString();
}

QString SignInDialog::database() const
{
    return edtBanco->text().trimmed();
}

void SignInDialog::showMessage(const QString &text)
{
    lblMensagem->setStyleSheet(QStringLiteral("color: #b00020"));
    lblMensagem->setText(text);
}

void SignInDialog::forgetAnswer()
{
    if (!m_answer)
        return;
    m_answer.reset();
    cbxFilial->clear();
    cbxFilial->setEnabled(false);
}

void SignInDialog::enter()
{
    if (m_answer) {
        if (branch().isEmpty()) {
            showMessage(QStringLiteral("Escolha a filial."));
            cbxFilial->setFocus();
            return;
        }
        accept();
        return;
    }
    const auto hp = core::parseHostPort(edtServidor->text().trimmed());
    if (!hp) {
        showMessage(QStringLiteral("Servidor inválido: %1").arg(hp.error()));
        edtServidor->setFocus();
        return;
    }
    if (edtOperador->text().trimmed().isEmpty()) {
        showMessage(QStringLiteral("Informe o operador."));
        edtOperador->setFocus();
        return;
    }
    if (edtSenha->text().isEmpty()) {
        showMessage(QStringLiteral("Informe a senha."));
        edtSenha->setFocus();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto answer = m_signIn(hp->host, hp->port, edtOperador->text().trimmed(), edtSenha->text());
    QApplication::restoreOverrideCursor();
    if (!answer.ok()) {
        showMessage(answer.error());
        edtSenha->clear();
        edtSenha->setFocus();
        return;
    }
    m_host = hp->host;
    m_port = hp->port;
    m_answer = *answer;
    edtSenha->clear(); // not kept once the server has answered
    cbxFilial->clear();
    for (const auto &[code, name] : m_answer->branches)
        cbxFilial->addItem(QStringLiteral("%1 - %2").arg(code, name), code);
    const int wanted = cbxFilial->findData(signin::startBranch(*m_answer, m_wantedBranch));
    cbxFilial->setCurrentIndex(wanted < 0 ? 0 : wanted);
    if (m_answer->branches.size() == 1) {
        accept();
        return;
    }
    cbxFilial->setEnabled(true);
    lblMensagem->setText(QStringLiteral("Bem-vindo(a), %1. Escolha a filial e clique em Entrar.").arg(m_answer->name));
    lblMensagem->setStyleSheet(QString());
    cbxFilial->setFocus();
}
