#include "server/app/serverapp.h"

#include "server/app/log.h"
#include "server/net/listener.h"
#include "server/seed/demoseed.h"
#include "server/storage/database.h"
#include "server/storage/groupcommitwriter.h"
#include "server/storage/migrations.h"
#include "server/storage/storageerror.h"

#include <QDate>

namespace server {

ServerApp::ServerApp(ServerOptions options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
}

ServerApp::~ServerApp()
{
    stop();
}

QString ServerApp::start()
{
    const auto address = DatabaseAddress::parse(m_options.database);
    if (!address.ok())
        return address.error();
    m_address = *address;
    try {
        Database db(m_address, QStringLiteral("inicializacao"));
        const int before = Migrations::upgrade(db);
        if (before < Migrations::latestVersion())
            logLine(QStringLiteral("esquema do banco atualizado da versão %1 para a %2")
                        .arg(before).arg(Migrations::latestVersion()));
        if (m_options.demo && DemoSeed::seedIfEmpty(db, QDate::currentDate()))
            logLine(QStringLiteral("dados de demonstração criados"));
    } catch (const StorageError &e) {
        return e.text();
    }
    if (!m_address.isPostgres())
        m_writer = std::make_unique<GroupCommitWriter>(m_address);
    m_listener = std::make_unique<Listener>(m_address, m_options.maxConnections, m_writer.get());
    if (!m_listener->listen(m_options.listenAddress, m_options.port)) {
        const QString error = QStringLiteral("não foi possível atender em %1:%2: %3")
                                  .arg(m_options.listenAddress.toString())
                                  .arg(m_options.port)
                                  .arg(m_listener->errorString());
        m_listener.reset();
        m_writer.reset();
        return error;
    }
    logLine(QStringLiteral("iniciado (banco %1, esquema versão %2)")
                .arg(m_address.redacted())
                .arg(Migrations::latestVersion()));
    // Tests and tools wait for this exact line; with port 0 it names the port chosen.
    logLine(QStringLiteral("ouvindo em %1:%2").arg(m_listener->serverAddress().toString()).arg(port()));
    return {};
}

void ServerApp::stop()
{
    if (!m_listener)
        return;
    m_listener->shutdown();
    m_listener.reset();
    // After the connections: a save in flight is written and answered first.
    m_writer.reset();
    logLine(QStringLiteral("parado"));
}

quint16 ServerApp::port() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

} // namespace server
