#pragma once

#include "server/storage/databaseaddress.h"

#include <QThread>

#include <atomic>

namespace server {

class GroupCommitWriter;

// One client connection, served by its own thread with its own database connection. Calls are
// answered in order; a framing error is answered with a fault and ends the connection.
class ConnectionThread : public QThread
{
    Q_OBJECT

public:
    ConnectionThread(qintptr socketDescriptor, int connectionId, DatabaseAddress address, GroupCommitWriter *writer,
                     QObject *parent = nullptr);

    // Asks the thread to finish after the call it is serving, if any.
    void requestStop() { m_stop = true; }

protected:
    void run() override;

private:
    qintptr m_descriptor;
    int m_connectionId;
    DatabaseAddress m_address;
    GroupCommitWriter *m_writer;
    std::atomic<bool> m_stop{false};
};

} // namespace server
