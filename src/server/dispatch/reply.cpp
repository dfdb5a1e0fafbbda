#include "server/dispatch/reply.h"

#include "core/framing.h"
#include "server/rules/packetencoder.h"

#include <QtEndian>

namespace server {

QByteArray Reply::frame() const
{
    if (encodedResult.isEmpty() || response.isFault)
        return core::encodeFrame(response.toCbor());
    const QByteArray body = encodedResponseBody(response.id, encodedResult);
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
