#pragma once

#include "host/session.h"
#include "shell/shelloptions.h"

#include <QString>

#include <memory>

class QSettings;

// The session the host application starts with: the settings file, overridden option by
// option by the command line.
struct SessionConfig
{
    QString serverHost = QStringLiteral("127.0.0.1");
    quint16 serverPort = Session::DefaultServerPort;
    QString databaseAddress;
    QString branch;
    bool branchBound = false;
    QString operatorName;
    int serverTimeoutSeconds = Session::DefaultServerTimeoutSeconds;
    QString serverCaFile;
    QString serverCertificateFile;
};

// The settings the session starts from: the file named by --config, which must exist and be
// readable, or the user's default settings (which may not exist yet).
core::Expected<std::unique_ptr<QSettings>> openSessionSettings(const QString &configFile);

// Reads the section [sessao] of the settings and applies the options over it. Wrong values in
// the settings file are reported like wrong options.
core::Expected<SessionConfig> resolveSessionConfig(QSettings &settings, const ShellOptions &options);

// Hands the configuration to the host framework's session.
void applySessionConfig(const SessionConfig &config);
