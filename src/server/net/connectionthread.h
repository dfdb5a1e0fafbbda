#pragma once

#include "server/net/connectionlimits.h"
#include "core/databaseaddress.h"

#include <QThread>

#include <atomic>

class QSslSocket;

namespace server {

class DatabasePool;
class GroupCommitWriter;
class MemoryBudget;
struct TlsCredentials;

// What every connection of one listener shares.
struct ConnectionSettings
{
    core::DatabaseAddress address;
    GroupCommitWriter *writer = nullptr; // null: each save in its own transaction
    DatabasePool *pool = nullptr;        // null: a database connection per client connection
    ConnectionLimits limits;
    MemoryBudget *budget = nullptr;      // null: unbounded (in-process tests)
    const TlsCredentials *tls = nullptr; // null: plain TCP
};

// One client connection, served by its own thread with its own database connection. Calls are
// answered in order; a framing error is answered with a fault and ends the connection, and so
// do the time-outs and limits of ConnectionLimits.
class ConnectionThread : public QThread
{
    Q_OBJECT

public:
    ConnectionThread(qintptr socketDescriptor, int connectionId, const ConnectionSettings &settings,
                     QObject *parent = nullptr);

    // Asks the thread to finish after the call it is serving, if any.
    void requestStop() { m_stop = true; }

protected:
    void run() override;

private:
    bool startTls(QSslSocket &socket);

    qintptr m_descriptor;
    int m_connectionId;
    ConnectionSettings m_settings;
    std::atomic<bool> m_stop{false};
};

} // namespace server
