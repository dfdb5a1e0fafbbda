/*
 * Packs a method's outcome into a one-key CBOR map and reads it back, with the key telling success
 * from business failure. A malformed map fails the Expected itself, which callers must keep apart
 * from a ServerResult that carries an error.
 */
#include "core/serverresult.h"

#include <QCborMap>

namespace core {

QCborValue ServerResult::toCbor() const
{
    QCborMap m;
    if (failed)
        m.insert(QStringLiteral("error"), error);
    else
        m.insert(QStringLiteral("data"), data);
    return m;
}

Expected<ServerResult> ServerResult::fromCbor(const QCborValue &value)
{
    using R = Expected<ServerResult>;
    if (!value.isMap())
        return R::failure(QStringLiteral("resultado do servidor malformado"));
    const QCborMap m = value.toMap();
    // Looked at before "data", so an error is not hidden by a payload beside it.
    if (m.contains(QStringLiteral("error"))) {
        const QCborValue e = m.value(QStringLiteral("error"));
        if (!e.isString())
            return R::failure(QStringLiteral("resultado do servidor com erro malformado"));
        return ServerResult::fail(e.toString());
    }
    if (m.contains(QStringLiteral("data")))
        return ServerResult::ok(m.value(QStringLiteral("data")));
    return R::failure(QStringLiteral("resultado do servidor sem \"data\" nem \"error\""));
}

} // namespace core
