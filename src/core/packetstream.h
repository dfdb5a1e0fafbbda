#pragma once

#include "core/datapacket.h"
#include "core/expected.h"
#include "core/rowsink.h"

#include <QByteArray>
#include <QString>

#include <optional>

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
    // The packet's rows went to the RowSink given to the decoder (packet.rows is then empty).
    bool rowsInSink = false;
    // A part of a list answer in parts, {"id": n, "part": packet}: more frames follow (see
    // ListAnswerReader).
    bool isPart = false;
};

// Decodes one whole frame body. Failure: the bytes are not a well-formed answer at all.
// Two decodings in turn: a byte cursor for the server's list forms, then a stream reader for
// everything it declines, with the answers and messages a QCborValue of the whole body gives.
Expected<PacketResponse> decodePacketResponse(const QByteArray &body);
// The same, with the rows given to the sink where the fastest decoding takes them.
Expected<PacketResponse> decodePacketResponse(const QByteArray &body, RowSink *sink);

// The first of them on its own: a cursor over the bytes that takes only the forms the server
// writes for lists (definite texts, tag 0 dates, rows after fields, no other keys) and declines
// (nullopt) anything else, malformed bytes included, leaving the message to the stream reader. What it
// takes it decodes exactly as the stream reader would; public so that tests can hold it against it.
std::optional<PacketResponse> decodePacketResponseFast(const QByteArray &body, RowSink *sink = nullptr);
// The same for bytes holding exactly one data packet (DataPacket::fromCborBytes tries it first).
std::optional<DataPacket> decodeDataPacketFast(const QByteArray &bytes);
// The stream reader on its own, for the same comparison.
Expected<PacketResponse> decodePacketResponseGeneral(const QByteArray &body);

} // namespace core
