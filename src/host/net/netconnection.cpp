#include "host/net/netconnection.h"

#include "core/framing.h"
#include "core/listanswer.h"
#include "core/packetstream.h"
#include "core/rpcmessage.h"
#include "core/wirevalue.h"
#include "host/busy.h"
#include "host/session.h"

#include <QCborMap>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QSysInfo>
#include <QThread>

#include <optional>

namespace {

constexpr int kSliceMs = 25;
constexpr int kBusyAfterMs = 1000;
constexpr qint64 kReadBufferBytes = 256 * 1024;

// Between two slices of a wait: the window repaints what changed. Only repaint requests are
// delivered; input, timers and posted calls wait for the call to end, so no handler can start.
void keepPainting()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater); // asked for while painting
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
}

QList<QSslCertificate> readCertificates(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QSslCertificate::fromDevice(&file, QSsl::Pem);
}

} // namespace

struct TNetConnection::Reader
{
    core::FrameReader frames;
};

QVariant TAppServerProxy::arg(const QCborMap &v)
{
    return QVariant::fromValue(QCborValue(v));
}

TNetConnection::TNetConnection(QObject *parent) : QObject(parent), m_reader(std::make_unique<Reader>()) {}

TNetConnection::~TNetConnection()
{
    dropConnection();
}

QString TNetConnection::address() const
{
    return QStringLiteral("%1:%2").arg(m_host).arg(m_port);
}

void TNetConnection::SetSessionIdentity(const QString &operatorName, const QString &branch, const QString &workstation)
{
    m_identitySet = true;
    m_operator = operatorName;
    m_branch = branch;
    m_workstation = workstation;
}

bool TNetConnection::Connected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void TNetConnection::SetConnected(bool connected)
{
    if (!connected) {
        dropConnection();
        return;
    }
    if (Connected())
        return;
    if (!connectNow() && ThrowException)
        throw ENetError(m_lastError);
}

void TNetConnection::dropConnection()
{
    if (m_socket) {
        m_socket->abort();
        m_socket.reset();
    }
    m_reader = std::make_unique<Reader>();
}

int TNetConnection::CallTimeout() const
{
    return m_callTimeoutMs > 0 ? m_callTimeoutMs : Session::instance().serverTimeoutSeconds * 1000;
}

template <typename Step>
bool TNetConnection::waitInSlices(int timeoutMs, Step step)
{
    QElapsedTimer timer;
    timer.start();
    std::optional<ShowAviScope> busy;
    while (true) {
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0)
            return false;
        if (step(int(std::min<qint64>(left, kSliceMs))))
            return true;
        keepPainting();
        if (!busy && timer.elapsed() >= kBusyAfterMs && ShowAviDepth() == 0)
            busy.emplace(nullptr);
    }
}

bool TNetConnection::connectNow()
{
    dropConnection();
    if (BeforeConnect)
        BeforeConnect();
    if (!m_trustSet) {
        m_trust.caFile = Session::instance().serverCaFile;
        m_trust.pinnedCertificateFile = Session::instance().serverCertificateFile;
    }
    m_socket = std::make_unique<QSslSocket>();
    // What has arrived waits in the system's socket buffer, not in ours: a list answer is read
    // from it piece by piece into its frame, instead of lying in memory twice.
    m_socket->setReadBufferSize(kReadBufferBytes);
    m_socket->connectToHost(m_host, quint16(m_port));
    const bool connected = waitInSlices(m_connectTimeoutMs, [this](int ms) {
        return m_socket->waitForConnected(ms) || m_socket->state() == QAbstractSocket::UnconnectedState;
    });
    if (!connected || m_socket->state() != QAbstractSocket::ConnectedState) {
        m_lastError = QStringLiteral("Não foi possível conectar ao servidor de aplicação em %1.").arg(address());
        dropConnection();
        return false;
    }
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (m_trust.usesTls() && !startTls()) {
        dropConnection();
        return false;
    }
    m_lastError.clear();
    if (m_sendHello)
        sendHello();
    sendResume();
    return true;
}

bool TNetConnection::startTls()
{
    const QString file = m_trust.pinnedCertificateFile.isEmpty() ? m_trust.caFile : m_trust.pinnedCertificateFile;
    const QList<QSslCertificate> trusted = readCertificates(file);
    if (trusted.isEmpty()) {
        m_lastError = QStringLiteral("O certificado configurado para o servidor de aplicação (%1) não pôde ser lido.")
                          .arg(file);
        return false;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setCaCertificates(trusted);
    // A pinned certificate is compared whole after the handshake instead of by name and chain.
    tls.setPeerVerifyMode(m_trust.pinnedCertificateFile.isEmpty() ? QSslSocket::VerifyPeer : QSslSocket::QueryPeer);
    m_socket->setSslConfiguration(tls);
    m_socket->startClientEncryption();
    const bool encrypted = waitInSlices(m_connectTimeoutMs, [this](int ms) {
        return m_socket->waitForEncrypted(ms) || m_socket->state() != QAbstractSocket::ConnectedState
            || m_socket->isEncrypted();
    });
    const bool pinMatches = m_trust.pinnedCertificateFile.isEmpty() || m_socket->peerCertificate() == trusted.first();
    if (encrypted && m_socket->isEncrypted() && pinMatches)
        return true;
    if (m_socket->isEncrypted() || !m_socket->sslHandshakeErrors().isEmpty())
        m_lastError = QStringLiteral("O servidor de aplicação em %1 não apresentou o certificado configurado nesta "
                                     "estação; a conexão foi recusada por segurança.")
                          .arg(address());
    else
        m_lastError = QStringLiteral("Não foi possível estabelecer uma conexão segura (TLS) com o servidor de "
                                     "aplicação em %1.")
                          .arg(address());
    return false;
}

void TNetConnection::sendHello()
{
    QString op = m_operator, branch = m_branch, workstation = m_workstation;
    if (!m_identitySet) {
        op = Operador();
        branch = FiliProc();
        workstation = QSysInfo::machineHostName();
    }
    // Its answer is read (and dropped) with the next call's, so saying hello costs no round trip.
    const core::RpcRequest hello{m_nextId++, QString::fromLatin1(core::kSessionObject), QStringLiteral("hello"),
                                 QCborArray{op, branch, workstation}};
    m_socket->write(core::encodeFrame(hello.toCbor()));
}

void TNetConnection::sendResume()
{
    // A signed-in workstation's connections join its session; a refusal shows up as the
    // "not signed in" fault of the first call.
    const QString token = Session::instance().sessionToken;
    if (!token.isEmpty()) {
        const core::RpcRequest resume{m_nextId++, QString::fromLatin1(core::kSessionObject), QStringLiteral("resume"),
                                      QCborArray{token}};
        m_socket->write(core::encodeFrame(resume.toCbor()));
    }
}

bool TNetConnection::peerClosed()
{
    // Nothing runs the event loop for this socket, so a server that went away while we were
    // idle is only noticed by looking.
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return true;
    m_socket->waitForReadyRead(0);
    return m_socket->state() != QAbstractSocket::ConnectedState;
}

void TNetConnection::ensureConnected()
{
    if (Connected() && !peerClosed())
        return;
    if (!connectNow())
        throw ENetError(m_lastError);
}

void TNetConnection::lost(const QString &why)
{
    dropConnection();
    throw ENetError(QStringLiteral("A conexão com o servidor de aplicação em %1 foi interrompida; tente de novo "
                                   "(a conexão é refeita na próxima tentativa). (%2)")
                        .arg(address(), why));
}

QCborValue TNetConnection::AppServerCall(const QString &method, const QVariantList &args)
{
    return readResponse(sendRequest(method, args));
}

core::Expected<core::DataPacket> TNetConnection::AppServerCallPacket(const QString &method, const QVariantList &args,
                                                                     core::RowSink *rows)
{
    using R = core::Expected<core::DataPacket>;
    // The list may come in parts: each is decoded as it arrives, and only the closing frame
    // makes the rows final (a call that fails on the way leaves the sink's rows discarded).
    const quint64 id = sendRequest(method, args, true);
    core::ListAnswerReader answer(id, rows);
    QElapsedTimer call;
    call.start();
    std::optional<ShowAviScope> busy;
    try {
        readParts(answer, [&] {
            // Between parts, as between the slices of a wait: the window repaints, and a long
            // list shows the busy indication.
            keepPainting();
            if (!busy && call.elapsed() >= kBusyAfterMs && ShowAviDepth() == 0)
                busy.emplace(nullptr);
        });
    } catch (...) {
        if (rows)
            rows->discard(); // the parts taken so far are no list
        throw;
    }
    busy.reset();
    core::PacketResponse &response = answer.response();
    if (response.isFault)
        throw ENetError(response.fault);
    if (response.failed)
        return R::failure(response.error);
    if (!response.packetError.isEmpty())
        throw ENetError(QStringLiteral("Pacote de dados inválido: %1").arg(response.packetError));
    return std::move(response.packet);
}

template <typename BetweenParts>
void TNetConnection::readParts(core::ListAnswerReader &answer, BetweenParts betweenParts)
{
    while (true) {
        const auto step = answer.take(readResponseBody());
        if (step == core::ListAnswerReader::Step::Malformed)
            lost(QStringLiteral("resposta malformada: %1").arg(answer.error()));
        if (step == core::ListAnswerReader::Step::Done)
            return;
        if (step == core::ListAnswerReader::Step::Foreign) {
            if (answer.response().id == 0 && answer.response().isFault)
                lost(answer.response().fault); // the server refused the connection as a whole
            continue; // the hello's answer, or one of a call that timed out earlier
        }
        betweenParts();
    }
}

quint64 TNetConnection::sendRequest(const QString &method, const QVariantList &args, bool parts)
{
    if (m_observer)
        m_observer(method, args);
    ensureConnected();
    QCborArray wireArgs;
    for (const QVariant &a : args)
        wireArgs.append(a.metaType() == QMetaType::fromType<QCborValue>() ? a.value<QCborValue>()
                                                                         : core::variantToWire(a));
    const quint64 id = m_nextId++;
    core::RpcRequest request{id, ServerName, method, wireArgs};
    request.parts = parts;
    const QByteArray frame = core::encodeFrame(request.toCbor());
    if (m_socket->write(frame) != frame.size())
        lost(QStringLiteral("falha ao enviar"));
    m_socket->flush(); // a request is small: most often it leaves at once, with no wait
    const bool written = waitInSlices(CallTimeout(), [this](int ms) {
        if (m_socket->bytesToWrite() > 0)
            m_socket->waitForBytesWritten(ms);
        return m_socket->bytesToWrite() == 0 || m_socket->state() != QAbstractSocket::ConnectedState;
    });
    if (!written)
        timedOut();
    if (m_socket->bytesToWrite() > 0)
        lost(m_socket->errorString());
    return id;
}

QCborValue TNetConnection::readResponse(quint64 id)
{
    while (true) {
        QCborValue item;
        QString error;
        if (!core::decodeSingleItem(readResponseBody(), &item, &error))
            lost(QStringLiteral("resposta malformada: %1").arg(error));
        const auto response = core::RpcResponse::fromCbor(item);
        if (!response.ok())
            lost(QStringLiteral("resposta malformada: %1").arg(response.error()));
        if (response->id == 0 && response->isFault)
            lost(response->fault); // the server refused the connection as a whole
        if (response->id != id)
            continue; // the hello's answer, or one of a call that timed out earlier
        if (response->isFault)
            throw ENetError(response->fault);
        return response->result;
    }
}

void TNetConnection::timedOut()
{
    const int seconds = std::max(1, (CallTimeout() + 999) / 1000);
    dropConnection();
    throw ENetError(QStringLiteral("O servidor de aplicação em %1 não respondeu em %2 segundos; a operação foi "
                                   "interrompida. A conexão será refeita na próxima tentativa.")
                        .arg(address())
                        .arg(seconds));
}

QByteArray TNetConnection::readResponseBody()
{
    QByteArray body;
    bool closed = false;
    const bool answered = waitInSlices(CallTimeout(), [&](int ms) {
        while (true) {
            const auto status = m_reader->frames.nextBody(&body);
            if (status == core::FrameReader::Status::Error)
                lost(QStringLiteral("resposta malformada: %1").arg(m_reader->frames.error()));
            if (status == core::FrameReader::Status::Item)
                return true;
            if (m_socket->bytesAvailable() > 0) {
                m_reader->frames.append(m_socket->readAll());
                continue;
            }
            if (m_socket->state() != QAbstractSocket::ConnectedState) {
                closed = true;
                return true;
            }
            if (!m_socket->waitForReadyRead(ms) && m_socket->bytesAvailable() == 0) {
                closed = m_socket->state() != QAbstractSocket::ConnectedState;
                return closed;
            }
        }
    });
    if (!answered)
        timedOut();
    if (closed)
        lost(QStringLiteral("o servidor encerrou a conexão"));
    return body;
}
