#include "core/listanswer.h"

#include <QCborStreamReader>

#include <limits>
#include <optional>

namespace core {

namespace {

bool readKey(QCborStreamReader &r, QString *out)
{
    out->clear();
    auto chunk = r.readString();
    while (chunk.status == QCborStreamReader::Ok) {
        *out += chunk.data;
        chunk = r.readString();
    }
    return chunk.status == QCborStreamReader::EndOfString;
}

// A part frame in forms the byte cursor declines, read with a stream reader. nullopt: the frame
// is no part at all (the general decodings then read it, or say what is wrong with it).
std::optional<Expected<PacketResponse>> decodePartThroughStream(const QByteArray &body)
{
    using R = Expected<PacketResponse>;
    QCborStreamReader r(body);
    if (!r.isMap() || !r.enterContainer())
        return std::nullopt;
    PacketResponse out;
    bool haveId = false;
    bool havePart = false;
    while (r.hasNext()) {
        QString key;
        if (!r.isString() || !readKey(r, &key))
            return std::nullopt;
        if (key == u"id" && !haveId) {
            if (!r.isUnsignedInteger() || r.toUnsignedInteger() > quint64(std::numeric_limits<qint64>::max()))
                return std::nullopt;
            out.id = r.toUnsignedInteger();
            haveId = r.next();
        } else if (key == u"part" && !havePart) {
            havePart = true;
            auto packet = readDataPacket(r);
            if (!packet)
                return R::failure(packet.error());
            out.packet = std::move(packet).value();
        } else {
            return std::nullopt;
        }
    }
    if (!havePart)
        return std::nullopt;
    if (!r.leaveContainer() || r.lastError() != QCborError::NoError || r.currentOffset() != body.size())
        return R::failure(QStringLiteral("parte da resposta malformada"));
    if (!haveId)
        return R::failure(QStringLiteral("parte da resposta sem \"id\" válido"));
    out.isPart = true;
    return out;
}

} // namespace

Expected<PacketResponse> decodeListFrame(const QByteArray &body, RowSink *sink)
{
    if (auto fast = decodePacketResponseFast(body, sink))
        return std::move(*fast);
    if (sink)
        sink->discard();
    if (auto part = decodePartThroughStream(body))
        return std::move(*part);
    return decodePacketResponseGeneral(body);
}

// Stands between the decoder and the caller's sink for one frame: the first packet of the
// answer begins the sink's rows, later parts add to them, and whatever a frame gave that must
// not stay (a part declined half-way, a frame of another call) is taken back.
class ListAnswerReader::PartSink final : public RowSink
{
public:
    explicit PartSink(ListAnswerReader &reader) : m_reader(reader), m_sink(*reader.m_sink) {}

    bool beginRows(const FieldList &fields) override
    {
        // A sink counts rows by their values: rows without columns would all be lost in it.
        if (fields.isEmpty())
            m_accepted = false;
        else if (!m_reader.m_started)
            m_accepted = m_sink.beginRows(fields);
        else
            m_accepted = m_reader.m_intoSink && fields == m_reader.m_fields;
        return m_accepted;
    }
    void null() override { m_sink.null(); }
    void text(QByteArrayView utf8) override { m_sink.text(utf8); }
    void value(const QVariant &value) override { m_sink.value(value); }
    void dateTime(const WallClock &reading) override { m_sink.dateTime(reading); }
    void number(double value) override { m_sink.number(value); }
    void discard() override { takeBack(); }

    void takeBack()
    {
        if (!m_accepted)
            return;
        m_accepted = false;
        if (!m_reader.m_started)
            m_sink.discard();
        else if (m_reader.m_mark >= 0)
            m_sink.dropRowsAfter(m_reader.m_mark);
        else
            m_broken = true;
    }
    // Rows went in that the sink cannot give back.
    bool broken() const { return m_broken; }

private:
    ListAnswerReader &m_reader;
    RowSink &m_sink;
    bool m_accepted = false;
    bool m_broken = false;
};

ListAnswerReader::Step ListAnswerReader::fail(const QString &why)
{
    if (m_intoSink)
        m_sink->discard();
    m_intoSink = false;
    m_rows.clear();
    m_error = why;
    return Step::Malformed;
}

bool ListAnswerReader::feedSink(const QList<Row> &rows)
{
    for (const Row &row : rows) {
        if (row.size() != m_fields.size())
            return false;
        for (qsizetype i = 0; i < row.size(); ++i) {
            const QVariant &v = row.at(i);
            if (v.isNull())
                m_sink->null();
            else if (m_fields.at(i).type == FieldType::String)
                m_sink->text(v.toString().toUtf8());
            else
                m_sink->value(v);
        }
    }
    return true;
}

ListAnswerReader::Step ListAnswerReader::take(const QByteArray &body)
{
    std::optional<PartSink> sink;
    if (m_sink)
        sink.emplace(*this);
    auto decoded = decodeListFrame(body, sink ? &*sink : nullptr);
    if (sink && sink->broken())
        return fail(QStringLiteral("parte da resposta em forma que esta estação não lê"));
    if (!decoded) {
        if (sink)
            sink->takeBack();
        return fail(decoded.error());
    }
    PacketResponse r = std::move(decoded).value();
    if (r.id != m_id) {
        if (sink) {
            sink->takeBack();
            if (sink->broken())
                return fail(QStringLiteral("resposta de outra chamada no meio da lista"));
        }
        m_response = std::move(r);
        return Step::Foreign;
    }
    if (r.isFault || r.failed || !r.packetError.isEmpty()) {
        // The call ended without a list: what the parts gave goes.
        if (m_intoSink)
            m_sink->discard();
        m_intoSink = false;
        m_rows.clear();
        m_response = std::move(r);
        return Step::Done;
    }
    if (!m_started) {
        m_started = true;
        m_fields = r.packet.fields;
        m_intoSink = r.rowsInSink;
    } else if (r.packet.fields != m_fields) {
        if (sink)
            sink->takeBack();
        return fail(QStringLiteral("partes da resposta com campos diferentes"));
    } else if (m_intoSink && !r.rowsInSink && !feedSink(r.packet.rows)) {
        return fail(QStringLiteral("linha da resposta com número errado de valores"));
    }
    if (!m_intoSink)
        m_rows.append(std::move(r.packet.rows));
    if (m_intoSink)
        m_mark = m_sink->rowsTaken();
    if (r.isPart) {
        ++m_parts;
        return Step::Part;
    }
    m_response = std::move(r);
    m_response.packet.fields = m_fields;
    m_response.packet.rows = std::move(m_rows);
    m_response.rowsInSink = m_intoSink;
    m_rows.clear();
    return Step::Done;
}

} // namespace core
