#include "host/net/netconnection.h"

#include "core/framing.h"
#include "core/packetstream.h"
#include "core/rpcmessage.h"
#include "core/wirevalue.h"
#include "host/session.h"

#include <QCborMap>
#include <QElapsedTimer>
#include <QSysInfo>
#include <QTcpSocket>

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

bool TNetConnection::connectNow()
{
    dropConnection();
    if (BeforeConnect)
        BeforeConnect();
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->connectToHost(m_host, quint16(m_port));
    if (!m_socket->waitForConnected(m_connectTimeoutMs)) {
        m_lastError = QStringLiteral("Não foi possível conectar ao servidor de aplicação em %1.").arg(address());
        dropConnection();
        return false;
    }
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_lastError.clear();
    if (m_sendHello)
        sendHello();
    return true;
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
    throw ENetError(QStringLiteral("A conexão com o servidor de aplicação em %1 foi interrompida (%2).")
                        .arg(address(), why));
}

QCborValue TNetConnection::AppServerCall(const QString &method, const QVariantList &args)
{
    return readResponse(sendRequest(method, args));
}

core::Expected<core::DataPacket> TNetConnection::AppServerCallPacket(const QString &method, const QVariantList &args)
{
    using R = core::Expected<core::DataPacket>;
    const quint64 id = sendRequest(method, args);
    while (true) {
        auto response = core::decodePacketResponse(readResponseBody());
        if (!response.ok())
            lost(QStringLiteral("resposta malformada: %1").arg(response.error()));
        if (response->id == 0 && response->isFault)
            lost(response->fault); // the server refused the connection as a whole
        if (response->id != id)
            continue; // the hello's answer, or one of a call that timed out earlier
        if (response->isFault)
            throw ENetError(response->fault);
        if (response->failed)
            return R::failure(response->error);
        if (!response->packetError.isEmpty())
            throw ENetError(QStringLiteral("Pacote de dados inválido: %1").arg(response->packetError));
        return std::move(response).value().packet;
    }
}

quint64 TNetConnection::sendRequest(const QString &method, const QVariantList &args)
{
    if (m_observer)
        m_observer(method, args);
    ensureConnected();
    QCborArray wireArgs;
    for (const QVariant &a : args)
        wireArgs.append(a.metaType() == QMetaType::fromType<QCborValue>() ? a.value<QCborValue>()
                                                                         : core::variantToWire(a));
    const quint64 id = m_nextId++;
    const core::RpcRequest request{id, ServerName, method, wireArgs};
    const QByteArray frame = core::encodeFrame(request.toCbor());
    if (m_socket->write(frame) != frame.size())
        lost(QStringLiteral("falha ao enviar"));
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(m_callTimeoutMs))
            lost(m_socket->errorString());
    }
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

QByteArray TNetConnection::readResponseBody()
{
    QElapsedTimer timer;
    timer.start();
    while (true) {
        QByteArray body;
        const auto status = m_reader->frames.nextBody(&body);
        if (status == core::FrameReader::Status::Error)
            lost(QStringLiteral("resposta malformada: %1").arg(m_reader->frames.error()));
        if (status == core::FrameReader::Status::Item)
            return body;
        if (m_socket->bytesAvailable() > 0) {
            m_reader->frames.append(m_socket->readAll());
            continue;
        }
        const qint64 left = m_callTimeoutMs - timer.elapsed();
        if (left <= 0)
            lost(QStringLiteral("sem resposta em %1 s").arg(m_callTimeoutMs / 1000));
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            lost(QStringLiteral("o servidor encerrou a conexão"));
        if (!m_socket->waitForReadyRead(int(std::min<qint64>(left, 1000)))
            && m_socket->state() != QAbstractSocket::ConnectedState && m_socket->bytesAvailable() == 0)
            lost(QStringLiteral("o servidor encerrou a conexão"));
    }
}
