/*
 * Converts RPC requests and responses between their structs and the CBOR maps that travel between
 * client and server. Both fromCbor functions check the outer shape first, then the id through the
 * shared readId, then the remaining keys, and stop at the first problem with a failure text. What
 * the method arguments or the result contain is not looked at here.
 */
#include "core/rpcmessage.h"

#include <QCborMap>

namespace core {

QCborValue RpcRequest::toCbor() const
{
    QCborMap m;
    // CBOR integers are signed in QCborValue, so an id must fit qint64; a larger one would go out
    // negative and readId would refuse it on arrival.
    m.insert(QStringLiteral("id"), qint64(id));
    m.insert(QStringLiteral("object"), object);
    m.insert(QStringLiteral("method"), method);
    m.insert(QStringLiteral("args"), args);
    // Written only when set, so a request without parts looks the same as one from a client that
    // does not know the key.
    if (parts)
        m.insert(QStringLiteral("parts"), true);
    return m;
}

static bool readId(const QCborMap &m, quint64 *id)
{
    // A missing key gives an undefined value, which is not an integer, so absent, non-integer and
    // negative ids all end in the same false; *id is then left untouched.
    const QCborValue v = m.value(QStringLiteral("id"));
    if (!v.isInteger() || v.toInteger() < 0)
        return false;
    *id = quint64(v.toInteger());
    return true;
}

Expected<RpcRequest> RpcRequest::fromCbor(const QCborValue &value)
{
    using R = Expected<RpcRequest>;
    if (!value.isMap())
        return R::failure(QStringLiteral("requisição deve ser um mapa"));
    const QCborMap m = value.toMap();
    RpcRequest r;
    if (!readId(m, &r.id))
        return R::failure(QStringLiteral("requisição sem \"id\" válido"));
    const QCborValue object = m.value(QStringLiteral("object"));
    const QCborValue method = m.value(QStringLiteral("method"));
    const QCborValue args = m.value(QStringLiteral("args"));
    if (!object.isString())
        return R::failure(QStringLiteral("requisição sem \"object\""));
    if (!method.isString())
        return R::failure(QStringLiteral("requisição sem \"method\""));
    if (!args.isArray())
        return R::failure(QStringLiteral("requisição sem \"args\""));
    r.object = object.toString();
    r.method = method.toString();
    r.args = args.toArray();
    // Optional, unlike the keys above: when it is absent or anything but true, the request is
    // taken as wanting a single frame.
    r.parts = m.value(QStringLiteral("parts")).isTrue();
    return r;
}

QCborValue RpcResponse::toCbor() const
{
    QCborMap m;
    m.insert(QStringLiteral("id"), qint64(id));
    if (isFault)
        m.insert(QStringLiteral("fault"), fault);
    else
        m.insert(QStringLiteral("result"), result);
    return m;
}

Expected<RpcResponse> RpcResponse::fromCbor(const QCborValue &value)
{
    using R = Expected<RpcResponse>;
    if (!value.isMap())
        return R::failure(QStringLiteral("resposta deve ser um mapa"));
    const QCborMap m = value.toMap();
    quint64 id = 0;
    if (!readId(m, &id))
        return R::failure(QStringLiteral("resposta sem \"id\" válido"));
    // A fault wins over a result if a map carries both. Testing for the key rather than for text
    // keeps an empty fault a fault.
    if (m.contains(QStringLiteral("fault"))) {
        const QCborValue f = m.value(QStringLiteral("fault"));
        if (!f.isString())
            return R::failure(QStringLiteral("resposta com \"fault\" malformado"));
        return RpcResponse::failure(id, f.toString());
    }
    if (!m.contains(QStringLiteral("result")))
        return R::failure(QStringLiteral("resposta sem \"result\" nem \"fault\""));
    return RpcResponse::success(id, m.value(QStringLiteral("result")));
}

} // namespace core
