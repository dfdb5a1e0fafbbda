#include "server/net/connectionthread.h"

#include "server/app/log.h"
#include "core/framing.h"
#include "server/dispatch/dispatcher.h"
#include "server/storage/connectionprovider.h"

#include <QTcpSocket>

#include <cerrno>

#include <poll.h>
#include <sys/socket.h>

namespace server {

namespace {

constexpr int kPollMs = 200;
constexpr int kWriteTimeoutMs = 60000;

// Writes straight to the socket's descriptor: QTcpSocket would first copy the bytes into a
// buffer of its own, which for a list of tens of megabytes costs as much as sending them.
bool sendAll(QTcpSocket &socket, QByteArrayView bytes)
{
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kWriteTimeoutMs))
            return false;
    }
    const int fd = int(socket.socketDescriptor());
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLOUT, 0};
            if (::poll(&ready, 1, kWriteTimeoutMs) <= 0)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

bool sendReply(QTcpSocket &socket, const Reply &reply)
{
    if (!sendAll(socket, reply.head()))
        return false;
    return !reply.sendsEncodedResult() || sendAll(socket, reply.encodedResult);
}

} // namespace

ConnectionThread::ConnectionThread(qintptr socketDescriptor, int connectionId, DatabaseAddress address,
                                   GroupCommitWriter *writer, QObject *parent)
    : QThread(parent), m_descriptor(socketDescriptor), m_connectionId(connectionId), m_address(std::move(address)),
      m_writer(writer)
{
}

void ConnectionThread::run()
{
    QTcpSocket socket;
    if (!socket.setSocketDescriptor(m_descriptor))
        return;
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    SessionInfo session;
    session.connectionId = m_connectionId;
    session.peer = socket.peerAddress().toString();
    ConnectionProvider connection(m_address, QStringLiteral("conexao-%1").arg(m_connectionId));
    Dispatcher dispatcher(connection, session, m_writer);
    core::FrameReader reader;

    while (!m_stop) {
        QCborValue item;
        const auto status = reader.next(&item);
        if (status == core::FrameReader::Status::Item) {
            if (!sendReply(socket, dispatcher.handleItem(item)))
                break;
            continue;
        }
        if (status == core::FrameReader::Status::Error) {
            logLine(QStringLiteral("erro de protocolo (%1, %2): %3").arg(session.describe(), session.peer, reader.error()));
            sendAll(socket, core::encodeFrame(
                                 core::RpcResponse::failure(0, QStringLiteral("Erro de protocolo: %1").arg(reader.error()))
                                     .toCbor()));
            break;
        }
        if (socket.bytesAvailable() > 0) {
            reader.append(socket.readAll());
            continue;
        }
        if (socket.state() != QAbstractSocket::ConnectedState)
            break;
        if (!socket.waitForReadyRead(kPollMs) && socket.error() != QAbstractSocket::SocketTimeoutError
            && socket.state() != QAbstractSocket::ConnectedState)
            break;
        if (socket.bytesAvailable() > 0)
            reader.append(socket.readAll());
    }
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
}

} // namespace server
