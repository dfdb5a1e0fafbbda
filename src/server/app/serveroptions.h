#pragma once

#include "core/expected.h"
#include "server/net/connectionlimits.h"
#include "core/databaseaddress.h"

#include <QHostAddress>
#include <QStringList>

#include <memory>

namespace core {
class CommandLine;
}

namespace server {

// gestao-appserver --listen HOST:PORT --database ADDRESS [--demo]
// Everything is checked here, before the server creates or upgrades any database.
struct ServerOptions
{
    QHostAddress listenAddress{QHostAddress::LocalHost};
    quint16 port = 8765;
    QString database;
    core::DatabaseAddress databaseAddress; // database, read
    bool demo = false;
    bool help = false;
    bool version = false;
    int maxConnections = 256;
    // TLS: certificate (PEM, with its chain) and private key. Without them the server speaks
    // plain TCP, which it only does on a loopback address unless allowPlaintext is set.
    QString tlsCertificate;
    QString tlsKey;
    bool allowPlaintext = false;
    ConnectionLimits limits;
    // PostgreSQL: database connections shared by all client connections.
    int databasePool = 16;
    // Every request and answer byte the connections hold at once.
    qint64 memoryBudgetBytes = qint64(512) * 1024 * 1024;

    // The options, declared once for the parser, the help and the manual page.
    static std::unique_ptr<core::CommandLine> commandLine();
    // arguments without the program name; a failure is one Portuguese line.
    static core::Expected<ServerOptions> parse(const QStringList &arguments);
    static QString helpText();
};

} // namespace server
