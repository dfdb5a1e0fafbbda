#pragma once

#include "core/expected.h"

#include <QCborArray>
#include <QCborValue>
#include <QString>

namespace core {

// Request: {"id": uint, "object": text, "method": text, "args": array}, and "parts": true from a
// client that reads a list answer in several frames (see ListAnswerReader); a server that does
// not know the key answers in one frame, as before.
struct RpcRequest
{
    quint64 id = 0;
    QString object;
    QString method;
    QCborArray args;
    bool parts = false;

    QCborValue toCbor() const;
    static Expected<RpcRequest> fromCbor(const QCborValue &value);
};

// Response: {"id": uint, "result": value} or {"id": uint, "fault": text}.
struct RpcResponse
{
    quint64 id = 0;
    QCborValue result;
    QString fault;
    bool isFault = false;

    static RpcResponse success(quint64 id, QCborValue result) { return {id, std::move(result), {}, false}; }
    static RpcResponse failure(quint64 id, QString fault) { return {id, QCborValue(), std::move(fault), true}; }

    QCborValue toCbor() const;
    static Expected<RpcResponse> fromCbor(const QCborValue &value);
};

inline constexpr auto kExpenseObject = "QVR56200.rdmLancDesp";
inline constexpr auto kSessionObject = "session";

} // namespace core
