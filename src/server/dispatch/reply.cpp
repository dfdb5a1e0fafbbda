/*
 * Lays out an answer as a length-prefixed frame. An encoded result within the frame limit goes out
 * behind a short head; otherwise head() holds a whole frame, which is a fault if the result was
 * too large.
 */
#include "server/dispatch/reply.h"

#include "core/framing.h"
#include "core/packetencoder.h"

#include <QtEndian>

namespace server {

namespace {

QByteArray framed(const QByteArray &body)
{
    QByteArray frame(4, Qt::Uninitialized);
    // The length leaves out its own four bytes: a body of 300 bytes is announced as 00 00 01 2C.
    qToBigEndian<quint32>(quint32(body.size()), frame.data());
    frame.append(body);
    return frame;
}

} // namespace

bool Reply::sendsEncodedResult() const
{
    // The 64 bytes are an allowance for the prefix that head() puts before the result.
    return !encodedResult.isEmpty() && !response.isFault
        && encodedResult.size() + 64 <= qsizetype(core::kMaxFrameSize);
}

QByteArray Reply::head() const
{
    if (!sendsEncodedResult()) {
        if (!encodedResult.isEmpty() && !response.isFault)
            return core::encodeFrame(
                core::RpcResponse::failure(response.id, QStringLiteral("Resposta maior que o limite de 64 MiB.")).toCbor());
        return framed(response.toCbor().toCbor());
    }
    const QByteArray prefix = core::encodedResponsePrefix(response.id);
    QByteArray head(4, Qt::Uninitialized);
    // The length already counts the result, so the sender must let encodedResult follow at once.
    qToBigEndian<quint32>(quint32(prefix.size() + encodedResult.size()), head.data());
    head.append(prefix);
    return head;
}

QByteArray Reply::frame() const
{
    return sendsEncodedResult() ? head() + encodedResult : head();
}

core::RpcResponse Reply::toResponse() const
{
    if (encodedResult.isEmpty() || response.isFault)
        return response;
    core::RpcResponse r = response;
    QString error;
    if (!core::decodeSingleItem(encodedResult, &r.result, &error))
        return core::RpcResponse::failure(response.id, error);
    return r;
}

} // namespace server
