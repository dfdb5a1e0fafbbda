/*
 * Serves one client on a thread of its own, from TLS handshake to close. The loop in run feeds
 * socket bytes to a frame reader and hands each whole frame to the serve lambda, which decodes it,
 * waits for a sign-in's turn, has a dispatcher answer it and sends the reply. Requests are
 * therefore answered one at a time and in order. Dispatchers share the session by reference, and
 * the loop reads it to apply the sign-in time-out. Memory for requests, decoded values and answers
 * is asked of a common budget, and a refusal ends in a fault.
 */
#include "server/net/connectionthread.h"

#include "server/app/log.h"
#include "core/framing.h"
#include "core/packetencoder.h"
#include "server/dispatch/dispatcher.h"
#include "server/net/memorybudget.h"
#include "server/net/partrelay.h"
#include "server/net/tlscredentials.h"
#include "server/storage/connectionprovider.h"
#include "server/storage/databasepool.h"

#include <QCborMap>
#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QtEndian>

#include <cerrno>

#include <poll.h>
#include <sys/socket.h>

namespace server {

namespace {

// The longest single wait for incoming data or a handshake step, so those loops look at m_stop
// about ten times a second.
constexpr int kPollMs = 100;
// What is read from the socket at a time, and what QSslSocket may buffer ahead of the reader.
constexpr qint64 kReadChunk = 64 * 1024;
// Encrypted answers are handed to the socket in pieces, so it never holds a whole list twice.
constexpr qint64 kWriteChunk = 256 * 1024;
// What decoding a request into values costs beyond its bytes, per item (see ItemShapeLimits).
constexpr qint64 kDecodedBytesPerItem = 64;

const QString kNoMemory = QStringLiteral(
    "Servidor de aplicação sem memória disponível no momento para esta operação; tente novamente em instantes.");

const QString kNoDatabaseSlot = QStringLiteral(
    "Servidor de aplicação sem conexão livre com o banco de dados no momento; tente novamente em instantes.");

// Plain TCP: straight to the socket's descriptor, since QTcpSocket would first copy the bytes
// into a buffer of its own, which for a list of tens of megabytes costs as much as sending them.
bool sendPlain(QSslSocket &socket, QByteArrayView bytes, int timeoutMs)
{
    // Bytes still queued inside Qt must leave first: the send below goes round that queue and
    // would otherwise overtake them and mix up the frames.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMs))
            return false;
    }
    const int fd = int(socket.socketDescriptor());
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE
        // and by default end the whole process.
        const ssize_t n = ::send(fd, bytes.data() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The kernel's buffer is full, so wait until it takes more. Each wait gets the full
            // time-out, so a slow reader may take long in total as long as it keeps reading.
            pollfd ready{fd, POLLOUT, 0};
            if (::poll(&ready, 1, timeoutMs) <= 0)
                return false; // the peer read nothing for the whole write time-out
            continue;
        }
        return false;
    }
    return true;
}

bool sendEncrypted(QSslSocket &socket, QByteArrayView bytes, int timeoutMs)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const qsizetype piece = std::min<qsizetype>(kWriteChunk, bytes.size() - sent);
        if (socket.write(bytes.data() + sent, piece) != piece)
            return false;
        sent += piece;
        socket.flush(); // encrypts and hands the bytes to the kernel without a wait, most often all of them
        // Both queues are counted, plain bytes not yet encrypted and encrypted bytes not yet sent.
        // The next piece is added only when at most 256 KiB remain.
        while (socket.bytesToWrite() + socket.encryptedBytesToWrite() > kWriteChunk) {
            if (!socket.waitForBytesWritten(timeoutMs))
                return false;
        }
    }
    // Waits for the rest, so success means that Qt holds nothing more of this answer.
    while (socket.bytesToWrite() + socket.encryptedBytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMs))
            return false;
    }
    return true;
}

bool sendAll(QSslSocket &socket, QByteArrayView bytes, int timeoutMs)
{
    return socket.isEncrypted() ? sendEncrypted(socket, bytes, timeoutMs) : sendPlain(socket, bytes, timeoutMs);
}

// When the result is not sent apart, the head is already the whole frame and nothing may follow
// it.
bool sendReply(QSslSocket &socket, const Reply &reply, int timeoutMs)
{
    if (!sendAll(socket, reply.head(), timeoutMs))
        return false;
    return !reply.sendsEncodedResult() || sendAll(socket, reply.encodedResult, timeoutMs);
}

// One part of a list answer: {"id": id, "part": packet}, its head and the packet sent apart so
// the packet is not copied.
bool sendPartFrame(QSslSocket &socket, quint64 id, const QByteArray &packet, int timeoutMs)
{
    const QByteArray prefix = core::encodedPartPrefix(id);
    QByteArray head(4, Qt::Uninitialized);
    // One length covers prefix and packet, so the two sends form a single frame and nothing may be
    // sent between them.
    qToBigEndian<quint32>(quint32(prefix.size() + packet.size()), head.data());
    head.append(prefix);
    return sendAll(socket, head, timeoutMs) && sendAll(socket, packet, timeoutMs);
}

// The result of the send is not looked at, because each caller ends the connection right after.
void sendFault(QSslSocket &socket, quint64 id, const QString &text, int timeoutMs)
{
    sendAll(socket, core::encodeFrame(core::RpcResponse::failure(id, text).toCbor()), timeoutMs);
}

} // namespace

// Only stores the descriptor. The socket object is made in run, because a Qt socket has to be used
// in the thread it belongs to.
ConnectionThread::ConnectionThread(qintptr socketDescriptor, int connectionId, const ConnectionSettings &settings,
                                   QObject *parent)
    : QThread(parent), m_descriptor(socketDescriptor), m_connectionId(connectionId), m_settings(settings)
{
}

// Runs the server side of the handshake in short waits. It gives up when the server stops, the
// peer leaves or the sign-in time-out passes. Call it only when m_settings.tls is set, since the
// chain and key are read from it.
bool ConnectionThread::startTls(QSslSocket &socket)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setLocalCertificateChain(m_settings.tls->chain);
    tls.setPrivateKey(m_settings.tls->key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone); // workstations are not asked for certificates
    socket.setSslConfiguration(tls);
    socket.startServerEncryption();
    QElapsedTimer timer;
    timer.start();
    while (!socket.isEncrypted()) {
        if (m_stop || socket.state() != QAbstractSocket::ConnectedState
            || timer.elapsed() > m_settings.limits.signInTimeoutMs)
            return false;
        socket.waitForEncrypted(kPollMs);
    }
    return true;
}

void ConnectionThread::run()
{
    const ConnectionLimits &limits = m_settings.limits;
    QSslSocket socket;
    if (!socket.setSocketDescriptor(m_descriptor))
        return;
    // With a bounded buffer Qt stops reading when it is full, and TCP then slows the sender down
    // instead of the server's memory growing.
    socket.setReadBufferSize(kReadChunk);
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    SessionInfo session;
    session.connectionId = m_connectionId;
    session.peer = socket.peerAddress().toString();
    // Gives the peer up to a second to finish the disconnect; after that the thread goes on
    // regardless.
    const auto close = [&socket] {
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(1000);
    };
    // Started before the handshake, and signedOutSince below copies it, so the handshake uses up
    // part of the sign-in time: with 15 s allowed, a handshake of 5 s leaves 10 s.
    QElapsedTimer connected;
    connected.start();
    if (m_settings.tls && !startTls(socket)) {
        logLine(QStringLiteral("conexão TLS não estabelecida (%1, %2): %3")
                    .arg(session.describe(), session.peer,
                         socket.sslHandshakeErrors().isEmpty() ? socket.errorString()
                                                               : socket.sslHandshakeErrors().first().errorString()));
        socket.abort();
        return;
    }

    ConnectionProvider connection(m_settings.address, QStringLiteral("conexao-%1").arg(m_connectionId));
    // The parts of a list answer leave as the rows are read, each a frame of its own; what
    // stopped an answer in parts decides how it ends.
    enum class PartTrouble { None, Gone, NoMemory, Stopping };
    PartTrouble partTrouble = PartTrouble::None;
    // Sends one part and records what stopped it. The trouble stays set until serve clears it for
    // the next request, so after one failure this keeps returning false and the answer cannot
    // resume with a part missing.
    const auto sendPart = [&](quint64 id, const QByteArray &packet) {
        BudgetShare share(m_settings.budget);
        if (m_stop)
            partTrouble = PartTrouble::Stopping;
        else if (!share.resize(packet.size() + 64))
            partTrouble = PartTrouble::NoMemory;
        else if (!sendPartFrame(socket, id, packet, limits.writeTimeoutMs))
            partTrouble = PartTrouble::Gone;
        return partTrouble == PartTrouble::None;
    };
    Dispatcher dispatcher(connection, session, m_settings.writer);
    dispatcher.setListing(limits.listing, sendPart);
    // With a database pool the request runs on a thread of the pool: the parts of its answer
    // come back to this thread, which alone touches the socket.
    PartRelay relay;
    Reply pooledReply;
    // Answers the item with a connection of the pool and leaves the reply in pooledReply. It
    // returns false when the pool did not run the work, and pooledReply must then not be used.
    const auto runPooled = [&](const QCborValue &item) {
        bool ran = false;
        const bool inParts = item.toMap().value(QStringLiteral("parts")).isTrue();
        const auto work = [&] {
            ran = m_settings.pool->run([&](ConnectionProvider &pooled) {
                // Made anew for each request, because the pooled connection is lent only for this
                // call. The session is still this connection's, so a sign-in made here is seen by
                // the loop.
                Dispatcher pooledDispatcher(pooled, session, m_settings.writer);
                if (inParts)
                    pooledDispatcher.setListing(limits.listing, [&relay](quint64 id, const QByteArray &packet) {
                        return relay.relay(id, packet);
                    });
                else
                    pooledDispatcher.setListing(limits.listing, {});
                pooledReply = pooledDispatcher.handleItem(item);
            });
        };
        // In parts, this thread has to stay in the relay to send what the pool's thread hands
        // over; without parts it has nothing to do until the work is done.
        if (inParts)
            relay.serve(work, sendPart);
        else
            work();
        return ran;
    };
    core::FrameReader reader(limits.maxRequestBytes, false);
    // The budget share for bytes received and not yet answered; it is set again whenever the
    // reader's contents change.
    BudgetShare buffered(m_settings.budget);
    // A connection that is not signed in (not yet, or no longer) must sign in within the
    // sign-in time-out; a signed-in workstation may stay idle all day.
    QElapsedTimer signedOutSince = connected;
    bool wasSignedIn = false;
    // Together with frameStarted this times one frame from its first bytes. Later bytes do not
    // restart the clock, so a peer that sends a little at a time gains nothing by it.
    bool inFrame = false;
    QElapsedTimer frameStarted;

    // Answers one whole request; false when the connection must end.
    const auto serve = [&](const QByteArray &body) {
        QString why;
        qsizetype items = 0;
        QCborValue item;
        // The shape is checked on the raw bytes before any value is built, and the same pass
        // counts the items for the budget below. The faults here carry id 0, because no id could
        // be read.
        if (!core::checkItemShape(body, limits.requestShape, &why, &items) || !core::decodeSingleItem(body, &item, &why)) {
            logLine(QStringLiteral("erro de protocolo (%1, %2): %3").arg(session.describe(), session.peer, why));
            sendFault(socket, 0, QStringLiteral("Erro de protocolo: %1").arg(why), limits.writeTimeoutMs);
            return false;
        }
        Reply reply;
        partTrouble = PartTrouble::None;
        // Done before memory is reserved and before the pool is asked, so an attempt that sleeps
        // holds neither.
        Dispatcher::waitForSignInTurn(item, session);
        {
            BudgetShare decoding(m_settings.budget);
            // A body of 2000 bytes with 100 items asks for 100 * 64 + 2000 = 8400 bytes. The share
            // belongs to this block, so it does not last into the sending of the answer.
            if (!decoding.resize(items * kDecodedBytesPerItem + body.size())) {
                logLine(QStringLiteral("requisição recusada por falta de memória (%1, %2)").arg(session.describe(), session.peer));
                sendFault(socket, 0, kNoMemory, limits.writeTimeoutMs);
                return false;
            }
            if (!m_settings.pool) {
                reply = dispatcher.handleItem(item);
            } else if (runPooled(item)) {
                reply = std::move(pooledReply);
            } else {
                // The request was never handled, so its id is picked out here by the rule
                // handleItem uses: a non-negative integer or else 0. The connection stays open and
                // the client can try again.
                const QCborValue id = item.toMap().value(QStringLiteral("id"));
                reply = Reply::of(core::RpcResponse::failure(
                    id.isInteger() && id.toInteger() >= 0 ? quint64(id.toInteger()) : 0, kNoDatabaseSlot));
            }
            // Frees the decoded values before the answer is sent, which may take long with a slow
            // client.
            item = QCborValue();
        }
        // Once a send has failed, a frame may have gone out in part, so a fault sent now would be
        // read as the rest of it. The connection can only end.
        if (partTrouble == PartTrouble::Gone || partTrouble == PartTrouble::Stopping) {
            logLine((partTrouble == PartTrouble::Gone
                         ? QStringLiteral("parte de uma resposta não lida pelo cliente; conexão encerrada (%1, %2)")
                         : QStringLiteral("resposta em partes interrompida: o servidor está terminando (%1, %2)"))
                        .arg(session.describe(), session.peer));
            return false;
        }
        if (partTrouble == PartTrouble::NoMemory) {
            logLine(QStringLiteral("resposta em partes interrompida por falta de memória (%1, %2)")
                        .arg(session.describe(), session.peer));
            // The refused part was never begun, so the stream stands between two frames and a
            // fault can still follow the parts already sent. It replaces the result and the
            // connection goes on.
            reply = Reply::of(core::RpcResponse::failure(reply.response.id, kNoMemory));
        }
        // Only the change from signed in to signed out starts the clock. Requests made while
        // signed out do not extend the time, and after a sign-out the full time-out is given
        // again.
        if (wasSignedIn && !session.signedIn)
            signedOutSince.start();
        wasSignedIn = session.signedIn;
        BudgetShare answer(m_settings.budget);
        if (!answer.resize(reply.encodedResult.size() + 1024)) {
            logLine(QStringLiteral("resposta descartada por falta de memória (%1, %2)").arg(session.describe(), session.peer));
            // Assigning the fault also releases the encoded result, so the memory is freed before
            // the short answer goes out.
            reply = Reply::of(core::RpcResponse::failure(reply.response.id, kNoMemory));
        }
        if (!sendReply(socket, reply, limits.writeTimeoutMs)) {
            logLine(QStringLiteral("resposta não lida pelo cliente em %1 s; conexão encerrada (%2, %3)")
                        .arg(limits.writeTimeoutMs / 1000.0).arg(session.describe(), session.peer));
            return false;
        }
        return true;
    };

    // Whole frames already in the reader are answered before more is read. The time-outs below are
    // therefore looked at only when no complete frame is waiting.
    while (!m_stop) {
        QByteArray body;
        const auto status = reader.nextBody(&body);
        if (status == core::FrameReader::Status::Item) {
            const bool goOn = serve(body);
            // The request's bytes are let go before the budget share is set back to what the
            // reader still holds.
            body = QByteArray();
            buffered.resize(reader.held());
            if (!goOn)
                break;
            // Bytes of a following frame may already be in the reader; clearing this gives that
            // frame a clock of its own.
            inFrame = false;
            continue;
        }
        if (status == core::FrameReader::Status::Error) {
            logLine(QStringLiteral("erro de protocolo (%1, %2): %3").arg(session.describe(), session.peer, reader.error()));
            sendFault(socket, 0, QStringLiteral("Erro de protocolo: %1").arg(reader.error()), limits.writeTimeoutMs);
            break;
        }
        if (!session.signedIn && signedOutSince.elapsed() > limits.signInTimeoutMs) {
            logLine(QStringLiteral("conexão que não entrou em %1 s encerrada (%2)")
                        .arg(limits.signInTimeoutMs / 1000.0).arg(session.peer));
            break;
        }
        if (reader.buffered() > 0 && !inFrame) {
            inFrame = true;
            frameStarted.start();
        }
        if (inFrame && frameStarted.elapsed() > limits.readTimeoutMs) {
            logLine(QStringLiteral("quadro incompleto após %1 s; conexão encerrada (%2, %3)")
                        .arg(limits.readTimeoutMs / 1000.0).arg(session.describe(), session.peer));
            break;
        }
        if (socket.bytesAvailable() == 0) {
            if (socket.state() != QAbstractSocket::ConnectedState)
                break;
            socket.waitForReadyRead(kPollMs);
            // Tested again after the wait, and only when there is nothing to read: a peer may send
            // its last request and close at once, and those bytes must still be answered.
            if (socket.bytesAvailable() == 0 && socket.state() != QAbstractSocket::ConnectedState)
                break;
            continue;
        }
        reader.append(socket.read(std::min(socket.bytesAvailable(), kReadChunk)));
        // The share follows the bytes held after each read. When the budget refuses, the
        // unfinished request is dropped with the connection.
        if (!buffered.resize(reader.held())) {
            logLine(QStringLiteral("requisição recusada: memória do servidor para requisições esgotada (%1, %2)")
                        .arg(session.describe(), session.peer));
            sendFault(socket, 0, kNoMemory, limits.writeTimeoutMs);
            break;
        }
    }
    // Reached from each break above and when the server stops. A fault sent just before still gets
    // its chance to leave, since this disconnects in order and does not abort.
    close();
}

} // namespace server
