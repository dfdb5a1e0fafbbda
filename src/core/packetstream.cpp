#include "core/packetstream.h"

#include "core/packetstream_p.h"
#include "core/rpcmessage.h"
#include "core/serverresult.h"
#include "core/wirevalue.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QDateTime>
#include <QHash>
#include <QUtf8StringView>

#include <algorithm>
#include <cmath>
#include <limits>

namespace core {

namespace {

QString malformed(QCborStreamReader &reader)
{
    return QStringLiteral("CBOR malformado: %1").arg(reader.lastError().toString());
}

// Reads a whole text string (any chunking). False on a stream error.
bool readText(QCborStreamReader &reader, QString *out)
{
    auto chunk = reader.readString();
    if (chunk.status == QCborStreamReader::EndOfString) {
        out->clear();
        return true;
    }
    if (chunk.status != QCborStreamReader::Ok)
        return false;
    *out = std::move(chunk.data);
    while ((chunk = reader.readString()).status == QCborStreamReader::Ok)
        out->append(chunk.data);
    return chunk.status == QCborStreamReader::EndOfString;
}

// Moves past one whole item: a tag and the item it tags are one (next() moves past the tag alone).
bool skipItem(QCborStreamReader &reader)
{
    while (reader.isTag()) {
        if (!reader.next())
            return false;
    }
    return reader.next();
}

// Reads a whole text string as its UTF-8 bytes into *out (any chunking). False on a stream
// error, and for a chunk that is not UTF-8 on its own, as QCborValue refuses it: the caller
// checks the whole text.
bool readUtf8(QCborStreamReader &reader, QByteArray *out)
{
    constexpr qsizetype kDirectChunk = 1 << 20;
    out->resize(0);
    const bool chunked = !reader.isLengthKnown();
    while (true) {
        const qsizetype size = std::max<qsizetype>(reader.currentStringChunkSize(), 0);
        if (size > kDirectChunk) {
            // A length this large may be a lie: readString() checks it against the bytes there
            // before making room for it.
            const auto text = reader.readString();
            if (text.status == QCborStreamReader::Ok) {
                out->append(text.data.toUtf8());
                continue;
            }
            return text.status == QCborStreamReader::EndOfString;
        }
        const qsizetype old = out->size();
        out->resize(old + size);
        const auto chunk = reader.readStringChunk(out->data() + old, size);
        if (chunk.status == QCborStreamReader::Ok) {
            out->resize(old + chunk.data);
            if (chunked && !QUtf8StringView(out->constData() + old, chunk.data).isValidUtf8())
                return false;
            continue;
        }
        out->resize(old);
        return chunk.status == QCborStreamReader::EndOfString;
    }
}

using detail::ColumnCache;
using detail::parseUtcText;

class PacketDecoder
{
public:
    explicit PacketDecoder(QCborStreamReader &reader) : r(reader) {}

    Expected<DataPacket> packet()
    {
        using R = Expected<DataPacket>;
        if (!r.isMap())
            return r.lastError() != QCborError::NoError ? R::failure(malformed(r))
                                                        : R::failure(QStringLiteral("pacote de dados deve ser um mapa"));
        if (!r.enterContainer())
            return R::failure(malformed(r));
        bool haveFields = false;
        bool haveRows = false;
        QCborValue earlyRows; // rows sent before the fields: typed once the fields are known
        DataPacket p;
        while (r.hasNext()) {
            QString key;
            if (!r.isString()) {
                if (!skipItem(r) || !skipItem(r)) // a non-text key and its value are not ours
                    return R::failure(malformed(r));
                continue;
            }
            if (!readText(r, &key))
                return R::failure(malformed(r));
            if (key == u"fields" && !haveFields) {
                const QCborValue fields = QCborValue::fromCbor(r);
                if (r.lastError() != QCborError::NoError)
                    return R::failure(malformed(r));
                auto decoded = fieldsFromCbor(fields);
                if (!decoded)
                    return R::failure(decoded.error());
                p.fields = decoded.value();
                haveFields = true;
            } else if (key == u"rows" && !haveRows) {
                haveRows = true;
                if (!r.isArray()) {
                    if (r.lastError() != QCborError::NoError)
                        return R::failure(malformed(r));
                    if (!skipItem(r))
                        return R::failure(malformed(r));
                    return R::failure(QStringLiteral("pacote de dados sem \"rows\""));
                }
                if (haveFields) {
                    QString error;
                    if (!rows(p, &error))
                        return R::failure(error);
                } else {
                    earlyRows = QCborValue::fromCbor(r);
                    if (r.lastError() != QCborError::NoError)
                        return R::failure(malformed(r));
                }
            } else if (!skipItem(r)) {
                return R::failure(malformed(r));
            }
        }
        if (!r.leaveContainer())
            return R::failure(malformed(r));
        if (!haveFields) {
            auto missing = fieldsFromCbor(QCborValue());
            return R::failure(missing ? QStringLiteral("pacote de dados sem \"fields\"") : missing.error());
        }
        if (!haveRows)
            return R::failure(QStringLiteral("pacote de dados sem \"rows\""));
        if (earlyRows.isArray()) {
            const QCborArray array = earlyRows.toArray();
            p.rows.reserve(array.size());
            for (const QCborValue &row : array) {
                auto decoded = rowFromCbor(p.fields, row);
                if (!decoded)
                    return R::failure(decoded.error());
                p.rows.append(std::move(decoded).value());
            }
        }
        return p;
    }

private:
    bool fail(QString *error, QString text)
    {
        *error = std::move(text);
        return false;
    }
    bool streamFail(QString *error) { return fail(error, malformed(r)); }

    bool rows(DataPacket &p, QString *error)
    {
        m_columns.assign(size_t(p.fields.size()), ColumnCache());
        if (r.isLengthKnown())
            p.rows.reserve(qsizetype(std::min<quint64>(r.length(), 1u << 22)));
        if (!r.enterContainer())
            return streamFail(error);
        const qsizetype n = p.fields.size();
        while (r.hasNext()) {
            if (!r.isArray()) {
                if (r.lastError() != QCborError::NoError)
                    return streamFail(error);
                return fail(error, QStringLiteral("linha malformada no pacote"));
            }
            if (r.isLengthKnown() && r.length() != quint64(n))
                return fail(error, QStringLiteral("linha com %1 valores para %2 campos").arg(r.length()).arg(n));
            if (!r.enterContainer())
                return streamFail(error);
            Row row;
            row.reserve(n);
            qsizetype i = 0;
            while (r.hasNext()) {
                if (i >= n)
                    return fail(error, QStringLiteral("linha com mais de %1 valores para %1 campos").arg(n));
                QVariant v;
                if (!value(p.fields[i], m_columns[size_t(i)], &v, error))
                    return false;
                row.append(std::move(v));
                ++i;
            }
            if (r.lastError() != QCborError::NoError)
                return streamFail(error);
            if (i != n)
                return fail(error, QStringLiteral("linha com %1 valores para %2 campos").arg(i).arg(n));
            if (!r.leaveContainer())
                return streamFail(error);
            p.rows.append(std::move(row));
        }
        if (r.lastError() != QCborError::NoError)
            return streamFail(error);
        return r.leaveContainer() || streamFail(error);
    }

    bool wrong(const FieldDef &field, QString *error)
    {
        return fail(error, QStringLiteral("valor de tipo errado no campo %1 (esperado %2)")
                               .arg(field.name, fieldTypeName(field.type)));
    }

    // Moves past a scalar that has been read.
    bool advance(QString *error) { return r.next() || streamFail(error); }

    bool value(const FieldDef &field, ColumnCache &cache, QVariant *out, QString *error)
    {
        if (r.lastError() != QCborError::NoError)
            return streamFail(error);
        if (r.isNull() || r.isUndefined()) {
            *out = QVariant();
            return advance(error);
        }
        switch (field.type) {
        case FieldType::String: {
            if (!r.isString())
                return wrong(field, error);
            QString text;
            if (!readUtf8(r, &m_utf8)) {
                if (r.lastError() != QCborError::NoError)
                    return streamFail(error);
                return fail(error, QStringLiteral("CBOR malformado: texto com UTF-8 inválido"));
            }
            if (!cache.text(m_utf8, &text))
                return fail(error, QStringLiteral("CBOR malformado: texto com UTF-8 inválido"));
            *out = std::move(text);
            return true;
        }
        case FieldType::Float:
            if (r.isDouble() || r.isFloat() || r.isFloat16()) {
                *out = number();
                return advance(error);
            }
            if (r.isUnsignedInteger()) {
                *out = double(r.toUnsignedInteger());
                return advance(error);
            }
            if (r.isNegativeInteger()) {
                *out = -1.0 - double(quint64(r.toNegativeInteger()) - 1);
                return advance(error);
            }
            return wrong(field, error);
        case FieldType::Integer: {
            // Integers beyond 64 signed bits decode as doubles elsewhere, and are refused.
            std::optional<qint64> n;
            if (r.isUnsignedInteger() && r.toUnsignedInteger() <= quint64(std::numeric_limits<qint64>::max()))
                n = qint64(r.toUnsignedInteger());
            else if (r.isNegativeInteger()
                     && quint64(r.toNegativeInteger()) <= quint64(std::numeric_limits<qint64>::max()) + 1)
                n = r.toInteger();
            else if (r.isDouble() || r.isFloat() || r.isFloat16()) {
                const double d = number();
                if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
                    n = qint64(d);
            }
            if (!n)
                return wrong(field, error);
            *out = QVariant::fromValue<qint64>(*n);
            return advance(error);
        }
        case FieldType::Boolean:
            if (!r.isBool())
                return wrong(field, error);
            *out = r.toBool();
            return advance(error);
        case FieldType::DateTime:
            return dateTime(field, cache, out, error);
        }
        return wrong(field, error);
    }

    double number() const
    {
        if (r.isDouble())
            return r.toDouble();
        if (r.isFloat())
            return double(r.toFloat());
        return double(float(r.toFloat16()));
    }

    bool dateTime(const FieldDef &field, ColumnCache &cache, QVariant *out, QString *error)
    {
        if (!r.isTag())
            return wrong(field, error);
        const QCborTag tag = r.toTag();
        if (tag != QCborTag(QCborKnownTags::DateTimeString) && tag != QCborTag(QCborKnownTags::UnixTime_t))
            return wrong(field, error);
        if (!r.next())
            return streamFail(error);
        QDateTime dt;
        if (tag == QCborTag(QCborKnownTags::DateTimeString)) {
            if (!r.isString())
                return wrong(field, error);
            QString text;
            if (!readText(r, &text))
                return streamFail(error);
            if (text != cache.lastDateText || !cache.lastDate.isValid()) {
                cache.lastDate = parseUtcText(text);
                cache.lastDateText = text;
            }
            dt = cache.lastDate;
        } else {
            // Seconds since the epoch: read as a QCborValue reads tag 1, which turns only the
            // numbers it can write as a date text into a date; any other stays a tagged number,
            // of the wrong type for the field.
            if (!(r.isUnsignedInteger() || r.isNegativeInteger() || r.isDouble() || r.isFloat() || r.isFloat16()))
                return wrong(field, error);
            const QCborValue seconds = QCborValue::fromCbor(r);
            if (r.lastError() != QCborError::NoError)
                return streamFail(error);
            auto decoded = valueFromCbor(field, QCborValue(QCborKnownTags::UnixTime_t, seconds));
            if (!decoded)
                return fail(error, decoded.error());
            *out = std::move(decoded).value();
            return true;
        }
        if (!dt.isValid())
            return fail(error, QStringLiteral("data inválida no campo %1").arg(field.name));
        *out = dt;
        return true;
    }

    QCborStreamReader &r;
    std::vector<ColumnCache> m_columns;
    QByteArray m_utf8;
};

} // namespace

Expected<DataPacket> readDataPacket(QCborStreamReader &reader)
{
    return PacketDecoder(reader).packet();
}

Expected<DataPacket> DataPacket::fromCborBytes(const QByteArray &bytes)
{
    using R = Expected<DataPacket>;
    if (auto fast = decodeDataPacketFast(bytes))
        return std::move(*fast);
    QCborStreamReader reader(bytes);
    auto packet = readDataPacket(reader);
    if (!packet)
        return packet;
    if (reader.lastError() != QCborError::NoError)
        return R::failure(malformed(reader));
    if (reader.currentOffset() != bytes.size())
        return R::failure(QStringLiteral("bytes além do pacote de dados"));
    return packet;
}

namespace {

bool readId(QCborStreamReader &r, quint64 *id)
{
    if (!r.isUnsignedInteger())
        return false;
    const quint64 v = r.toUnsignedInteger();
    if (v > quint64(std::numeric_limits<qint64>::max()))
        return false;
    *id = v;
    return r.next();
}

// Reads the map at the reader entry by entry: readValue(key) reads (or skips) the value of each
// text key, false to stop; an entry under a key of another type is skipped whole. False when the
// reader is not at a map, on a stream error, or when readValue stopped.
template <typename ReadValue>
bool readTextKeyedMap(QCborStreamReader &r, ReadValue readValue)
{
    if (!r.isMap() || !r.enterContainer())
        return false;
    while (r.hasNext()) {
        QString key;
        if (!r.isString()) {
            if (!skipItem(r) || !skipItem(r))
                return false;
            continue;
        }
        if (!readText(r, &key) || !readValue(key))
            return false;
    }
    return r.lastError() == QCborError::NoError && r.leaveContainer();
}

// {"data": packet} or {"error": text}. False whenever the answer is anything else, or
// malformed: the caller then decodes it the slow, general way.
bool readServerResult(QCborStreamReader &r, PacketResponse *out)
{
    bool haveData = false;
    bool haveError = false;
    const bool read = readTextKeyedMap(r, [&](const QString &key) {
        if (key == u"error" && !haveError) {
            haveError = true;
            return r.isString() && readText(r, &out->error);
        }
        if (key == u"data" && !haveData) {
            haveData = true;
            auto packet = readDataPacket(r);
            if (!packet)
                return false;
            out->packet = std::move(packet).value();
            return true;
        }
        return skipItem(r);
    });
    if (!read || !(haveData || haveError))
        return false;
    if (haveError) {
        out->failed = true;
        out->packet = {};
    }
    return true;
}

bool readPacketResponse(QCborStreamReader &r, qsizetype size, PacketResponse *out)
{
    bool haveId = false;
    bool haveResult = false;
    const bool read = readTextKeyedMap(r, [&](const QString &key) {
        if (key == u"id" && !haveId) {
            haveId = true;
            return readId(r, &out->id);
        }
        if (key == u"fault" && !out->isFault) {
            out->isFault = true;
            return r.isString() && readText(r, &out->fault);
        }
        if (key == u"result" && !haveResult) {
            haveResult = true;
            return readServerResult(r, out);
        }
        return skipItem(r);
    });
    if (!read || r.lastError() != QCborError::NoError || r.currentOffset() != size)
        return false;
    if (!haveId || out->isFault) // a fault wins over a result, as in RpcResponse
        return false;
    return haveResult;
}

// The answers the reading above does not take (faults, refused packets, other results,
// anything malformed) get the answer and message a QCborValue of the whole body would give,
// without building one: the bytes are first walked as QCborValue::fromCbor reads them (the same
// checks and limits, so the same "CBOR malformado" texts), then RpcResponse, ServerResult and
// DataPacket judge an outline of each level, and the rows are read one at a time.

constexpr int kValueNestingLimit = 1024; // QCborValue::fromCbor's

QString malformed(QCborError error)
{
    return QStringLiteral("CBOR malformado: %1").arg(error.toString());
}

// A string chunk of this many bytes or more is too large for QCborValue, whatever follows it.
constexpr qsizetype kValueChunkLimit = std::numeric_limits<qsizetype>::max() - 8;

// Moves past one item of the body as QCborValue::fromCbor reads it. False with *error set where
// it would stop: the reader's own errors, a text chunk that is not UTF-8, a chunk larger than it
// holds or than the body, nesting beyond its limit.
bool skipAsValue(QCborStreamReader &r, qsizetype bodySize, int remainingDepth, QByteArray &chunk, QString *error)
{
    if (r.lastError() != QCborError::NoError)
        return *error = malformed(r), false;
    switch (r.type()) {
    case QCborStreamReader::Array:
    case QCborStreamReader::Map:
        if (remainingDepth == 0)
            return *error = malformed(QCborError{QCborError::NestingTooDeep}), false;
        if (!r.enterContainer())
            return *error = malformed(r), false;
        while (r.hasNext()) {
            if (!skipAsValue(r, bodySize, remainingDepth - 1, chunk, error))
                return false;
        }
        if (r.lastError() != QCborError::NoError || !r.leaveContainer())
            return *error = malformed(r), false;
        return true;
    case QCborStreamReader::Tag:
        if (remainingDepth == 0)
            return *error = malformed(QCborError{QCborError::NestingTooDeep}), false;
        if (!r.next())
            return *error = malformed(r), false;
        return skipAsValue(r, bodySize, remainingDepth - 1, chunk, error);
    case QCborStreamReader::String:
    case QCborStreamReader::ByteArray: {
        const bool text = r.isString();
        while (true) {
            const qsizetype size = r.currentStringChunkSize();
            if (size < 0 && r.lastError() != QCborError::NoError)
                return *error = malformed(r), false;
            if (size < 0 || size >= kValueChunkLimit)
                return *error = malformed(QCborError{QCborError::DataTooLarge}), false;
            if (size > bodySize) // room is made only for bytes that are there
                return *error = malformed(QCborError{QCborError::EndOfFile}), false;
            chunk.resize(size);
            const auto read = r.readStringChunk(chunk.data(), size);
            if (read.status == QCborStreamReader::EndOfString)
                return true;
            if (read.status != QCborStreamReader::Ok)
                return *error = malformed(r), false;
            if (text && !QUtf8StringView(chunk.constData(), read.data).isValidUtf8())
                return *error = malformed(QCborError{QCborError::InvalidUtf8String}), false;
        }
    }
    case QCborStreamReader::Invalid:
        return *error = malformed(r), false;
    default:
        return r.next() || (*error = malformed(r), false);
    }
}

// What decodeSingleItem says of the body, if anything.
bool isOneValue(const QByteArray &body, QString *error)
{
    QCborStreamReader r(body);
    QByteArray chunk;
    if (!skipAsValue(r, body.size(), kValueNestingLimit, chunk, error))
        return false;
    if (r.currentOffset() != body.size()) {
        *error = QStringLiteral("quadro com bytes além de um item CBOR");
        return false;
    }
    return true;
}

// One level of the answer as the judging functions look at it: a map holds only the wanted
// keys, each with its first value; texts and numbers whole, a container as an empty one of its
// kind (it is judged on its own), a tag as a null; with where each value starts. Anything but
// a map stands as a null. The body has been walked already.
struct Outline
{
    QCborValue value;
    QHash<QString, qsizetype> at;
};

QCborValue standIn(QCborStreamReader &r, bool whole)
{
    QCborValue value;
    if (whole || !(r.isArray() || r.isMap() || r.isTag()))
        return QCborValue::fromCbor(r);
    if (r.isArray())
        value = QCborArray();
    else if (r.isMap())
        value = QCborMap();
    else
        value = QCborValue(QCborValue::Null);
    skipItem(r);
    return value;
}

Outline outline(const QByteArray &body, std::optional<qsizetype> offset, std::initializer_list<QStringView> keys,
                QStringView wholeKey = {})
{
    Outline out{QCborValue(QCborValue::Null), {}};
    if (!offset)
        return out;
    QCborStreamReader r(body.constData() + *offset, body.size() - *offset);
    if (!r.isMap())
        return out;
    QCborMap map;
    readTextKeyedMap(r, [&](const QString &key) {
        if (map.contains(key) || std::find(keys.begin(), keys.end(), key) == keys.end())
            return skipItem(r);
        out.at.insert(key, *offset + r.currentOffset());
        map.insert(key, standIn(r, key == wholeKey));
        return r.lastError() == QCborError::NoError;
    });
    out.value = map;
    return out;
}

std::optional<qsizetype> offsetOf(const Outline &o, const QString &key)
{
    const auto it = o.at.constFind(key);
    return it == o.at.constEnd() ? std::nullopt : std::optional<qsizetype>(it.value());
}

Expected<PacketResponse> decodeAsOneValue(const QByteArray &body)
{
    using R = Expected<PacketResponse>;
    QString error;
    if (!isOneValue(body, &error))
        return R::failure(error);
    const QString id = QStringLiteral("id"), fault = QStringLiteral("fault"), result = QStringLiteral("result");
    const Outline top = outline(body, 0, {id, fault, result});
    auto response = RpcResponse::fromCbor(top.value);
    if (!response)
        return R::failure(response.error());
    PacketResponse out;
    out.id = response->id;
    if (response->isFault) {
        out.isFault = true;
        out.fault = response->fault;
        return out;
    }
    const QString data = QStringLiteral("data"), fields = QStringLiteral("fields"), rows = QStringLiteral("rows");
    const Outline server = outline(body, offsetOf(top, result), {QStringLiteral("error"), data});
    auto judged = ServerResult::fromCbor(server.value);
    if (!judged) {
        out.packetError = judged.error();
        return out;
    }
    if (judged->failed) {
        out.failed = true;
        out.error = judged->error;
        return out;
    }
    const Outline packetOutline = outline(body, offsetOf(server, data), {fields, rows}, fields);
    auto judgedPacket = DataPacket::fromCbor(packetOutline.value); // with the rows as an empty list
    if (!judgedPacket) {
        out.packetError = judgedPacket.error();
        return out;
    }
    out.packet = std::move(judgedPacket).value();
    const qsizetype rowsAt = *offsetOf(packetOutline, rows);
    QCborStreamReader r(body.constData() + rowsAt, body.size() - rowsAt);
    r.enterContainer();
    while (r.hasNext() && r.lastError() == QCborError::NoError) {
        auto row = rowFromCbor(out.packet.fields, QCborValue::fromCbor(r));
        if (!row) {
            out.packet = {};
            out.packetError = row.error();
            return out;
        }
        out.packet.rows.append(std::move(row).value());
    }
    return out;
}

} // namespace

Expected<PacketResponse> decodePacketResponse(const QByteArray &body)
{
    return decodePacketResponse(body, nullptr);
}

Expected<PacketResponse> decodePacketResponse(const QByteArray &body, RowSink *sink)
{
    if (auto fast = decodePacketResponseFast(body, sink))
        return std::move(*fast);
    if (sink)
        sink->discard();
    return decodePacketResponseGeneral(body);
}

Expected<PacketResponse> decodePacketResponseGeneral(const QByteArray &body)
{
    {
        QCborStreamReader r(body);
        PacketResponse out;
        if (readPacketResponse(r, body.size(), &out))
            return out;
    }
    return decodeAsOneValue(body);
}

} // namespace core
