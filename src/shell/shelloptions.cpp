#include "shell/shelloptions.h"

#include <QCoreApplication>

namespace {

struct OptionHelp
{
    const char *names;   // as shown in the help
    const char *value;   // value placeholder; nullptr for switches
    const char *text;
};

const OptionHelp kOptions[] = {
    {"--servidor", "HOST:PORTA", "Servidor de aplicação (por exemplo 127.0.0.1:8765)."},
    {"--host", "HOST", "Endereço do servidor de aplicação."},
    {"--porta", "PORTA", "Porta do servidor de aplicação."},
    {"--banco", "ENDEREÇO",
     "Banco de dados compartilhado: caminho de um arquivo SQLite ou URL postgresql://."},
    {"--filial", "CÓDIGO", "Filial da sessão (código de até 4 caracteres)."},
    {"--filial-exclusiva", nullptr, "Sessão presa à filial: só a filial da sessão é aceita."},
    {"--operador", "NOME", "Operador da sessão."},
    {"--modulo", "NOME",
     "Abre o módulo NOME ao iniciar (por exemplo Pkg_qvr56200); pode ser repetida."},
    {"--config", "ARQUIVO", "Arquivo de configuração a usar no lugar do padrão."},
    {"-h, --help", nullptr, "Mostra esta ajuda e sai."},
    {"-v, --version", nullptr, "Mostra a versão e sai."},
};

QString invalid(const QString &option, const QString &why)
{
    return QStringLiteral("opção %1: %2").arg(option, why);
}

} // namespace

core::Expected<quint16> parsePort(const QString &text)
{
    bool ok = false;
    const uint port = text.trimmed().toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return core::Expected<quint16>::failure(
            QStringLiteral("porta inválida \"%1\" (use um número de 1 a 65535)").arg(text));
    return quint16(port);
}

core::Expected<std::pair<QString, quint16>> parseHostPort(const QString &text)
{
    using Result = core::Expected<std::pair<QString, quint16>>;
    const QString t = text.trimmed();
    QString host;
    QString port;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QStringLiteral("]:"));
        if (close < 0)
            return Result::failure(QStringLiteral("endereço inválido \"%1\" (use HOST:PORTA)").arg(text));
        host = t.mid(1, close - 1);
        port = t.mid(close + 2);
    } else {
        const qsizetype colon = t.lastIndexOf(QLatin1Char(':'));
        if (colon <= 0)
            return Result::failure(QStringLiteral("endereço inválido \"%1\" (use HOST:PORTA)").arg(text));
        host = t.left(colon);
        port = t.mid(colon + 1);
    }
    if (host.isEmpty())
        return Result::failure(QStringLiteral("endereço inválido \"%1\" (falta o host)").arg(text));
    const auto p = parsePort(port);
    if (!p)
        return Result::failure(p.error());
    return std::pair{host, *p};
}

core::Expected<ShellOptions> parseShellArguments(const QStringList &arguments)
{
    using Result = core::Expected<ShellOptions>;
    ShellOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments[i];
        std::optional<QString> inlineValue;
        if (name.startsWith(QStringLiteral("--"))) {
            const qsizetype eq = name.indexOf(QLatin1Char('='));
            if (eq > 0) {
                inlineValue = name.mid(eq + 1);
                name = name.left(eq);
            }
        }
        auto value = [&]() -> std::optional<QString> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < arguments.size())
                return arguments[++i];
            return std::nullopt;
        };
        auto needsValue = [&](const char *placeholder) {
            return Result::failure(invalid(name, QStringLiteral("falta o valor %1")
                                                     .arg(QString::fromUtf8(placeholder))));
        };

        if (name == QLatin1String("-h") || name == QLatin1String("--help")
            || name == QLatin1String("--ajuda")) {
            options.showHelp = true;
        } else if (name == QLatin1String("-v") || name == QLatin1String("--version")
                   || name == QLatin1String("--versao")) {
            options.showVersion = true;
        } else if (name == QLatin1String("--filial-exclusiva")) {
            if (inlineValue)
                return Result::failure(invalid(name, QStringLiteral("não aceita valor")));
            options.branchBound = true;
        } else if (name == QLatin1String("--servidor")) {
            const auto v = value();
            if (!v)
                return needsValue("HOST:PORTA");
            const auto hp = parseHostPort(*v);
            if (!hp)
                return Result::failure(invalid(name, hp.error()));
            options.serverHost = hp->first;
            options.serverPort = hp->second;
        } else if (name == QLatin1String("--host")) {
            const auto v = value();
            if (!v || v->trimmed().isEmpty())
                return needsValue("HOST");
            options.serverHost = v->trimmed();
        } else if (name == QLatin1String("--porta")) {
            const auto v = value();
            if (!v)
                return needsValue("PORTA");
            const auto p = parsePort(*v);
            if (!p)
                return Result::failure(invalid(name, p.error()));
            options.serverPort = *p;
        } else if (name == QLatin1String("--banco")) {
            const auto v = value();
            if (!v || v->isEmpty())
                return needsValue("ENDEREÇO");
            options.databaseAddress = *v;
        } else if (name == QLatin1String("--filial")) {
            const auto v = value();
            if (!v || v->trimmed().isEmpty())
                return needsValue("CÓDIGO");
            if (v->trimmed().size() > 4)
                return Result::failure(invalid(name, QStringLiteral("código de filial tem no máximo 4 caracteres")));
            options.branch = v->trimmed();
        } else if (name == QLatin1String("--operador")) {
            const auto v = value();
            if (!v || v->trimmed().isEmpty())
                return needsValue("NOME");
            options.operatorName = v->trimmed();
        } else if (name == QLatin1String("--modulo")) {
            const auto v = value();
            if (!v || v->trimmed().isEmpty())
                return needsValue("NOME");
            options.modules.append(v->trimmed());
        } else if (name == QLatin1String("--config")) {
            const auto v = value();
            if (!v || v->isEmpty())
                return needsValue("ARQUIVO");
            options.configFile = *v;
        } else if (name.startsWith(QLatin1Char('-'))) {
            // Qt's own options (-platform, -style…) are taken by QApplication before this runs.
            return Result::failure(QStringLiteral("opção desconhecida: %1").arg(name));
        } else {
            return Result::failure(QStringLiteral("argumento inesperado: %1").arg(name));
        }
    }
    return options;
}

QString shellHelpText(const QString &programName)
{
    QString text = QStringLiteral(
                       "Uso: %1 [opções]\n\n"
                       "Aplicação de gestão: janela principal com os módulos (Lançamento de Despesas).\n"
                       "O que não for dado na linha de comando vem do arquivo de configuração.\n\n"
                       "Opções:\n")
                       .arg(programName);
    constexpr int column = 28;
    constexpr int width = 78;
    for (const OptionHelp &o : kOptions) {
        QString left = QString::fromUtf8(o.names);
        if (o.value)
            left += QLatin1Char(' ') + QString::fromUtf8(o.value);
        // Descriptions wrap at word boundaries under their own column.
        QStringList lines{QString()};
        for (const QString &word : QString::fromUtf8(o.text).split(QLatin1Char(' '))) {
            if (!lines.last().isEmpty() && lines.last().size() + 1 + word.size() > width - column - 2)
                lines.append(QString());
            lines.last() += (lines.last().isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        text += QStringLiteral("  %1%2\n").arg(left.leftJustified(column), lines.takeFirst());
        for (const QString &line : lines)
            text += QString(column + 2, QLatin1Char(' ')) + line + QLatin1Char('\n');
    }
    text += QStringLiteral(
        "\nConfiguração (seção [sessao]): servidor, host, porta, banco, filial, filialExclusiva,\n"
        "operador. Arquivo padrão: ~/.config/Gestao/gestao.conf.\n");
    return text;
}

QStringList withoutQtOptions(const QStringList &arguments)
{
    static const QStringList withValue = {
        "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-style", "-stylesheet",
        "-display", "-geometry", "-qwindowgeometry", "-qwindowtitle", "-qwindowicon", "-title",
        "-name", "-session", "-fontengine", "-qmljsdebugger"};
    static const QStringList switches = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync",
                                         "-visual", "-ncols", "-cmap"};
    QStringList result;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (withValue.contains(a)) {
            ++i;
            continue;
        }
        if (switches.contains(a) || a.startsWith(QStringLiteral("-style=")) || a.startsWith(QStringLiteral("-qmljsdebugger=")))
            continue;
        result.append(a);
    }
    return result;
}
