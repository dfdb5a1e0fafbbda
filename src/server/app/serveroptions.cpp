#include "server/app/serveroptions.h"

#include "core/commandline.h"
#include "core/hostport.h"

#include <QHostInfo>

namespace server {

namespace {

using core::CommandLine;

// The address to listen on: an IP address as given, or the first address a name resolves to
// (IPv4 first, the usual choice for an office network).
core::Expected<QHostAddress> listenAddressOf(const QString &host)
{
    using Result = core::Expected<QHostAddress>;
    if (host == QLatin1String("localhost"))
        return QHostAddress(QHostAddress::LocalHost);
    QHostAddress address;
    if (address.setAddress(host))
        return address;
    const QHostInfo info = QHostInfo::fromName(host);
    const QList<QHostAddress> found = info.addresses();
    if (found.isEmpty())
        return Result::failure(QStringLiteral("o nome \"%1\" não foi encontrado (%2); use um endereço IP "
                                              "ou um nome que esta máquina conheça")
                                   .arg(host, info.errorString()));
    for (const QHostAddress &a : found) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a;
    }
    return found.constFirst();
}

} // namespace

std::unique_ptr<CommandLine> ServerOptions::commandLine()
{
    auto line = std::make_unique<CommandLine>(
        QStringLiteral("gestao-appserver"),
        QStringLiteral("gestao-appserver [--listen HOST:PORTA] [--database BANCO] [--demo] [opções]"),
        QStringLiteral("Servidor de aplicação do Lançamento de Despesas: atende as estações de trabalho\n"
                       "e guarda os lançamentos num banco SQLite ou PostgreSQL."));
    line->addOption(QCommandLineOption(
        QStringLiteral("listen"),
        QStringLiteral("Endereço e porta em que o servidor atende: endereço IPv4, endereço IPv6 entre "
                       "colchetes ou nome (padrão 127.0.0.1:8765; porta 0 escolhe uma porta livre)."),
        QStringLiteral("HOST:PORTA")));
    line->addOption(QCommandLineOption(
        QStringLiteral("database"),
        QStringLiteral("Caminho de um arquivo SQLite ou URL postgresql://usuário[:senha]@servidor[:porta]/banco. "
                       "Sem --database vale a variável de ambiente GESTAO_DATABASE, que não expõe a senha "
                       "na lista de processos."),
        QStringLiteral("BANCO")));
    line->addOption(QCommandLineOption(
        QStringLiteral("demo"), QStringLiteral("Cria e preenche os dados de demonstração quando o banco é novo.")));
    line->addOption(QCommandLineOption(
        QStringLiteral("max-connections"),
        QStringLiteral("Número máximo de conexões simultâneas (padrão 256)."), QStringLiteral("N")));
    line->addOption(QCommandLineOption(
        QStringLiteral("tls-cert"),
        QStringLiteral("Certificado do servidor em PEM (seguido da cadeia, se houver); com --tls-key, as "
                       "estações conectam por TLS."),
        QStringLiteral("ARQUIVO")));
    line->addOption(QCommandLineOption(QStringLiteral("tls-key"),
                                       QStringLiteral("Chave privada do certificado, em PEM e sem senha."),
                                       QStringLiteral("ARQUIVO")));
    line->addOption(QCommandLineOption(
        QStringLiteral("allow-plaintext"),
        QStringLiteral("Aceita atender sem TLS num endereço que não é o desta máquina (os lançamentos e as "
                       "senhas passam pela rede sem criptografia).")));
    line->addOption(QCommandLineOption(QStringLiteral("read-timeout"),
                                       QStringLiteral("Segundos para uma requisição chegar inteira depois do "
                                                      "primeiro byte (padrão 30)."),
                                       QStringLiteral("S")));
    line->addOption(QCommandLineOption(QStringLiteral("signin-timeout"),
                                       QStringLiteral("Segundos para uma conexão nova entrar (sessão do "
                                                      "operador) antes de ser encerrada (padrão 15)."),
                                       QStringLiteral("S")));
    line->addOption(QCommandLineOption(QStringLiteral("write-timeout"),
                                       QStringLiteral("Segundos que o servidor espera o cliente ler a resposta "
                                                      "(padrão 30)."),
                                       QStringLiteral("S")));
    line->addOption(QCommandLineOption(QStringLiteral("max-request-bytes"),
                                       QStringLiteral("Tamanho máximo de uma requisição em bytes (padrão 1048576)."),
                                       QStringLiteral("N")));
    line->addOption(QCommandLineOption(QStringLiteral("memory-budget"),
                                       QStringLiteral("MiB para as requisições e respostas em curso de todas as "
                                                      "conexões (padrão 512)."),
                                       QStringLiteral("MIB")));
    line->addOption(QCommandLineOption(QStringLiteral("max-connections-per-peer"),
                                       QStringLiteral("Conexões simultâneas de um mesmo endereço (padrão 32)."),
                                       QStringLiteral("N")));
    line->addOption(QCommandLineOption(QStringLiteral("db-pool"),
                                       QStringLiteral("PostgreSQL: conexões com o banco compartilhadas por todas as "
                                                      "estações (padrão 16)."),
                                       QStringLiteral("N")));
    line->addOption(QCommandLineOption(QStringLiteral("max-list-rows"),
                                       QStringLiteral("Máximo de lançamentos que uma lista leva numa resposta "
                                                      "(padrão 5000000)."),
                                       QStringLiteral("N")));
    line->addOption(QCommandLineOption(QStringLiteral("list-part-rows"),
                                       QStringLiteral("Lançamentos por parte de uma lista enviada em partes "
                                                      "(padrão 10000)."),
                                       QStringLiteral("N")));
    line->setEpilogue(QStringLiteral(
        "O esquema do banco é criado ou atualizado ao iniciar. O servidor registra em stderr\n"
        "e termina de forma ordenada com SIGTERM ou SIGINT."));
    return line;
}

QString ServerOptions::helpText()
{
    return commandLine()->helpText();
}

core::Expected<ServerOptions> ServerOptions::parse(const QStringList &arguments)
{
    using R = core::Expected<ServerOptions>;
    const auto line = commandLine();
    ServerOptions o;
    switch (line->parse(arguments)) {
    case CommandLine::Outcome::UsageError:
        return R::failure(line->error());
    case CommandLine::Outcome::Help:
        o.help = true;
        return o;
    case CommandLine::Outcome::Version:
        o.version = true;
        return o;
    case CommandLine::Outcome::Run:
        break;
    }

    if (line->isSet(QStringLiteral("listen"))) {
        const auto hp = core::parseHostPort(line->value(QStringLiteral("listen")), core::PortRule::ZeroIsFree);
        if (!hp)
            return R::failure(CommandLine::optionError(QStringLiteral("--listen"), hp.error()));
        const auto address = listenAddressOf(hp->host);
        if (!address)
            return R::failure(CommandLine::optionError(QStringLiteral("--listen"), address.error()));
        o.listenAddress = *address;
        o.port = hp->port;
    }
    if (line->isSet(QStringLiteral("max-connections"))) {
        bool ok = false;
        o.maxConnections = line->value(QStringLiteral("max-connections")).trimmed().toInt(&ok);
        if (!ok || o.maxConnections < 1)
            return R::failure(CommandLine::optionError(
                QStringLiteral("--max-connections"),
                QStringLiteral("\"%1\" não é um número positivo").arg(line->value(QStringLiteral("max-connections")))));
    }
    o.demo = line->isSet(QStringLiteral("demo"));

    // A number option within its range, or the usage error that names it.
    const auto number = [&](const char *name, double low, double high, double *out) -> QString {
        const QString option = QString::fromLatin1(name);
        if (!line->isSet(option))
            return {};
        bool ok = false;
        const QString text = line->value(option).trimmed();
        *out = text.toDouble(&ok);
        if (!ok || *out < low || *out > high)
            return CommandLine::optionError(QStringLiteral("--") + option,
                                            QStringLiteral("\"%1\" não é um número de %2 a %3")
                                                .arg(text, QString::number(low, 'g', 12), QString::number(high, 'g', 12)));
        return {};
    };
    struct Timeout { const char *name; int *target; };
    for (const Timeout &t : {Timeout{"read-timeout", &o.limits.readTimeoutMs},
                             Timeout{"signin-timeout", &o.limits.signInTimeoutMs},
                             Timeout{"write-timeout", &o.limits.writeTimeoutMs}}) {
        double seconds = *t.target / 1000.0;
        if (const QString error = number(t.name, 0.001, 86400, &seconds); !error.isEmpty())
            return R::failure(error);
        *t.target = std::max(1, int(seconds * 1000));
    }
    double value = o.limits.maxRequestBytes;
    if (const QString error = number("max-request-bytes", 1024, core::kMaxFrameSize, &value); !error.isEmpty())
        return R::failure(error);
    o.limits.maxRequestBytes = quint32(value);
    value = double(o.memoryBudgetBytes / (1024 * 1024));
    if (const QString error = number("memory-budget", 1, 1024 * 1024, &value); !error.isEmpty())
        return R::failure(error);
    o.memoryBudgetBytes = qint64(value) * 1024 * 1024;
    value = o.limits.maxConnectionsPerPeer;
    if (const QString error = number("max-connections-per-peer", 1, 100000, &value); !error.isEmpty())
        return R::failure(error);
    o.limits.maxConnectionsPerPeer = int(value);
    value = o.databasePool;
    if (const QString error = number("db-pool", 1, 1000, &value); !error.isEmpty())
        return R::failure(error);
    o.databasePool = int(value);
    value = double(o.limits.listing.maxRows);
    if (const QString error = number("max-list-rows", 1, 1e9, &value); !error.isEmpty())
        return R::failure(error);
    o.limits.listing.maxRows = qint64(value);
    value = o.limits.listing.partRows;
    if (const QString error = number("list-part-rows", 1, 10000000, &value); !error.isEmpty())
        return R::failure(error);
    o.limits.listing.partRows = int(value);
    o.allowPlaintext = line->isSet(QStringLiteral("allow-plaintext"));
    if (line->isSet(QStringLiteral("tls-cert")) != line->isSet(QStringLiteral("tls-key")))
        return R::failure(QStringLiteral("informe --tls-cert e --tls-key juntos"));
    if (line->isSet(QStringLiteral("tls-cert"))) {
        const auto certificate = line->nonEmptyValue(QStringLiteral("tls-cert"));
        if (!certificate)
            return R::failure(certificate.error());
        const auto key = line->nonEmptyValue(QStringLiteral("tls-key"));
        if (!key)
            return R::failure(key.error());
        o.tlsCertificate = *certificate;
        o.tlsKey = *key;
    }

    // A PostgreSQL address may carry a password: it can come from the environment instead of
    // the command line, where every user of the machine could read it.
    if (line->isSet(QStringLiteral("database"))) {
        const auto given = line->nonEmptyValue(QStringLiteral("database"));
        if (!given)
            return R::failure(given.error());
        o.database = *given;
    } else {
        o.database = qEnvironmentVariable("GESTAO_DATABASE").trimmed();
        if (o.database.isEmpty())
            return R::failure(QStringLiteral("informe o banco de dados com --database (ou GESTAO_DATABASE)"));
    }
    const auto address = core::DatabaseAddress::parse(o.database);
    if (!address)
        return R::failure(CommandLine::optionError(
            line->isSet(QStringLiteral("database")) ? QStringLiteral("--database") : QStringLiteral("GESTAO_DATABASE"),
            address.error()));
    o.databaseAddress = *address;
    return o;
}

} // namespace server
