#pragma once

#include "core/rpcmessage.h"

#include <QByteArray>

namespace server {

// The answer to one request. A large result may come already encoded (see PacketEncoder), so
// it goes to the socket without being built as a value tree first.
struct Reply
{
    core::RpcResponse response;   // id, fault, or result when encodedResult is empty
    QByteArray encodedResult;

    static Reply of(core::RpcResponse response) { return Reply{std::move(response), {}}; }

    // 4-byte length and the CBOR body.
    QByteArray frame() const;
    // What comes before encodedResult in frame() when the answer goes out as head() followed
    // by encodedResult (see sendsEncodedResult()); otherwise the whole frame. A list of tens of
    // megabytes is then never copied into a second buffer.
    QByteArray head() const;
    bool sendsEncodedResult() const;
    // The same answer as a value (decodes an encoded result).
    core::RpcResponse toResponse() const;
};

} // namespace server
