/*
 * Drives one blocking TCP socket from the calling thread: a request is framed and written whole,
 * then bytes are fed to a frame reader until it yields the response with the same id. Connecting
 * starts with a fresh reader, so leftovers of an earlier connection can't be parsed as part of the
 * new stream, and may then resume a stored session. Outcomes are judged at two levels: a fault on
 * the response itself, and a failed flag inside the server result it carries.
 */
#include "wireclient.h"

#include "core/serverresult.h"
#include "testsessions.h"

#include <QCborMap>
#include <QElapsedTimer>
#include <QTest>

bool WireClient::connectAnonymous(const QString &host, quint16 port, int timeoutMs)
{
    m_reader = core::FrameReader();
    m_socket.connectToHost(host, port);
    return m_socket.waitForConnected(timeoutMs);
}

bool WireClient::connectFrom(const QHostAddress &source, const QString &host, quint16 port, int timeoutMs)
{
    m_reader = core::FrameReader();
    // Binding has to come before connecting, because it fixes the local address that the server
    // sees as its peer.
    if (!m_socket.bind(source))
        return false;
    m_socket.connectToHost(host, port);
    return m_socket.waitForConnected(timeoutMs) && resumeKnownSession(host, port);
}

bool WireClient::connectTo(const QString &host, quint16 port, int timeoutMs)
{
    return connectAnonymous(host, port, timeoutMs) && resumeKnownSession(host, port);
}

bool WireClient::resumeKnownSession(const QString &host, quint16 port)
{
    const QString token = testsessions::tokenFor(host, port);
    // Having no stored token counts as success; the connection just stays signed out.
    if (token.isEmpty())
        return true;
    const core::RpcResponse r = resume(token);
    const auto result = core::ServerResult::fromCbor(r.result);
    return !r.isFault && result.ok() && !result->failed;
}

void WireClient::close()
{
    // abort() closes at once and discards unsent bytes, where a normal disconnect would first try
    // to send them.
    m_socket.abort();
    m_reader = core::FrameReader();
}

bool WireClient::sendRaw(const QByteArray &bytes)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return false;
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = m_socket.write(bytes.constData() + written, bytes.size() - written);
        if (n < 0)
            return false;
        written += n;
    }
    // write() may only buffer the bytes, and no event loop runs to send them, so the waits here
    // push them out. The 10 seconds apply to each wait, not to the whole buffer.
    while (m_socket.bytesToWrite() > 0) {
        if (!m_socket.waitForBytesWritten(10000))
            return m_socket.bytesToWrite() == 0;
    }
    return true;
}

std::optional<QCborValue> WireClient::readItem(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (true) {
        QCborValue item;
        // The reader is asked before the socket, so a second item that arrived together with an
        // earlier one is returned without waiting.
        const auto status = m_reader.next(&item);
        if (status == core::FrameReader::Status::Item)
            return item;
        if (status == core::FrameReader::Status::Error)
            return std::nullopt;
        // Bytes already received are parsed before the deadline and the connection state are
        // checked, so a message sent just before the server closed still gets through.
        if (m_socket.bytesAvailable() > 0) {
            m_reader.append(m_socket.readAll());
            continue;
        }
        // The time limit covers the whole item, not each wait: with 10000 ms allowed and 4000
        // gone, the next wait gets 6000.
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0 || m_socket.state() != QAbstractSocket::ConnectedState)
            return std::nullopt;
        m_socket.waitForReadyRead(int(left));
        if (m_socket.bytesAvailable() > 0)
            m_reader.append(m_socket.readAll());
        else if (m_socket.state() != QAbstractSocket::ConnectedState)
            return std::nullopt;
    }
}

bool WireClient::waitForClosed(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (m_socket.state() == QAbstractSocket::ConnectedState) {
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0)
            return false;
        // Waiting for data also notices the peer's close, which ends the loop through the state
        // check. Data that arrives meanwhile is thrown away without reaching the reader.
        if (m_socket.waitForReadyRead(int(left)))
            m_socket.readAll();
    }
    return true;
}

core::RpcResponse WireClient::request(const QString &object, const QString &method,
                                      const QCborArray &args, int timeoutMs)
{
    const quint64 id = m_nextId++;
    const core::RpcRequest req{id, object, method, args};
    if (!sendRaw(core::encodeFrame(req.toCbor())))
        return core::RpcResponse::failure(id, QStringLiteral("transport: cannot send"));
    while (true) {
        const auto item = readItem(timeoutMs);
        if (!item)
            return core::RpcResponse::failure(id, QStringLiteral("transport: no response"));
        auto response = core::RpcResponse::fromCbor(*item);
        if (!response.ok())
            return core::RpcResponse::failure(id, QStringLiteral("transport: bad response: ") + response.error());
        // A response with another id is dropped and reading goes on. Each readItem() starts with
        // the full timeout again, so such responses can stretch the total wait past timeoutMs.
        if (response->id == id)
            return *response;
    }
}

QCborValue WireClient::data(const QString &method, const QCborArray &args)
{
    const core::RpcResponse response = call(method, args);
    if (response.isFault) {
        // qFail() records the failure but doesn't leave the test function, so the caller carries
        // on with the undefined value returned here.
        QTest::qFail(qPrintable(QStringLiteral("%1 faulted: %2").arg(method, response.fault)),
                     __FILE__, __LINE__);
        return {};
    }
    const auto result = core::ServerResult::fromCbor(response.result);
    if (!result.ok() || result->failed) {
        QTest::qFail(qPrintable(QStringLiteral("%1 failed: %2")
                                    .arg(method, result.ok() ? result->error : result.error())),
                     __FILE__, __LINE__);
        return {};
    }
    return result->data;
}

QString WireClient::errorOf(const core::RpcResponse &response) const
{
    if (response.isFault)
        return {};
    const auto result = core::ServerResult::fromCbor(response.result);
    // A result that can't be decoded also gives "", so an empty text alone doesn't prove success.
    return result.ok() && result->failed ? result->error : QString();
}

bool WireClient::hello(const QString &operatorName, const QString &branch, const QString &workstation)
{
    const auto r = request(QString::fromLatin1(core::kSessionObject), QStringLiteral("hello"),
                           QCborArray{operatorName, branch, workstation});
    return !r.isFault;
}

core::RpcResponse WireClient::session(const QString &method, const QCborArray &args)
{
    return request(QString::fromLatin1(core::kSessionObject), method, args);
}

core::RpcResponse WireClient::signIn(const QString &login, const QString &password, const QString &workstation)
{
    const core::RpcResponse r = session(QStringLiteral("signIn"), QCborArray{login, password, workstation});
    const auto result = core::ServerResult::fromCbor(r.result);
    // A refused sign-in leaves the previous token in place. The new one is kept in this client
    // only; connectTo() on other clients finds just what setToken() stored.
    if (!r.isFault && result.ok() && !result->failed)
        m_token = result->data.toMap().value(QStringLiteral("token")).toString();
    return r;
}

core::RpcResponse WireClient::resume(const QString &token)
{
    return session(QStringLiteral("resume"), QCborArray{token});
}

// Gives the position of the first field with that name, or -1. Missing or wrongly typed parts
// convert to empty containers, so a value that isn't a packet also gives -1.
int packetFieldIndex(const QCborValue &packet, const QString &name)
{
    const QCborArray fields = packet.toMap().value(QStringLiteral("fields")).toArray();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields.at(i).toMap().value(QStringLiteral("name")).toString() == name)
            return int(i);
    }
    return -1;
}

QCborArray packetRows(const QCborValue &packet)
{
    return packet.toMap().value(QStringLiteral("rows")).toArray();
}

QStringList packetFieldNames(const QCborValue &packet)
{
    QStringList names;
    // A field without a name still adds "", which keeps positions in step with packetFieldIndex().
    for (const QCborValue &f : packet.toMap().value(QStringLiteral("fields")).toArray())
        names << f.toMap().value(QStringLiteral("name")).toString();
    return names;
}
