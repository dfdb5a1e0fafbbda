#include "server/app/serveroptions.h"

namespace server {

QString ServerOptions::helpText()
{
    return QStringLiteral(
        "Uso: gestao-appserver --listen ENDEREÇO:PORTA --database BANCO [--demo]\n"
        "\n"
        "Servidor de aplicação do Lançamento de Despesas (objeto QVR56200.rdmLancDesp).\n"
        "\n"
        "Opções:\n"
        "  --listen ENDEREÇO:PORTA  endereço e porta em que o servidor atende\n"
        "                           (padrão 127.0.0.1:8765; porta 0 escolhe uma porta livre)\n"
        "  --database BANCO         caminho de um arquivo SQLite ou URL\n"
        "                           postgresql://usuário[:senha]@servidor[:porta]/banco\n"
        "                           (sem --database, vale a variável de ambiente\n"
        "                           GESTAO_DATABASE, que não expõe a senha na linha de comando)\n"
        "  --demo                   cria e preenche os dados de demonstração quando o banco é novo\n"
        "  --max-connections N      número máximo de conexões simultâneas (padrão 256)\n"
        "  --help                   mostra esta ajuda\n"
        "\n"
        "O esquema do banco é criado ou atualizado ao iniciar. O servidor registra em stderr\n"
        "e termina de forma ordenada com SIGTERM ou SIGINT.\n");
}

core::Expected<ServerOptions> ServerOptions::parse(const QStringList &arguments)
{
    using R = core::Expected<ServerOptions>;
    ServerOptions o;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString arg = arguments.at(i);
        QString value;
        bool hasInlineValue = false;
        if (arg.startsWith(u"--") && arg.contains(u'=')) {
            value = arg.mid(arg.indexOf(u'=') + 1);
            arg = arg.left(arg.indexOf(u'='));
            hasInlineValue = true;
        }
        const auto takeValue = [&]() -> bool {
            if (hasInlineValue)
                return true;
            if (i + 1 >= arguments.size())
                return false;
            value = arguments.at(++i);
            return true;
        };
        if (arg == u"--help" || arg == u"-h") {
            o.help = true;
        } else if (arg == u"--demo") {
            o.demo = true;
        } else if (arg == u"--listen") {
            if (!takeValue())
                return R::failure(QStringLiteral("--listen requer ENDEREÇO:PORTA"));
            const qsizetype colon = value.lastIndexOf(u':');
            QString host = colon >= 0 ? value.left(colon) : value;
            const QString portText = colon >= 0 ? value.mid(colon + 1) : QStringLiteral("8765");
            if (host.startsWith(u'[') && host.endsWith(u']'))
                host = host.mid(1, host.size() - 2);
            bool ok = false;
            const uint port = portText.toUInt(&ok);
            if (!ok || port > 65535)
                return R::failure(QStringLiteral("porta inválida em --listen: %1").arg(portText));
            o.port = quint16(port);
            if (host.isEmpty() || host == u"localhost")
                o.listenAddress = QHostAddress(QHostAddress::LocalHost);
            else if (!o.listenAddress.setAddress(host))
                return R::failure(QStringLiteral("endereço inválido em --listen: %1").arg(host));
        } else if (arg == u"--database") {
            if (!takeValue() || value.isEmpty())
                return R::failure(QStringLiteral("--database requer o caminho ou a URL do banco"));
            o.database = value;
        } else if (arg == u"--max-connections") {
            bool ok = false;
            if (!takeValue() || (o.maxConnections = value.toInt(&ok), !ok) || o.maxConnections < 1)
                return R::failure(QStringLiteral("--max-connections requer um número positivo"));
        } else {
            return R::failure(QStringLiteral("opção desconhecida: %1").arg(arguments.at(i)));
        }
    }
    // A PostgreSQL address may carry a password: it can come from the environment instead of
    // the command line, where every user of the machine could read it.
    if (o.database.isEmpty())
        o.database = qEnvironmentVariable("GESTAO_DATABASE");
    if (!o.help && o.database.isEmpty())
        return R::failure(QStringLiteral("informe o banco de dados com --database (ou GESTAO_DATABASE)"));
    return o;
}

} // namespace server
