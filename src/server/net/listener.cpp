#include "server/net/listener.h"

#include "server/app/log.h"
#include "core/framing.h"
#include "core/rpcmessage.h"

#include <QPointer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace server {

namespace {

QHostAddress peerOf(qintptr descriptor)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return {};
    QHostAddress address(reinterpret_cast<const sockaddr *>(&peer));
    // An IPv4 peer of a dual-stack socket counts as the IPv4 address it is.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

} // namespace

Listener::Listener(ConnectionSettings settings, int maxConnections, QObject *parent)
    : QTcpServer(parent), m_settings(std::move(settings)), m_maxConnections(maxConnections)
{
}

Listener::~Listener()
{
    shutdown();
}

void Listener::incomingConnection(qintptr socketDescriptor)
{
    const QHostAddress peer = peerOf(socketDescriptor);
    if (m_threads.size() >= m_maxConnections) {
        refuseBusy(socketDescriptor, QStringLiteral("limite de %1 conexões atingido").arg(m_maxConnections));
        return;
    }
    if (m_perPeer.value(peer) >= m_settings.limits.maxConnectionsPerPeer) {
        refuseBusy(socketDescriptor, QStringLiteral("limite de %1 conexões de %2 atingido")
                                         .arg(m_settings.limits.maxConnectionsPerPeer)
                                         .arg(peer.toString()));
        return;
    }
    auto *thread = new ConnectionThread(socketDescriptor, m_nextId++, m_settings, this);
    m_threads.append(thread);
    ++m_perPeer[peer];
    const QPointer<ConnectionThread> guard(thread);
    connect(thread, &QThread::finished, this, [this, guard, peer] {
        // shutdown() may have deleted it already.
        if (!guard)
            return;
        m_threads.removeOne(guard.data());
        if (--m_perPeer[peer] <= 0)
            m_perPeer.remove(peer);
        guard->deleteLater();
    });
    thread->start();
}

void Listener::refuseBusy(qintptr socketDescriptor, const QString &why)
{
    logLine(QStringLiteral("conexão recusada: %1").arg(why));
    // Never waits on the peer: the accepting thread must stay free for everyone else. A plain
    // peer gets the reason in one small frame the socket takes at once; a TLS peer, before any
    // handshake, only sees the connection close.
    if (!m_settings.tls) {
        const QByteArray frame = core::encodeFrame(
            core::RpcResponse::failure(0, QStringLiteral("Servidor de aplicação ocupado: limite de conexões atingido."))
                .toCbor());
        [[maybe_unused]] const ssize_t sent =
            ::send(int(socketDescriptor), frame.constData(), size_t(frame.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(int(socketDescriptor), SHUT_WR);
        // What the peer sent already (a workstation says hello at once) is read and dropped, so
        // the close is an orderly one and the peer still reads the reason.
        char sink[4096];
        for (int i = 0; i < 16 && ::recv(int(socketDescriptor), sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
        }
    }
    ::close(int(socketDescriptor));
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
    m_perPeer.clear();
    qDeleteAll(threads);
}

} // namespace server
