#pragma once

#include "core/expected.h"

#include <QCborValue>
#include <QString>

namespace core {

// What every remote method but getPrxSeqLancDesp returns: {"data": payload} on success,
// {"error": text} on a business failure.
struct ServerResult
{
    QCborValue data;
    QString error;
    bool failed = false;

    static ServerResult ok(QCborValue payload) { return {std::move(payload), {}, false}; }
    static ServerResult fail(QString text) { return {QCborValue(), std::move(text), true}; }

    QCborValue toCbor() const;
    static Expected<ServerResult> fromCbor(const QCborValue &value);
};

} // namespace core
