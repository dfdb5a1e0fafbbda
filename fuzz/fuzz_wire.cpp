// Bad input for the frame reader and the packet decoders: whatever the bytes, nothing may
// crash, and whatever decodes must encode and decode again to the same thing.
#include "core/changepacket.h"
#include "core/datapacket.h"
#include "core/framing.h"
#include "core/packetstream.h"
#include "core/rpcmessage.h"
#include "core/selection.h"
#include "core/serverresult.h"
#include "core/wirevalue.h"

#include <QCborArray>
#include <QCborMap>

#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void decodeAll(const QCborValue &item)
{
    if (auto request = core::RpcRequest::fromCbor(item); request.ok()) {
        auto again = core::RpcRequest::fromCbor(request->toCbor());
        check(again.ok() && again->id == request->id && again->method == request->method);
        for (const QCborValue &arg : request->args) {
            core::wireToVariant(arg);
            core::dateTimeFromWire(arg);
            if (auto changes = core::ChangePacket::fromCbor(arg); changes.ok())
                check(core::ChangePacket::fromCbor(changes->toCbor()).ok());
            if (auto packet = core::DataPacket::fromCbor(arg); packet.ok())
                check(core::DataPacket::fromCbor(packet->toCbor()).ok());
            if (arg.isString())
                core::parseSelection(arg.toString());
        }
    }
    if (auto response = core::RpcResponse::fromCbor(item); response.ok()) {
        check(core::RpcResponse::fromCbor(response->toCbor()).ok());
        if (auto result = core::ServerResult::fromCbor(response->result); result.ok()) {
            check(core::ServerResult::fromCbor(result->toCbor()).ok());
            if (result->data.isArray()) {
                for (const QCborValue &p : result->data.toArray())
                    core::DataPacket::fromCbor(p);
            }
        }
    }
    if (auto packet = core::DataPacket::fromCbor(item); packet.ok()) {
        auto again = core::DataPacket::fromCbor(packet->toCbor());
        check(again.ok() && again->rows.size() == packet->rows.size() && again->fields == packet->fields);
    }
    if (auto changes = core::ChangePacket::fromCbor(item); changes.ok()) {
        auto again = core::ChangePacket::fromCbor(changes->toCbor());
        check(again.ok() && again->changes.size() == changes->changes.size());
    }
    core::ServerResult::fromCbor(item);
}

// What a QCborValue of the whole body makes of an answer: the message of a refused one, a fault,
// or why it carries no packet; empty when it carries a packet or a business refusal.
QString treeVerdict(const QByteArray &bytes)
{
    QCborValue item;
    QString error;
    if (!core::decodeSingleItem(bytes, &item, &error))
        return QStringLiteral("no answer: ") + error;
    auto response = core::RpcResponse::fromCbor(item);
    if (!response)
        return QStringLiteral("no answer: ") + response.error();
    if (response->isFault)
        return QStringLiteral("fault: ") + response->fault;
    auto result = core::ServerResult::fromCbor(response->result);
    if (!result)
        return QStringLiteral("no packet: ") + result.error();
    if (result->failed)
        return {};
    auto packet = core::DataPacket::fromCbor(result->data);
    return packet ? QString() : QStringLiteral("no packet: ") + packet.error();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // The same bytes as one frame body...
    QCborValue item;
    QString error;
    if (core::decodeSingleItem(bytes, &item, &error))
        decodeAll(item);

    // ...and as a stream of frames, fed in pieces whose size the first byte chooses: as the
    // workstation reads answers, and as the server reads requests (a small frame limit, room
    // only for the bytes that came, the shape checked before decoding).
    core::FrameReader reader;
    core::FrameReader requests(4096, false);
    const qsizetype step = size > 0 ? 1 + data[0] % 61 : 1;
    for (qsizetype offset = 1; offset < bytes.size(); offset += step) {
        reader.append(bytes.mid(offset, step));
        requests.append(bytes.mid(offset, step));
        check(requests.held() <= 2 * (requests.buffered() + 4096) + 64);
        while (true) {
            QCborValue frame;
            const auto status = reader.next(&frame);
            if (status != core::FrameReader::Status::Item)
                break;
            decodeAll(frame);
        }
        while (true) {
            QByteArray body;
            if (requests.nextBody(&body) != core::FrameReader::Status::Item)
                break;
            check(body.size() <= 4096);
            QString why;
            QCborValue request;
            if (core::checkItemShape(body, core::ItemShapeLimits{8, 512}, &why)
                && core::decodeSingleItem(body, &request, &why))
                decodeAll(request);
        }
    }

    // The byte-level decodings of answers and packets: whatever the byte cursor accepts, the
    // stream reader reads the same way.
    if (auto fast = core::decodePacketResponseFast(bytes)) {
        auto general = core::decodePacketResponseGeneral(bytes);
        check(general.ok() && general->id == fast->id && general->isFault == fast->isFault
              && general->failed == fast->failed && general->error == fast->error
              && general->packetError.isEmpty() == fast->packetError.isEmpty()
              && general->packet.fields == fast->packet.fields && general->packet.rows == fast->packet.rows);
    }
    if (auto fast = core::decodeDataPacketFast(bytes)) {
        QCborValue tree;
        QString treeError;
        check(core::decodeSingleItem(bytes, &tree, &treeError));
        auto general = core::DataPacket::fromCbor(tree);
        check(general.ok() && general->fields == fast->fields && general->rows == fast->rows);
    }
    // The stream reader gives what a tree of the whole body gives for every answer that is
    // refused, a fault or without a packet (it is lenient only in what it takes as a list).
    {
        const auto streamed = core::decodePacketResponseGeneral(bytes);
        const QString verdict = !streamed.ok()       ? QStringLiteral("no answer: ") + streamed.error()
                                : streamed->isFault  ? QStringLiteral("fault: ") + streamed->fault
                                : !streamed->packetError.isEmpty() ? QStringLiteral("no packet: ") + streamed->packetError
                                                                   : QString();
        if (!verdict.isEmpty())
            check(verdict == treeVerdict(bytes));
    }
    core::decodePacketResponse(bytes);
    core::DataPacket::fromCborBytes(bytes);

    // Selection strings are outside input too.
    core::parseSelection(QString::fromUtf8(bytes));
    return 0;
}
