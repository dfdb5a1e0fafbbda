// Bad input for the frame reader, the packet decoders and the reading of list answers in parts:
// whatever the bytes, nothing may crash, whatever decodes must encode and decode again to the
// same thing, and a list answer gives the same list whichever way its rows are kept.
#include "core/changepacket.h"
#include "core/datapacket.h"
#include "core/framing.h"
#include "core/listanswer.h"
#include "core/packetstream.h"
#include "core/rpcmessage.h"
#include "core/selection.h"
#include "core/serverresult.h"
#include "core/wirevalue.h"

#include <QCborArray>
#include <QCborMap>

#include <cstdlib>
#include <cstring>
#include <utility>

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

// One value as a comparable text: its type and value, doubles bit for bit (so that NaN equals
// itself), date-times with their zone.
QString cellKey(const QVariant &v)
{
    if (!v.isValid())
        return QStringLiteral("null");
    const QString type = QString::fromLatin1(v.metaType().name()) + u':';
    switch (v.metaType().id()) {
    case QMetaType::Double: {
        const double d = v.toDouble();
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        return type + QString::number(bits, 16);
    }
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        return type + t.toString(Qt::ISODateWithMs) + u' ' + QString::number(int(t.timeSpec()))
             + u' ' + QString::number(t.offsetFromUtc());
    }
    default: {
        const QString text = v.toString();
        return type + QString::number(text.size()) + u':' + text;
    }
    }
}

QStringList rowKeys(const QList<core::Row> &rows)
{
    QStringList out;
    for (const core::Row &row : rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << cellKey(v);
        out << cells.join(u'|') + u'#' + QString::number(row.size());
    }
    return out;
}

// Keeps the rows it is given, as a list loader does: begun by beginRows, emptied by discard,
// and (when told it can) taken back to an earlier row count.
class KeepingSink final : public core::RowSink
{
public:
    explicit KeepingSink(bool canTakeBack) : m_canTakeBack(canTakeBack) {}

    bool beginRows(const core::FieldList &fields) override
    {
        begun = true;
        width = fields.size();
        cells.clear();
        return true;
    }
    void null() override { take(QVariant()); }
    void text(QByteArrayView utf8) override
    {
        check(QUtf8StringView(utf8.data(), utf8.size()).isValidUtf8());
        take(QString::fromUtf8(utf8));
    }
    void value(const QVariant &v) override
    {
        check(v.isValid());
        take(v);
    }
    void discard() override
    {
        begun = false;
        width = 0;
        cells.clear();
    }
    qsizetype rowsTaken() const override
    {
        if (!m_canTakeBack || !begun)
            return -1;
        return width > 0 ? cells.size() / width : 0;
    }
    void dropRowsAfter(qsizetype rows) override
    {
        check(m_canTakeBack && begun && rows >= 0 && rows * width <= cells.size());
        cells.resize(rows * width);
    }

    // The whole rows taken; a row cut short is no row.
    QList<core::Row> rows() const
    {
        QList<core::Row> out;
        for (qsizetype i = 0; width > 0 && i + width <= cells.size(); i += width)
            out << cells.mid(i, width);
        return out;
    }
    QStringList keys() const
    {
        QStringList out;
        for (const QVariant &v : cells)
            out << cellKey(v);
        return out;
    }

    bool begun = false;
    qsizetype width = 0;
    QList<QVariant> cells;

private:
    void take(const QVariant &v)
    {
        check(begun && width > 0);
        cells << v;
    }

    bool m_canTakeBack;
};

// What one reading of a list answer came to.
struct AnswerRun
{
    QList<core::ListAnswerReader::Step> steps;
    QStringList errors;   // why it was malformed, or the fault, business error or packet error
    bool listed = false;  // done, and the call gave its list
    core::FieldList fields;
    QStringList rows;     // the list, as rowKeys
    int parts = 0;
};

bool endedWithoutList(const core::PacketResponse &r)
{
    return r.isFault || r.failed || !r.packetError.isEmpty();
}

// Feeds the frame bodies to a reader for call id, as the workstation does, until the answer is
// done or malformed, checking at each step what the reader promises.
AnswerRun readAnswer(const QList<QByteArray> &bodies, quint64 id, KeepingSink *sink)
{
    using Step = core::ListAnswerReader::Step;
    AnswerRun run;
    core::ListAnswerReader reader(id, sink);
    // The rows of this call's frames, each decoded on its own: what the list must be.
    QStringList expected;
    for (const QByteArray &body : bodies) {
        const QStringList sinkBefore = sink ? sink->keys() : QStringList();
        const bool begunBefore = sink && sink->begun;
        const int partsBefore = reader.parts();
        const Step step = reader.take(body);
        run.steps << step;
        switch (step) {
        case Step::Foreign:
            // Another call's frame: reported as such, and nothing of it is kept.
            check(reader.response().id != id && reader.parts() == partsBefore);
            if (sink)
                check(sink->keys() == sinkBefore && sink->begun == begunBefore);
            continue;
        case Step::Part: {
            check(reader.parts() == partsBefore + 1);
            const auto alone = core::decodeListFrame(body, nullptr);
            check(alone.ok() && alone->isPart && alone->id == id && !endedWithoutList(*alone));
            expected << rowKeys(alone->packet.rows);
            continue;
        }
        case Step::Malformed:
            check(!reader.error().isEmpty());
            run.errors << reader.error();
            if (sink)
                check(sink->cells.isEmpty()); // nothing of the parts stays
            return run;
        case Step::Done:
            break;
        }
        const core::PacketResponse &r = reader.response();
        check(r.id == id && !r.isPart && reader.parts() == partsBefore);
        if (endedWithoutList(r)) {
            // A fault, a business error or an answer without a packet: no rows at all.
            run.errors << (r.isFault ? r.fault : r.failed ? r.error : r.packetError);
            check(r.packet.rows.isEmpty() && !r.rowsInSink);
            if (sink)
                check(sink->cells.isEmpty());
            return run;
        }
        const auto alone = core::decodeListFrame(body, nullptr);
        check(alone.ok() && !alone->isPart && alone->id == id);
        expected << rowKeys(alone->packet.rows);
        run.listed = true;
        run.fields = r.packet.fields;
        run.parts = reader.parts();
        if (r.rowsInSink) {
            check(sink && sink->begun && r.packet.rows.isEmpty());
            check(sink->width > 0 ? sink->cells.size() % sink->width == 0 : sink->cells.isEmpty());
            run.rows = rowKeys(sink->rows());
        } else {
            if (sink)
                check(sink->cells.isEmpty());
            run.rows = rowKeys(r.packet.rows);
        }
        check(run.rows == expected);
        return run;
    }
    return run;
}

// A list answer read in parts from the frames in bytes: into a sink and without one, the same
// steps, messages and rows; into a sink that cannot take rows back, the same until it cannot go
// on; without the frames of other calls, the same again.
void readListAnswer(const QByteArray &bytes, quint64 id)
{
    QList<QByteArray> bodies;
    core::FrameReader frames(core::kMaxFrameSize, false);
    frames.append(bytes);
    QByteArray body;
    while (frames.nextBody(&body) == core::FrameReader::Status::Item)
        bodies << body;
    if (bodies.isEmpty())
        return;

    KeepingSink sink(true);
    const AnswerRun intoSink = readAnswer(bodies, id, &sink);
    const AnswerRun intoRows = readAnswer(bodies, id, nullptr);
    check(intoSink.steps == intoRows.steps && intoSink.errors == intoRows.errors);
    check(intoSink.listed == intoRows.listed && intoSink.parts == intoRows.parts
          && intoSink.fields == intoRows.fields && intoSink.rows == intoRows.rows);

    KeepingSink oneWay(false);
    const AnswerRun noTakingBack = readAnswer(bodies, id, &oneWay);
    const qsizetype n = noTakingBack.steps.size();
    check(n <= intoSink.steps.size());
    check(noTakingBack.steps.mid(0, n - 1) == intoSink.steps.mid(0, n - 1));
    if (n > 0 && noTakingBack.steps.last() == core::ListAnswerReader::Step::Malformed)
        check(!noTakingBack.listed);
    else
        check(noTakingBack.steps == intoSink.steps && noTakingBack.errors == intoSink.errors
              && noTakingBack.listed == intoSink.listed && noTakingBack.rows == intoSink.rows);

    QList<QByteArray> ours;
    QList<core::ListAnswerReader::Step> oursSteps;
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        if (i >= intoSink.steps.size() || intoSink.steps.at(i) != core::ListAnswerReader::Step::Foreign) {
            ours << bodies.at(i);
            if (i < intoSink.steps.size())
                oursSteps << intoSink.steps.at(i);
        }
    }
    KeepingSink alone(true);
    const AnswerRun withoutOthers = readAnswer(ours, id, &alone);
    check(withoutOthers.steps == oursSteps && withoutOthers.errors == intoSink.errors
          && withoutOthers.listed == intoSink.listed && withoutOthers.rows == intoSink.rows);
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
    // stream reader reads the same way (values compared bit for bit: a NaN is no fault).
    if (auto fast = core::decodePacketResponseFast(bytes)) {
        auto general = core::decodePacketResponseGeneral(bytes);
        check(general.ok() && general->id == fast->id && general->isFault == fast->isFault
              && general->failed == fast->failed && general->error == fast->error
              && general->packetError.isEmpty() == fast->packetError.isEmpty()
              && general->packet.fields == fast->packet.fields
              && rowKeys(general->packet.rows) == rowKeys(fast->packet.rows));
    }
    if (auto fast = core::decodeDataPacketFast(bytes)) {
        QCborValue tree;
        QString treeError;
        check(core::decodeSingleItem(bytes, &tree, &treeError));
        auto general = core::DataPacket::fromCbor(tree);
        check(general.ok() && general->fields == fast->fields && rowKeys(general->rows) == rowKeys(fast->rows));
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

    // The frames after the first byte as the answer to a list call read in parts; the first
    // byte's top bits choose the call's id.
    if (size > 0)
        readListAnswer(bytes.mid(1), data[0] >> 5);

    // Selection strings are outside input too.
    core::parseSelection(QString::fromUtf8(bytes));
    return 0;
}
