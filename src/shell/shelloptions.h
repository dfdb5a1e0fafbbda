#pragma once

#include "core/expected.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace core {
class CommandLine;
}

// What the command line of the host application asks for. Every session value is optional:
// what is not given comes from the settings file.
struct ShellOptions
{
    bool showHelp = false;
    bool showVersion = false;
    std::optional<QString> serverHost;
    std::optional<quint16> serverPort;
    std::optional<QString> databaseAddress;
    std::optional<QString> branch;
    std::optional<bool> branchBound;
    std::optional<QString> operatorName;
    std::optional<QString> passwordFile; // the password of a sign-in without the dialog
    QStringList modules; // opened in this order once the main window is up
    QString configFile;
};

// The host application's options, declared once for the parser, the help and the manual page.
std::unique_ptr<core::CommandLine> shellCommandLine(const QString &programName = QStringLiteral("gestao"));

// Parses the arguments after the program name. Texts of failures are Portuguese and name the
// offending option.
core::Expected<ShellOptions> parseShellArguments(const QStringList &arguments);

// "HOST:PORTA" (IPv6 addresses in brackets: "[::1]:8765").
core::Expected<std::pair<QString, quint16>> parseHostPort(const QString &text);
core::Expected<quint16> parsePort(const QString &text);

QString shellHelpText(const QString &programName);

// The arguments without the options QApplication takes for itself (-platform X, -style X…), so
// the program's own options can be checked before the GUI starts.
QStringList withoutQtOptions(const QStringList &arguments);
