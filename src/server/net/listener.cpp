#include "server/net/listener.h"

#include "server/app/log.h"
#include "core/framing.h"
#include "core/rpcmessage.h"
#include "server/net/connectionthread.h"

#include <QPointer>
#include <QTcpSocket>

namespace server {

Listener::Listener(DatabaseAddress address, int maxConnections, GroupCommitWriter *writer, QObject *parent)
    : QTcpServer(parent), m_address(std::move(address)), m_writer(writer), m_maxConnections(maxConnections)
{
}

Listener::~Listener()
{
    shutdown();
}

void Listener::incomingConnection(qintptr socketDescriptor)
{
    if (m_threads.size() >= m_maxConnections) {
        refuseBusy(socketDescriptor);
        return;
    }
    auto *thread = new ConnectionThread(socketDescriptor, m_nextId++, m_address, m_writer, this);
    m_threads.append(thread);
    const QPointer<ConnectionThread> guard(thread);
    connect(thread, &QThread::finished, this, [this, guard] {
        // shutdown() may have deleted it already.
        if (!guard)
            return;
        m_threads.removeOne(guard.data());
        guard->deleteLater();
    });
    thread->start();
}

void Listener::refuseBusy(qintptr socketDescriptor)
{
    logLine(QStringLiteral("conexão recusada: limite de %1 conexões atingido").arg(m_maxConnections));
    QTcpSocket socket;
    if (!socket.setSocketDescriptor(socketDescriptor))
        return;
    socket.write(core::encodeFrame(
        core::RpcResponse::failure(0, QStringLiteral("Servidor de aplicação ocupado: limite de conexões atingido."))
            .toCbor()));
    socket.waitForBytesWritten(1000);
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
}

void Listener::shutdown()
{
    close();
    const QList<ConnectionThread *> threads = m_threads;
    for (ConnectionThread *t : threads)
        t->requestStop();
    for (ConnectionThread *t : threads)
        t->wait();
    m_threads.clear();
    qDeleteAll(threads);
}

} // namespace server
