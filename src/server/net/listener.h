#pragma once

#include "server/net/connectionthread.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>

namespace server {

// Accepts connections and gives each one its own thread, up to a limit in all and a limit per
// peer address; beyond them a client is told the server is busy and closed.
class Listener : public QTcpServer
{
    Q_OBJECT

public:
    Listener(ConnectionSettings settings, int maxConnections, QObject *parent = nullptr);
    ~Listener() override;

    // Set before the first connection is accepted (the writer needs the database ready).
    void setWriter(GroupCommitWriter *writer) { m_settings.writer = writer; }
    void setPool(DatabasePool *pool) { m_settings.pool = pool; }

    // Stops accepting, lets every connection finish the call it is serving, waits for them.
    void shutdown();
    int activeConnections() const { return int(m_threads.size()); }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void refuseBusy(qintptr socketDescriptor, const QString &why);

    ConnectionSettings m_settings;
    int m_maxConnections;
    int m_nextId = 1;
    QList<ConnectionThread *> m_threads;
    QHash<QHostAddress, int> m_perPeer;
};

} // namespace server
