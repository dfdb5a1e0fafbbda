#include "server/app/serverapp.h"

#include "server/app/log.h"
#include "server/auth/signinthrottle.h"
#include "server/net/listener.h"
#include "server/net/memorybudget.h"
#include "server/net/tlscredentials.h"
#include "server/seed/demooperators.h"
#include "server/seed/demoseed.h"
#include "server/storage/database.h"
#include "server/storage/databasepool.h"
#include "server/storage/groupcommitwriter.h"
#include "server/storage/migrations.h"
#include "server/storage/storageerror.h"

#include <QDate>

namespace server {

namespace {

// Why the port cannot be taken, in the administrator's words, with Qt's text after it.
QString listenFailureText(const QHostAddress &address, quint16 port, QAbstractSocket::SocketError error,
                          const QString &libraryText)
{
    QString why;
    switch (error) {
    case QAbstractSocket::AddressInUseError:
        why = QStringLiteral("a porta já está em uso por outro programa; escolha outra em --listen "
                             "(porta 0 escolhe uma livre) ou pare o programa que a usa");
        break;
    case QAbstractSocket::SocketAccessError:
        why = QStringLiteral("sem permissão para usar essa porta (portas abaixo de 1024 exigem privilégios); "
                             "escolha outra em --listen");
        break;
    case QAbstractSocket::SocketAddressNotAvailableError:
        why = QStringLiteral("o endereço não pertence a esta máquina; use um endereço de uma placa de rede "
                             "dela em --listen");
        break;
    default:
        why = QStringLiteral("confira o endereço e a porta de --listen");
        break;
    }
    QString shown = address.toString();
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        shown = QStringLiteral("[%1]").arg(shown);
    return QStringLiteral("não foi possível atender em %1:%2: %3 (%4)").arg(shown).arg(port).arg(why, libraryText);
}

} // namespace

ServerApp::ServerApp(ServerOptions options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
}

ServerApp::~ServerApp()
{
    stop();
}

QString ServerApp::start()
{
    m_address = m_options.databaseAddress;
    if (!m_options.tlsCertificate.isEmpty()) {
        auto tls = TlsCredentials::load(m_options.tlsCertificate, m_options.tlsKey);
        if (!tls.ok())
            return tls.error();
        m_tls = std::make_unique<TlsCredentials>(*std::move(tls));
    } else if (!m_options.listenAddress.isLoopback() && !m_options.allowPlaintext) {
        return QStringLiteral("recusado atender em %1 sem TLS: fora desta máquina, os lançamentos e as senhas "
                              "dos operadores passariam pela rede sem criptografia. Informe --tls-cert e "
                              "--tls-key (veja o README), ou --allow-plaintext para aceitar esse risco.")
            .arg(m_options.listenAddress.toString());
    }
    m_budget = std::make_unique<MemoryBudget>(m_options.memoryBudgetBytes);
    ConnectionSettings settings;
    settings.address = m_address;
    settings.limits = m_options.limits;
    settings.budget = m_budget.get();
    settings.tls = m_tls.get();
    // The port first: a server that cannot listen leaves no new database behind. No connection
    // is accepted before the event loop runs, so none sees the database before it is ready.
    m_listener = std::make_unique<Listener>(settings, m_options.maxConnections);
    if (!m_listener->listen(m_options.listenAddress, m_options.port)) {
        const QString error = listenFailureText(m_options.listenAddress, m_options.port,
                                                m_listener->serverError(), m_listener->errorString());
        m_listener.reset();
        return error;
    }
    try {
        Database db(m_address, QStringLiteral("inicializacao"));
        const int before = Migrations::upgrade(db);
        if (before < Migrations::latestVersion())
            logLine(QStringLiteral("esquema do banco atualizado da versão %1 para a %2")
                        .arg(before).arg(Migrations::latestVersion()));
        if (m_options.demo && DemoSeed::seedIfEmpty(db, QDate::currentDate()))
            logLine(QStringLiteral("dados de demonstração criados"));
        if (db.isPostgres()
            && db.scalar(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user")).toBool())
            logLine(QStringLiteral("aviso: o usuário do banco é superusuário; prefira um usuário comum, dono do banco "
                                   "(as conexões que caírem nas vagas reservadas ao administrador são devolvidas)"));
        // Also on a demo database made before there were operators.
        if (m_options.demo && DemoOperators::seedIfNone(db))
            logLine(QStringLiteral("operadores de demonstração criados (maria, joao)"));
    } catch (const StorageError &e) {
        m_listener.reset();
        return e.text();
    }
    if (!m_address.isPostgres()) {
        m_writer = std::make_unique<GroupCommitWriter>(m_address);
        m_listener->setWriter(m_writer.get());
    } else {
        m_pool = std::make_unique<DatabasePool>(m_address, m_options.databasePool);
        m_listener->setPool(m_pool.get());
    }
    logLine(QStringLiteral("iniciado (banco %1, esquema versão %2, %3)")
                .arg(m_address.redacted())
                .arg(Migrations::latestVersion())
                .arg(m_tls ? QStringLiteral("TLS") : QStringLiteral("sem TLS")));
    // Tests and tools wait for this exact line; with port 0 it names the port chosen.
    logLine(QStringLiteral("ouvindo em %1:%2").arg(m_listener->serverAddress().toString()).arg(port()));
    return {};
}

void ServerApp::stop()
{
    if (!m_listener)
        return;
    SignInThrottle::shared().stop();
    m_listener->shutdown();
    m_listener.reset();
    m_pool.reset();
    // After the connections: a save in flight is written and answered first.
    m_writer.reset();
    logLine(QStringLiteral("parado"));
}

quint16 ServerApp::port() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

} // namespace server
