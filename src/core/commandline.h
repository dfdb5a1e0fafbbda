#pragma once

#include "core/expected.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

namespace core {

// One program's command line: the options are declared once, read by QCommandLineParser and
// described in Portuguese by helpText(), the text the manual pages are generated from.
// -h/--help and -v/--version are always there. The program checks the values itself and
// reports a wrong one through usageError(), so every usage error looks the same:
//   programa: opção --porta: porta inválida "x" (use um número de 1 a 65535)
//   Use "programa --help" para ver as opções.
// and ends the program with exit code 2.
class CommandLine
{
public:
    enum class Outcome { Run, Help, Version, UsageError };
    static constexpr int UsageExitCode = 2;

    // synopsis: what follows "Uso: " (e.g. "gestao [opções]"); description: the paragraph
    // under it.
    CommandLine(QString program, QString synopsis, QString description);

    void addOption(const QCommandLineOption &option);
    // Paragraphs shown after the options (settings files, environment, signals).
    void setEpilogue(const QString &text) { m_epilogue = text; }

    // Words that are not options (a command and its operands) are a usage error unless allowed.
    void setPositionalArgumentsAllowed(bool allowed) { m_positionalAllowed = allowed; }
    QStringList positionalArguments() const { return m_parser.positionalArguments(); }

    // arguments: without the program name.
    Outcome parse(const QStringList &arguments);
    // The one-line reason of the last UsageError, without the program name.
    const QString &error() const { return m_error; }

    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    QString value(const QString &name) const { return m_parser.value(name); }
    QStringList values(const QString &name) const { return m_parser.values(name); }
    // Whether the option was given as "--name=value" or "--name value" at least once; for the
    // options whose value may legitimately be empty.
    bool hasValue(const QString &name) const { return !m_parser.values(name).isEmpty(); }

    // The value of an option that was given, trimmed; an empty one is a usage error
    // ("opção --filial: falta o valor CÓDIGO").
    Expected<QString> nonEmptyValue(const QString &name) const;

    const QString &program() const { return m_program; }
    QString helpText() const;
    // The two lines printed to standard error for a usage error.
    QString usageErrorText(const QString &error) const;

    // "opção --NOME: motivo", the form of every wrong-value message.
    static QString optionError(const QString &option, const QString &why);

private:
    const QCommandLineOption *findOption(const QString &name) const;
    QString describeParseFailure(const QStringList &arguments) const;

    QString m_program;
    QString m_synopsis;
    QString m_description;
    QString m_epilogue;
    QList<QCommandLineOption> m_options;
    QList<QCommandLineOption> m_standardOptions; // help and version
    QCommandLineParser m_parser;
    QString m_error;
    bool m_positionalAllowed = false;
};

} // namespace core
