/*
 * Turns the settings and the command line into the session the host works with, in three steps:
 * open the settings, resolve them into a SessionConfig, copy that into the Session singleton. The
 * first two report failure as a text and leave the session untouched. Values are layered, with
 * later ones winning: built-in defaults, the environment for the operator, the settings file, the
 * options.
 */
#include "shell/sessionconfig.h"

#include "host/session.h"

#include <QFileInfo>
#include <QSettings>

core::Expected<std::unique_ptr<QSettings>> openSessionSettings(const QString &configFile)
{
    using Result = core::Expected<std::unique_ptr<QSettings>>;
    // The default QSettings finds its place by organisation and application name, so both must be
    // set on QCoreApplication before this call.
    if (configFile.isEmpty())
        return std::make_unique<QSettings>();
    const QFileInfo file(configFile);
    // Checked by hand because QSettings accepts a missing file and simply behaves as if it were
    // empty, which would hide a mistyped path.
    if (!file.exists())
        return Result::failure(QStringLiteral("arquivo de configuração não encontrado: %1").arg(configFile));
    if (!file.isFile())
        return Result::failure(QStringLiteral("o arquivo de configuração %1 não é um arquivo").arg(configFile));
    if (!file.isReadable())
        return Result::failure(
            QStringLiteral("sem permissão para ler o arquivo de configuração %1").arg(configFile));
    auto settings = std::make_unique<QSettings>(configFile, QSettings::IniFormat);
    if (settings->status() == QSettings::FormatError)
        return Result::failure(QStringLiteral("o arquivo de configuração %1 não está no formato INI "
                                              "(seção [sessao] com linhas nome=valor)")
                                   .arg(configFile));
    if (settings->status() != QSettings::NoError)
        return Result::failure(QStringLiteral("não foi possível ler o arquivo de configuração %1").arg(configFile));
    return settings;
}

core::Expected<SessionConfig> resolveSessionConfig(QSettings &settings, const ShellOptions &options)
{
    using Result = core::Expected<SessionConfig>;
    SessionConfig config;
    // LOGNAME counts only when USER is not set at all; a USER that is set but empty gives an empty
    // name.
    config.operatorName = qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));

    settings.beginGroup(QStringLiteral("sessao"));
    const QString server = settings.value(QStringLiteral("servidor")).toString();
    if (!server.isEmpty()) {
        const auto hp = parseHostPort(server);
        if (!hp)
            return Result::failure(QStringLiteral("configuração sessao/servidor: %1").arg(hp.error()));
        config.serverHost = hp->first;
        config.serverPort = hp->second;
    }
    // The separate keys come after "servidor" and replace its parts: with servidor=a:8000 and
    // porta=9000 the result is host a, port 9000.
    if (settings.contains(QStringLiteral("host")))
        config.serverHost = settings.value(QStringLiteral("host")).toString().trimmed();
    if (settings.contains(QStringLiteral("porta"))) {
        const auto p = parsePort(settings.value(QStringLiteral("porta")).toString());
        if (!p)
            return Result::failure(QStringLiteral("configuração sessao/porta: %1").arg(p.error()));
        config.serverPort = *p;
    }
    if (settings.contains(QStringLiteral("tempoLimite"))) {
        bool ok = false;
        const int seconds = settings.value(QStringLiteral("tempoLimite")).toString().trimmed().toInt(&ok);
        // Both ends are allowed: 1 and 3600 pass, while 0, 3601 and "30s" are refused. Without the
        // key the default stays.
        if (!ok || seconds < 1 || seconds > 3600)
            return Result::failure(
                QStringLiteral("configuração sessao/tempoLimite: informe os segundos de espera (de 1 a 3600)"));
        config.serverTimeoutSeconds = seconds;
    }
    config.serverCaFile = settings.value(QStringLiteral("certificadoCA")).toString().trimmed();
    config.serverCertificateFile = settings.value(QStringLiteral("certificadoServidor")).toString().trimmed();
    // Taken exactly as written, unlike the neighbouring texts, which are trimmed.
    config.databaseAddress = settings.value(QStringLiteral("banco")).toString();
    config.branch = settings.value(QStringLiteral("filial")).toString().trimmed();
    // toBool() reads "false", "0" and an empty text as false, and any other text as true.
    config.branchBound = settings.value(QStringLiteral("filialExclusiva"), false).toBool();
    // Tested with contains(), so a missing key keeps the name from the environment while a blank
    // one clears it.
    if (settings.contains(QStringLiteral("operador")))
        config.operatorName = settings.value(QStringLiteral("operador")).toString().trimmed();
    settings.endGroup();

    // An option that was given wins whatever its value; one that was not leaves the value found so
    // far. With filial=3 in the file and branch 7 in the options, the result is 7. The timeout and
    // the two certificate files have no option here.
    if (options.serverHost)
        config.serverHost = *options.serverHost;
    if (options.serverPort)
        config.serverPort = *options.serverPort;
    if (options.databaseAddress)
        config.databaseAddress = *options.databaseAddress;
    if (options.branch)
        config.branch = *options.branch;
    if (options.branchBound)
        config.branchBound = *options.branchBound;
    if (options.operatorName)
        config.operatorName = *options.operatorName;
    return config;
}

// Copies every field, so a later call replaces the earlier values completely. It has to run before
// anything reads the session, such as the sign-in or the main window's status bar.
void applySessionConfig(const SessionConfig &config)
{
    Session &session = Session::instance();
    session.serverHost = config.serverHost;
    session.serverPort = config.serverPort;
    session.databaseAddress = config.databaseAddress;
    session.branch = config.branch;
    session.branchBound = config.branchBound;
    session.operatorName = config.operatorName;
    session.serverTimeoutSeconds = config.serverTimeoutSeconds;
    session.serverCaFile = config.serverCaFile;
    session.serverCertificateFile = config.serverCertificateFile;
}
