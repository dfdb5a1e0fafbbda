#pragma once

#include "server/storage/databaseaddress.h"

#include <QList>
#include <QTcpServer>

namespace server {

class ConnectionThread;
class GroupCommitWriter;

// Accepts connections and gives each one its own thread, up to a limit; beyond it a client is
// told the server is busy and closed.
class Listener : public QTcpServer
{
    Q_OBJECT

public:
    // writer: where the connections save their changes (null: each in its own transaction).
    Listener(DatabaseAddress address, int maxConnections, GroupCommitWriter *writer, QObject *parent = nullptr);
    ~Listener() override;

    // Set before the first connection is accepted (the writer needs the database ready).
    void setWriter(GroupCommitWriter *writer) { m_writer = writer; }

    // Stops accepting, lets every connection finish the call it is serving, waits for them.
    void shutdown();
    int activeConnections() const { return int(m_threads.size()); }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void refuseBusy(qintptr socketDescriptor);

    DatabaseAddress m_address;
    GroupCommitWriter *m_writer;
    int m_maxConnections;
    int m_nextId = 1;
    QList<ConnectionThread *> m_threads;
};

} // namespace server
