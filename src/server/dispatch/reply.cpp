#include "server/dispatch/reply.h"

#include "core/framing.h"
#include "server/rules/packetencoder.h"

#include <QtEndian>

namespace server {

QByteArray Reply::frame() const
{
    const QByteArray body = encodedResult.isEmpty() || response.isFault
        ? response.toCbor().toCbor()
        : encodedResponseBody(response.id, encodedResult);
    if (body.size() > qsizetype(core::kMaxFrameSize))
        return core::encodeFrame(
            core::RpcResponse::failure(response.id, QStringLiteral("Resposta maior que o limite de 64 MiB.")).toCbor());
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()), frame.data());
    frame.append(body);
    return frame;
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
