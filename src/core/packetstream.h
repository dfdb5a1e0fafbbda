#pragma once

#include "core/datapacket.h"
#include "core/expected.h"

#include <QByteArray>
#include <QString>

class QCborStreamReader;

namespace core {

// Decodes the data packet at the reader's position straight into rows, without building a
// QCborValue tree first: a list of a hundred thousand rows would otherwise exist twice. Same
// checks and messages as DataPacket::fromCbor. On success the reader is past the packet; on
// failure its position is unspecified and the stream should be dropped.
Expected<DataPacket> readDataPacket(QCborStreamReader &reader);

// An RPC answer whose result is a server result carrying a data packet in "data".
struct PacketResponse
{
    quint64 id = 0;
    bool isFault = false;
    QString fault;
    bool failed = false; // the server result reported a business error
    QString error;
    // Set when "data" was present but not a valid packet (the answer itself was well formed,
    // e.g. a reply to some other call that carries no packet).
    QString packetError;
    DataPacket packet;
};

// Decodes one whole frame body. Failure: the bytes are not a well-formed answer at all.
Expected<PacketResponse> decodePacketResponse(const QByteArray &body);

} // namespace core
