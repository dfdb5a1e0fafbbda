/*
 * Wraps QCommandLineParser so that its results, failures and help come out in the program's own
 * Portuguese wording. Each declared option goes both to the parser, which reads the arguments, and
 * to a list kept here, which helpText() and findOption() use for names and value placeholders.
 * Options therefore have to be added before parse(), and values are read after it. parse() turns
 * the parser's state into one Outcome and leaves printing and exiting to the caller.
 */
#include "core/commandline.h"

#include <QRegularExpression>

namespace core {

namespace {

constexpr int kHelpColumn = 28; // where the descriptions start
constexpr int kHelpWidth = 78;

// One letter takes one dash, anything longer two: "h" gives "-h", "help" gives "--help".
QString dashed(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// Words of text in lines of at most width characters.
QStringList wrapped(const QString &text, int width)
{
    // Starting with one empty line means the result is never empty, so helpText() can take the
    // first line even when an option has no description.
    QStringList lines{QString()};
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the joining space: at width 10, "abcde fghij" needs 5 + 1 + 5 = 11 and is
        // split. A word longer than width gets a line of its own, uncut.
        if (!lines.last().isEmpty() && lines.last().size() + 1 + word.size() > width)
            lines.append(QString());
        if (!lines.last().isEmpty())
            lines.last() += QLatin1Char(' ');
        lines.last() += word;
    }
    return lines;
}

} // namespace

CommandLine::CommandLine(QString program, QString synopsis, QString description)
    : m_program(std::move(program)), m_synopsis(std::move(synopsis)), m_description(std::move(description))
{
    // Shown last in the help.
    m_standardOptions = {QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                            QStringLiteral("Mostra esta ajuda e sai.")),
                         QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                                            QStringLiteral("Mostra a versão e sai."))};
    for (const QCommandLineOption &option : m_standardOptions)
        m_parser.addOption(option);
}

void CommandLine::addOption(const QCommandLineOption &option)
{
    // The parser offers no way to list its options back, so a copy is kept for the help and the
    // error messages.
    m_options.append(option);
    m_parser.addOption(option);
}

// The pointer leads into one of the two lists, so a later addOption() may invalidate it. Null when
// no declared option has that name, given without dashes.
const QCommandLineOption *CommandLine::findOption(const QString &name) const
{
    for (const QList<QCommandLineOption> *list : {&m_options, &m_standardOptions}) {
        for (const QCommandLineOption &option : *list) {
            if (option.names().contains(name))
                return &option;
        }
    }
    return nullptr;
}

CommandLine::Outcome CommandLine::parse(const QStringList &arguments)
{
    m_error.clear();
    // QCommandLineParser skips the first element as the program name, so it is put back in front;
    // without it the first real argument would be lost.
    if (!m_parser.parse(QStringList{m_program} + arguments)) {
        m_error = describeParseFailure(arguments);
        return Outcome::UsageError;
    }
    // Help and version are looked at before the stray words, so "--help x" still shows the help. A
    // failure of the parser comes earlier: an unknown option beside "--help" is a usage error.
    if (m_parser.isSet(QStringLiteral("help")))
        return Outcome::Help;
    if (m_parser.isSet(QStringLiteral("version")))
        return Outcome::Version;
    if (!m_positionalAllowed && !m_parser.positionalArguments().isEmpty()) {
        m_error = QStringLiteral("argumento inesperado: %1").arg(m_parser.positionalArguments().constFirst());
        return Outcome::UsageError;
    }
    return Outcome::Run;
}

// QCommandLineParser words its failures in English; they are told again here from what it
// reports (the unknown names, or the option it quotes), in the project's own words.
QString CommandLine::describeParseFailure(const QStringList &arguments) const
{
    const QStringList unknown = m_parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString name = unknown.constFirst();
        QString shown = dashed(name);
        // The parser reports bare names, so the arguments are searched for the spelling the person
        // typed: "--x=1" is reported as "x", which dashed() would show as "-x", and the search
        // restores "--x". Letters packed together, as in "-xy", match no argument and keep the
        // dashed() form.
        for (const QString &argument : arguments) {
            const QString written = argument.section(QLatin1Char('='), 0, 0);
            if (written == QStringLiteral("--") + name || written == QStringLiteral("-") + name) {
                shown = written;
                break;
            }
        }
        return QStringLiteral("opção desconhecida: %1").arg(shown);
    }
    static const QRegularExpression quoted(QStringLiteral("'(-+)([^'=]+)'"));
    const auto match = quoted.match(m_parser.errorText());
    // Depends on the parser quoting the option with its dashes. An option without a value name
    // takes no value, so its failure is a value too many; otherwise the value is missing. If
    // nothing matches, the parser's own text is shown.
    if (match.hasMatch()) {
        const QString shown = match.captured(1) + match.captured(2);
        if (const QCommandLineOption *option = findOption(match.captured(2))) {
            if (option->valueName().isEmpty())
                return optionError(shown, QStringLiteral("não aceita valor"));
            return optionError(shown, QStringLiteral("falta o valor %1").arg(option->valueName()));
        }
    }
    return QStringLiteral("linha de comando inválida (%1)").arg(m_parser.errorText());
}

Expected<QString> CommandLine::nonEmptyValue(const QString &name) const
{
    // Trimming comes before the test, so a value of blanks counts as missing.
    const QString value = m_parser.value(name).trimmed();
    if (value.isEmpty()) {
        const QCommandLineOption *option = findOption(name);
        return Expected<QString>::failure(
            optionError(dashed(name), QStringLiteral("falta o valor %1").arg(option ? option->valueName() : QString())));
    }
    return value;
}

QString CommandLine::optionError(const QString &option, const QString &why)
{
    return QStringLiteral("opção %1: %2").arg(option, why);
}

QString CommandLine::usageErrorText(const QString &error) const
{
    return QStringLiteral("%1: %2\nUse \"%1 --help\" para ver as opções.\n").arg(m_program, error);
}

QString CommandLine::helpText() const
{
    QString text = QStringLiteral("Uso: %1\n\n").arg(m_synopsis);
    if (!m_description.isEmpty())
        text += m_description + QStringLiteral("\n\n");
    text += QStringLiteral("Opções:\n");
    for (const QCommandLineOption &option : m_options + m_standardOptions) {
        if (option.flags().testFlag(QCommandLineOption::HiddenFromHelp))
            continue;
        QStringList names;
        for (const QString &name : option.names())
            names.append(dashed(name));
        QString left = names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            left += QLatin1Char(' ') + option.valueName();
        // Two spaces of indent and the 28 of the names column leave 78 - 28 - 2 = 48 characters
        // for the description. Names of 27 characters still keep one space before it; from 28 on
        // they take a line alone, and no description line has been taken yet when the loop below
        // prints them.
        QStringList lines = wrapped(option.description(), kHelpWidth - kHelpColumn - 2);
        // A long option name puts its description on the next line.
        if (left.size() >= kHelpColumn)
            text += QStringLiteral("  %1\n").arg(left);
        else
            text += QStringLiteral("  %1%2\n").arg(left.leftJustified(kHelpColumn), lines.takeFirst());
        for (const QString &line : lines)
            text += QString(kHelpColumn + 2, QLatin1Char(' ')) + line + QLatin1Char('\n');
    }
    if (!m_epilogue.isEmpty())
        text += QLatin1Char('\n') + m_epilogue + QLatin1Char('\n');
    return text;
}

} // namespace core
