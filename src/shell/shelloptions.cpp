#include "shell/shelloptions.h"

#include "core/commandline.h"
#include "core/hostport.h"

namespace {

QCommandLineOption valueOption(const char *name, const char *valueName, const char *description)
{
    return QCommandLineOption(QString::fromUtf8(name), QString::fromUtf8(description), QString::fromUtf8(valueName));
}

} // namespace

std::unique_ptr<core::CommandLine> shellCommandLine(const QString &programName)
{
    auto line = std::make_unique<core::CommandLine>(
        programName, QStringLiteral("%1 [opções]").arg(programName),
        QStringLiteral("Aplicação de gestão: janela principal com os módulos (Lançamento de Despesas).\n"
                       "O que não for dado na linha de comando vem do arquivo de configuração."));
    line->addOption(valueOption("servidor", "HOST:PORTA", "Servidor de aplicação (por exemplo 127.0.0.1:8765)."));
    line->addOption(valueOption("host", "HOST", "Endereço do servidor de aplicação."));
    line->addOption(valueOption("porta", "PORTA", "Porta do servidor de aplicação."));
    line->addOption(valueOption("banco", "ENDEREÇO",
                                "Banco de dados compartilhado: caminho de um arquivo SQLite ou URL postgresql://."));
    line->addOption(valueOption("filial", "CÓDIGO", "Filial da sessão (código de até 4 caracteres)."));
    line->addOption(QCommandLineOption(QStringLiteral("filial-exclusiva"),
                                       QStringLiteral("Sem efeito desde que o servidor decide: a sessão fica presa à"
                                                      " filial quando o operador tem uma só filial.")));
    line->addOption(valueOption("operador", "NOME",
                                "Operador que entra (a senha é pedida na janela de entrada, ou vem de"
                                " --senha-arquivo ou de GESTAO_SENHA)."));
    line->addOption(valueOption("senha-arquivo", "ARQUIVO",
                                "Lê a senha do operador da primeira linha de ARQUIVO (para scripts e quiosques;"
                                " a variável GESTAO_SENHA também serve). A senha nunca vai na linha de comando."));
    line->addOption(valueOption("modulo", "NOME",
                                "Abre o módulo NOME ao iniciar (por exemplo Pkg_qvr56200); pode ser repetida."));
    line->addOption(valueOption("config", "ARQUIVO",
                                "Arquivo de configuração a usar no lugar do padrão; precisa existir."));
    // Portuguese spellings of help and version, accepted but not shown.
    QCommandLineOption ajuda(QStringLiteral("ajuda"), QString());
    ajuda.setFlags(QCommandLineOption::HiddenFromHelp);
    line->addOption(ajuda);
    QCommandLineOption versao(QStringLiteral("versao"), QString());
    versao.setFlags(QCommandLineOption::HiddenFromHelp);
    line->addOption(versao);
    line->setEpilogue(QStringLiteral(
        "Configuração (seção [sessao]): servidor, host, porta, banco, filial, filialExclusiva,\n"
        "operador, tempoLimite, certificadoCA, certificadoServidor.\n"
        "Arquivo padrão: ~/.config/Gestao/gestao.conf."));
    return line;
}

core::Expected<std::pair<QString, quint16>> parseHostPort(const QString &text)
{
    const auto hp = core::parseHostPort(text);
    if (!hp)
        return core::Expected<std::pair<QString, quint16>>::failure(hp.error());
    return std::pair{hp->host, hp->port};
}

core::Expected<quint16> parsePort(const QString &text)
{
    return core::parsePort(text);
}

core::Expected<ShellOptions> parseShellArguments(const QStringList &arguments)
{
    using Result = core::Expected<ShellOptions>;
    const auto line = shellCommandLine();
    ShellOptions options;
    switch (line->parse(arguments)) {
    case core::CommandLine::Outcome::UsageError:
        return Result::failure(line->error());
    case core::CommandLine::Outcome::Help:
        options.showHelp = true;
        return options;
    case core::CommandLine::Outcome::Version:
        options.showVersion = true;
        return options;
    case core::CommandLine::Outcome::Run:
        break;
    }
    if (line->isSet(QStringLiteral("ajuda"))) {
        options.showHelp = true;
        return options;
    }
    if (line->isSet(QStringLiteral("versao"))) {
        options.showVersion = true;
        return options;
    }

    if (line->isSet(QStringLiteral("servidor"))) {
        const auto hp = core::parseHostPort(line->value(QStringLiteral("servidor")));
        if (!hp)
            return Result::failure(core::CommandLine::optionError(QStringLiteral("--servidor"), hp.error()));
        options.serverHost = hp->host;
        options.serverPort = hp->port;
    }
    if (line->isSet(QStringLiteral("host"))) {
        const auto given = line->nonEmptyValue(QStringLiteral("host"));
        if (!given)
            return Result::failure(given.error());
        const QString host = *given;
        if (!core::isHostNameOrIpv4(host) && !core::parseHostPort(QStringLiteral("[%1]:1").arg(host)))
            return Result::failure(core::CommandLine::optionError(
                QStringLiteral("--host"), QStringLiteral("endereço inválido \"%1\"").arg(host)));
        options.serverHost = host;
    }
    if (line->isSet(QStringLiteral("porta"))) {
        const auto port = core::parsePort(line->value(QStringLiteral("porta")));
        if (!port)
            return Result::failure(core::CommandLine::optionError(QStringLiteral("--porta"), port.error()));
        options.serverPort = *port;
    }
    if (line->isSet(QStringLiteral("banco"))) {
        const auto address = line->nonEmptyValue(QStringLiteral("banco"));
        if (!address)
            return Result::failure(address.error());
        options.databaseAddress = *address;
    }
    if (line->isSet(QStringLiteral("filial"))) {
        const auto given = line->nonEmptyValue(QStringLiteral("filial"));
        if (!given)
            return Result::failure(given.error());
        const QString branch = *given;
        if (branch.size() > 4)
            return Result::failure(core::CommandLine::optionError(
                QStringLiteral("--filial"), QStringLiteral("código de filial tem no máximo 4 caracteres")));
        options.branch = branch;
    }
    if (line->isSet(QStringLiteral("filial-exclusiva")))
        options.branchBound = true;
    if (line->isSet(QStringLiteral("operador"))) {
        const auto name = line->nonEmptyValue(QStringLiteral("operador"));
        if (!name)
            return Result::failure(name.error());
        options.operatorName = *name;
    }
    if (line->isSet(QStringLiteral("senha-arquivo"))) {
        const auto file = line->nonEmptyValue(QStringLiteral("senha-arquivo"));
        if (!file)
            return Result::failure(file.error());
        options.passwordFile = *file;
    }
    for (const QString &module : line->values(QStringLiteral("modulo"))) {
        if (module.trimmed().isEmpty())
            return Result::failure(core::CommandLine::optionError(QStringLiteral("--modulo"),
                                                                  QStringLiteral("falta o valor NOME")));
        options.modules.append(module.trimmed());
    }
    if (line->isSet(QStringLiteral("config"))) {
        const auto file = line->nonEmptyValue(QStringLiteral("config"));
        if (!file)
            return Result::failure(file.error());
        options.configFile = *file;
    }
    return options;
}

QString shellHelpText(const QString &programName)
{
    return shellCommandLine(programName)->helpText();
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
