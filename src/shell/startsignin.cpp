#include "shell/startsignin.h"

#include "host/session.h"
#include "host/ui/uiservices.h"
#include "shell/signindialog.h"

#include <QFile>
#include <QSettings>
#include <QSysInfo>

namespace {

QString hostPortText(const QString &host, quint16 port)
{
    return (host.contains(u':') ? QStringLiteral("[%1]").arg(host) : host) + u':' + QString::number(port);
}

void remember(QSettings &settings, const QString &host, quint16 port, const QString &login, const QString &branch,
              const QString &database)
{
    settings.beginGroup(QStringLiteral("sessao"));
    settings.setValue(QStringLiteral("servidor"), hostPortText(host, port));
    // "servidor" says it all; separate host and port would override it at the next start.
    settings.remove(QStringLiteral("host"));
    settings.remove(QStringLiteral("porta"));
    settings.setValue(QStringLiteral("operador"), login);
    settings.setValue(QStringLiteral("filial"), branch);
    if (!database.isEmpty())
        settings.setValue(QStringLiteral("banco"), database);
    settings.endGroup();
    settings.sync();
}

} // namespace

core::Expected<QString> givenPassword(const ShellOptions &options)
{
    if (options.passwordFile) {
        QFile file(*options.passwordFile);
        if (!file.open(QIODevice::ReadOnly))
            return core::Expected<QString>::failure(
                QStringLiteral("não foi possível ler o arquivo de senha %1: %2").arg(*options.passwordFile, file.errorString()));
        QByteArray line = file.readLine(4096);
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return QString::fromUtf8(line);
    }
    const QString fromEnvironment = qEnvironmentVariable("GESTAO_SENHA");
    qunsetenv("GESTAO_SENHA");
    return fromEnvironment;
}

core::Expected<bool> signInAtStart(QSettings &settings, const SessionConfig &config, const ShellOptions &options)
{
    const auto password = givenPassword(options);
    if (!password.ok())
        return core::Expected<bool>::failure(password.error());

    QString message;
    if (!password->isEmpty() && !config.operatorName.isEmpty()) {
        const auto answer = signin::signIn(config.serverHost, config.serverPort, config.operatorName, *password,
                                           QSysInfo::machineHostName());
        if (answer.ok()) {
            Session &session = Session::instance();
            session.serverHost = config.serverHost;
            session.serverPort = config.serverPort;
            session.databaseAddress = config.databaseAddress;
            const QString branch = signin::startBranch(*answer, config.branch);
            signin::applyToSession(*answer, branch);
            remember(settings, config.serverHost, config.serverPort, answer->login, branch, config.databaseAddress);
            return true;
        }
        message = answer.error();
    }

    SignInDialog::Prefill prefill;
    prefill.server = hostPortText(config.serverHost, config.serverPort);
    prefill.operatorName = config.operatorName;
    prefill.branch = config.branch;
    prefill.database = config.databaseAddress;
    prefill.message = message;
    SignInDialog dialog(prefill);
    if (UiServices::instance().execModal(dialog) != QDialog::Accepted)
        return false;
    Session &session = Session::instance();
    session.serverHost = dialog.host();
    session.serverPort = dialog.port();
    session.databaseAddress = dialog.database();
    signin::applyToSession(dialog.answer(), dialog.branch());
    remember(settings, dialog.host(), dialog.port(), dialog.answer().login, dialog.branch(), dialog.database());
    return true;
}
