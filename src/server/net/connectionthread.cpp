#include "server/net/connectionthread.h"

#include "server/app/log.h"
#include "core/framing.h"
#include "server/dispatch/dispatcher.h"
#include "server/storage/connectionprovider.h"

#include <QTcpSocket>

namespace server {

namespace {

constexpr int kPollMs = 200;
constexpr int kWriteTimeoutMs = 60000;

bool writeAll(QTcpSocket &socket, const QByteArray &bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = socket.write(bytes.constData() + written, bytes.size() - written);
        if (n < 0)
            return false;
        written += n;
        // Hand the bytes to the kernel as we go, so a large answer is not copied twice.
        while (socket.bytesToWrite() > (4 << 20)) {
            if (!socket.waitForBytesWritten(kWriteTimeoutMs))
                return false;
        }
    }
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kWriteTimeoutMs))
            return false;
    }
    return true;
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
            if (!writeAll(socket, dispatcher.handleItem(item).frame()))
                break;
            continue;
        }
        if (status == core::FrameReader::Status::Error) {
            logLine(QStringLiteral("erro de protocolo (%1, %2): %3").arg(session.describe(), session.peer, reader.error()));
            writeAll(socket, core::encodeFrame(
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
