#pragma once

#include "core/framing.h"
#include "core/rpcmessage.h"

#include <QCborArray>
#include <QCborValue>
#include <QTcpSocket>

#include <optional>

// A bare client of the wire protocol for tests: typed calls, raw bytes, and what came back.
// Blocking, no event loop.
class WireClient
{
public:
    // Connects and, when a test server there has signed in a demo operator, resumes that
    // session (see testsessions.h); connectAnonymous() leaves the connection signed out.
    bool connectTo(const QString &host, quint16 port, int timeoutMs = 5000);
    // The same from a given local address (e.g. 127.0.0.2, another "machine" on loopback),
    // signed in as connectTo() is.
    bool connectFrom(const QHostAddress &source, const QString &host, quint16 port, int timeoutMs = 5000);
    bool connectAnonymous(const QString &host, quint16 port, int timeoutMs = 5000);
    void close();
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    // One request and its response. Transport trouble ends as a response with isFault set and
    // a fault text starting with "transport:".
    core::RpcResponse request(const QString &object, const QString &method, const QCborArray &args,
                              int timeoutMs = 60000);
    // A method of QVR56200.rdmLancDesp.
    core::RpcResponse call(const QString &method, const QCborArray &args = {}, int timeoutMs = 60000)
    {
        return request(QString::fromLatin1(core::kExpenseObject), method, args, timeoutMs);
    }
    // The payload of a server result; fails (QTest) when the call faulted or the result is an
    // error. For tests that expect success.
    QCborValue data(const QString &method, const QCborArray &args = {});
    // The error text of a server result ("" when the call succeeded or faulted).
    QString errorOf(const core::RpcResponse &response) const;
    bool hello(const QString &operatorName, const QString &branch, const QString &workstation);
    // The "session" exchanges. signIn answers the server result; token() is kept on success.
    core::RpcResponse signIn(const QString &login, const QString &password, const QString &workstation);
    core::RpcResponse resume(const QString &token);
    core::RpcResponse session(const QString &method, const QCborArray &args = {});
    // The token of the last successful signIn on this client.
    QString token() const { return m_token; }

    bool sendRaw(const QByteArray &bytes);
    // Next message from the server; nullopt on timeout, close or framing error.
    std::optional<QCborValue> readItem(int timeoutMs = 10000);
    // True when the server closed the connection within the time.
    bool waitForClosed(int timeoutMs = 10000);

    QTcpSocket &socket() { return m_socket; }
    quint64 lastId() const { return m_nextId - 1; }

private:
    QTcpSocket m_socket;
    core::FrameReader m_reader;
    quint64 m_nextId = 1;
    QString m_token;

    bool resumeKnownSession(const QString &host, quint16 port);
};

// Helpers for data packets in assertions.
int packetFieldIndex(const QCborValue &packet, const QString &name);
QCborArray packetRows(const QCborValue &packet);
QStringList packetFieldNames(const QCborValue &packet);
