#pragma once

#include "host/hostexport.h"
#include "host/net/neterror.h"
#include "core/datapacket.h"
#include "core/expected.h"
#include "core/rowsink.h"

#include <QCborArray>
#include <QCborValue>
#include <QObject>
#include <QVariantList>

#include <functional>
#include <memory>

class QSslSocket;
class TNetConnection;

namespace core {
class ListAnswerReader;
}

// Late-bound calls by method name with positional arguments:
//   conn.AppServer().call("GetTpDesp", 0)
class GESTAO_HOST_EXPORT TAppServerProxy
{
public:
    explicit TAppServerProxy(TNetConnection &connection) : m_connection(connection) {}

    template <typename... Args>
    QCborValue call(const QString &method, Args &&...args);

private:
    static QVariant arg(const QCborValue &v) { return QVariant::fromValue(v); }
    static QVariant arg(const QCborArray &v) { return QVariant::fromValue(QCborValue(v)); }
    static QVariant arg(const QCborMap &v);
    static QVariant arg(const char *v) { return QString::fromUtf8(v); }
    template <typename T>
    static QVariant arg(const T &v) { return QVariant::fromValue(v); }

    TNetConnection &m_connection;
};

// How the workstation recognises its application server over TLS: a CA file that signed the
// server's certificate, or the server's own certificate pinned (a file in PEM). Neither set:
// the connection is plain TCP (a server on this machine).
struct GESTAO_HOST_EXPORT TServerTrust
{
    QString caFile;
    QString pinnedCertificateFile;
    bool usesTls() const { return !caFile.isEmpty() || !pinnedCertificateFile.isEmpty(); }
};

// The client end of the wire protocol: one TCP (or TLS) connection to the application server,
// calls answered synchronously. Waiting is done in short slices of the socket's blocking waits,
// never a nested event loop: between slices only the window's repaint requests are delivered,
// so the window keeps painting (the busy indication shows after a second) while no input,
// timer or posted call runs, and no other handler of the screen can start while a call is out.
class GESTAO_HOST_EXPORT TNetConnection : public QObject
{
    Q_OBJECT

public:
    explicit TNetConnection(QObject *parent = nullptr);
    ~TNetConnection() override;

    // The remote data module every call goes to, e.g. "QVR56200.rdmLancDesp".
    QString ServerName;
    // When false (the screens' setting) a failed connect does not raise; the next call tries
    // again and fails with the reason.
    bool ThrowException = false;
    // Runs before every connection attempt; the screen sets host and port here.
    std::function<void()> BeforeConnect;

    void SetHost(const QString &host) { m_host = host; }
    void SetPort(int port) { m_port = port; }
    QString Host() const { return m_host; }
    int Port() const { return m_port; }

    void SetConnected(bool connected);
    bool Connected() const;
    // The reason the last connection attempt failed ("" after a success).
    QString LastError() const { return m_lastError; }

    // Waits at most this long for connecting and for each answer (default 5 s, and the
    // session's server timeout, 30 s unless configured). A call that times out drops the
    // connection; the next call connects again.
    void SetConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    void SetCallTimeout(int ms) { m_callTimeoutMs = ms; }
    int CallTimeout() const;

    // TLS: by default the session's trust settings; set here to override them.
    void SetServerTrust(const TServerTrust &trust) { m_trust = trust; m_trustSet = true; }

    // The session hello sent once per connection: [operator, branch, workstation]. By default
    // the host session's operator and branch and this machine's name; off when disabled.
    void SetSendHello(bool send) { m_sendHello = send; }
    void SetSessionIdentity(const QString &operatorName, const QString &branch, const QString &workstation);

    // Every connection presents the host session's sign-in token (Session::sessionToken), so
    // it works as the signed-in operator. The token's answer is read with the next call's.

    // Test hook: sees every call (method and arguments as given) before it is sent.
    using CallObserver = std::function<void(const QString &method, const QVariantList &args)>;
    void SetCallObserver(CallObserver observer) { m_observer = std::move(observer); }

    // Calls a method of ServerName and returns the "result" of the answer (a server result, or
    // the plain number of getPrxSeqLancDesp). Arguments are converted with core::variantToWire;
    // a QCborValue passes as it is. Throws ENetError when the server cannot be reached, the
    // connection breaks, or the server answers with a fault.
    QCborValue AppServerCall(const QString &method, const QVariantList &args = {});
    TAppServerProxy AppServer() { return TAppServerProxy(*this); }
    // The same for a method that answers with a data packet (a list): the packet is decoded
    // from the received bytes straight into rows, with no intermediate QCborValue tree.
    // Failure holds the server's business error text (what CheckResultServ would show). Throws
    // ENetError as AppServerCall does, and also when the answer carries no valid packet.
    // With a sink, the rows go into it as they are decoded where the fastest decoding takes them
    // (the packet then comes back with its fields and no rows); see PacketLoader. The call asks
    // for the list in parts: each part is decoded as it arrives, the window repainting between
    // them; a call that fails on the way (fault, error, broken connection, time-out) leaves
    // nothing in the sink, and the time-out counts for each part.
    core::Expected<core::DataPacket> AppServerCallPacket(const QString &method, const QVariantList &args = {},
                                                         core::RowSink *rows = nullptr);

private:
    bool connectNow();
    bool startTls();
    // Waits in slices until done() or the time is up; false on time-out.
    template <typename Step>
    bool waitInSlices(int timeoutMs, Step step);
    void ensureConnected();
    bool peerClosed();
    void dropConnection();
    [[noreturn]] void lost(const QString &why);
    [[noreturn]] void timedOut();
    QString address() const;
    // parts: the answer may come in parts (a list; see core::ListAnswerReader).
    quint64 sendRequest(const QString &method, const QVariantList &args, bool parts = false);
    QByteArray readResponseBody();
    // Reads frames into answer until its closing frame; betweenParts runs after each part.
    template <typename BetweenParts>
    void readParts(core::ListAnswerReader &answer, BetweenParts betweenParts);
    QCborValue readResponse(quint64 id);
    void sendHello();
    void sendResume();

    std::unique_ptr<QSslSocket> m_socket;
    struct Reader;
    std::unique_ptr<Reader> m_reader;
    QString m_host = QStringLiteral("127.0.0.1");
    int m_port = 8765;
    QString m_lastError;
    int m_connectTimeoutMs = 5000;
    int m_callTimeoutMs = 0; // 0: the session's
    TServerTrust m_trust;
    bool m_trustSet = false;
    bool m_sendHello = true;
    bool m_identitySet = false;
    QString m_operator;
    QString m_branch;
    QString m_workstation;
    quint64 m_nextId = 1;
    CallObserver m_observer;
};

template <typename... Args>
QCborValue TAppServerProxy::call(const QString &method, Args &&...args)
{
    return m_connection.AppServerCall(method, QVariantList{arg(args)...});
}
