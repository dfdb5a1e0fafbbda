#pragma once

#include "server/app/serveroptions.h"
#include "core/databaseaddress.h"

#include <QObject>

#include <memory>

namespace server {

class DatabasePool;
class GroupCommitWriter;
class Listener;
class MemoryBudget;
struct TlsCredentials;

// The running server: prepares the database (schema, demo data), listens, and stops in order.
class ServerApp : public QObject
{
    Q_OBJECT

public:
    explicit ServerApp(ServerOptions options, QObject *parent = nullptr);
    ~ServerApp() override;

    // Error text when the server cannot start (database, address in use).
    QString start();
    void stop();
    quint16 port() const;

private:
    ServerOptions m_options;
    core::DatabaseAddress m_address;
    // SQLite: the saves of every connection are committed in groups by one writer.
    std::unique_ptr<GroupCommitWriter> m_writer;
    std::unique_ptr<MemoryBudget> m_budget;
    // PostgreSQL: the database connections every client connection shares (outlives them).
    std::unique_ptr<DatabasePool> m_pool;
    std::unique_ptr<TlsCredentials> m_tls;
    std::unique_ptr<Listener> m_listener;
};

} // namespace server
