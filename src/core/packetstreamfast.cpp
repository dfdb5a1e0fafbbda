#include "core/packetstream.h"
#include "core/packetstream_p.h"
#include "core/wallclock.h"

#include <QCborStreamReader>
#include <QCborValue>
#include <QFloat16>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// A list of a hundred thousand rows is mostly texts, numbers and dates in a handful of forms;
// reading those with a pointer and a length is several times cheaper than a stream reader's
// call per value. Anything else is declined, not refused: the general decodings then give the
// answer or the exact message.
namespace core {

namespace {

constexpr quint64 kMaxInt64 = quint64(std::numeric_limits<qint64>::max());

// Heads and scalars from a byte range. Every read checks what is left, so a cut or a lying
// length ends the reading (false) instead of reading past the end.
class ByteCursor
{
public:
    explicit ByteCursor(QByteArrayView bytes)
        : m_p(reinterpret_cast<const uchar *>(bytes.data())), m_end(m_p + bytes.size())
    {
    }

    bool atEnd() const { return m_p == m_end; }
    const uchar *position() const { return m_p; }
    quint64 left() const { return quint64(m_end - m_p); }

    bool next(uchar *b)
    {
        if (m_p == m_end)
            return false;
        *b = *m_p++;
        return true;
    }
    bool skipByte(uchar b)
    {
        if (m_p == m_end || *m_p != b)
            return false;
        ++m_p;
        return true;
    }

    // The argument after an initial byte's low five bits; only definite forms.
    bool argument(uchar info, quint64 *arg)
    {
        if (info < 24) {
            *arg = info;
            return true;
        }
        switch (info) {
        case 24: return take<quint8>(arg);
        case 25: return take<quint16>(arg);
        case 26: return take<quint32>(arg);
        case 27: return take<quint64>(arg);
        }
        return false; // reserved, or indefinite
    }

    bool head(int major, quint64 *arg)
    {
        uchar b;
        return next(&b) && (b >> 5) == major && argument(b & 0x1f, arg);
    }

    // The bytes of a definite text whose initial byte (low bits given) has been read.
    bool textBytes(uchar info, QByteArrayView *out)
    {
        quint64 size;
        if (!argument(info, &size) || size > left())
            return false;
        *out = QByteArrayView(reinterpret_cast<const char *>(m_p), qsizetype(size));
        m_p += size;
        return true;
    }
    bool text(QByteArrayView *out)
    {
        uchar b;
        return next(&b) && (b >> 5) == 3 && textBytes(b & 0x1f, out);
    }

    // Past one whole item of any well-formed shape, nested a few levels at most.
    bool skip(int depth = 0)
    {
        uchar b;
        if (depth > kMaxDepth || !next(&b))
            return false;
        const int major = b >> 5;
        const uchar info = b & 0x1f;
        if (info == 31)
            return skipIndefinite(major, depth);
        quint64 arg;
        if (!argument(info, &arg))
            return false;
        switch (major) {
        case 2:
        case 3:
            if (arg > left())
                return false;
            m_p += arg;
            return true;
        case 4:
        case 5:
            if (major == 5 && arg > std::numeric_limits<quint64>::max() / 2)
                return false;
            for (quint64 i = 0, n = major == 5 ? 2 * arg : arg; i < n; ++i) {
                if (!skip(depth + 1)) // every item takes a byte at least: a big count runs out of bytes
                    return false;
            }
            return true;
        case 6:
            return skip(depth + 1);
        case 7:
            return info != 24 || arg >= 32; // two-byte simple values start at 32
        }
        return true; // integers
    }

private:
    static constexpr int kMaxDepth = 16;

    template <typename T>
    bool take(quint64 *arg)
    {
        if (left() < sizeof(T))
            return false;
        *arg = qFromBigEndian<T>(m_p);
        m_p += sizeof(T);
        return true;
    }

    bool skipIndefinite(int major, int depth)
    {
        if (major < 2 || major > 5)
            return false;
        while (!skipByte(0xff)) {
            if (major == 2 || major == 3) {
                quint64 size;
                if (!head(major, &size) || size > left())
                    return false;
                m_p += size;
            } else if (!skip(depth + 1) || (major == 5 && !skip(depth + 1))) {
                return false;
            }
        }
        return true;
    }

    const uchar *m_p;
    const uchar *m_end;
};

// A column's last date-time text (in the body being read) and its reading.
struct LastReading
{
    QByteArrayView utf8;
    WallClock reading;
    bool valid = false;
};

class FastPacketDecoder
{
public:
    explicit FastPacketDecoder(QByteArrayView bytes, RowSink *sink = nullptr) : c(bytes), m_sink(sink) {}

    // {"id": n, "result": {"data": packet} or {"error": text}}, or a part of a list answer
    // {"id": n, "part": packet}; keys in either order.
    bool response(PacketResponse *out)
    {
        quint64 entries;
        if (!c.head(5, &entries) || entries != 2)
            return false;
        bool haveId = false;
        bool haveResult = false;
        for (int i = 0; i < 2; ++i) {
            QByteArrayView key;
            if (!c.text(&key))
                return false;
            if (key == QByteArrayView("id") && !haveId) {
                if (!c.head(0, &out->id) || out->id > kMaxInt64)
                    return false;
                haveId = true;
            } else if (key == QByteArrayView("result") && !haveResult) {
                if (!serverResult(out))
                    return false;
                haveResult = true;
            } else if (key == QByteArrayView("part") && !haveResult) {
                if (!packet(&out->packet, &out->rowsInSink))
                    return false;
                out->isPart = true;
                haveResult = true;
            } else {
                return false;
            }
        }
        return c.atEnd();
    }

    bool packetOnly(DataPacket *out) { return packet(out, nullptr) && c.atEnd(); }

private:
    bool serverResult(PacketResponse *out)
    {
        quint64 entries;
        QByteArrayView key;
        if (!c.head(5, &entries) || entries != 1 || !c.text(&key))
            return false;
        if (key == QByteArrayView("data"))
            return packet(&out->packet, &out->rowsInSink);
        QByteArrayView text;
        if (key != QByteArrayView("error") || !c.text(&text)
            || !QUtf8StringView(text.data(), text.size()).isValidUtf8())
            return false;
        out->failed = true;
        out->error = QString::fromUtf8(text);
        return true;
    }

    bool packet(DataPacket *out, bool *rowsInSink)
    {
        quint64 entries;
        QByteArrayView key;
        if (!c.head(5, &entries) || entries != 2)
            return false;
        if (!c.text(&key) || key != QByteArrayView("fields") || !fields(&out->fields))
            return false;
        if (!c.text(&key) || key != QByteArrayView("rows"))
            return false;
        if (rowsInSink && m_sink && m_sink->beginRows(out->fields)) {
            *rowsInSink = true;
            return rowsIntoSink(out->fields);
        }
        return rows(out->fields, &out->rows);
    }

    // The same rows as rows() reads, value by value into the sink.
    bool rowsIntoSink(const FieldList &fields)
    {
        const bool indefinite = c.skipByte(0x9f);
        quint64 count = 0;
        if (!indefinite && !c.head(4, &count))
            return false;
        const qsizetype n = fields.size();
        m_types.clear();
        for (const FieldDef &f : fields)
            m_types.push_back(f.type);
        m_columns.assign(size_t(n), detail::ColumnCache());
        m_readings.assign(size_t(n), LastReading());
        for (quint64 i = 0; indefinite || i < count; ++i) {
            if (indefinite && c.skipByte(0xff))
                return true;
            quint64 size;
            if (!c.head(4, &size) || size != quint64(n))
                return false;
            for (qsizetype col = 0; col < n; ++col) {
                if (!valueIntoSink(m_types[size_t(col)], m_columns[size_t(col)], m_readings[size_t(col)]))
                    return false;
            }
        }
        return true;
    }

    bool valueIntoSink(FieldType type, detail::ColumnCache &cache, LastReading &last)
    {
        if (type == FieldType::DateTime || type == FieldType::Float || type == FieldType::String) {
            // The list's own columns: the first byte says null, or which form the value takes.
            uchar b;
            if (!c.next(&b))
                return false;
            if (b == 0xf6 || b == 0xf7) {
                m_sink->null();
                return true;
            }
            if (type == FieldType::DateTime) {
                if (b != 0xc0 || !reading(last)) // tag 0: date-time text
                    return false;
                m_sink->dateTime(last.reading);
                return true;
            }
            if (type == FieldType::Float) {
                double d;
                if (!number(b, &d))
                    return false;
                m_sink->number(d);
                return true;
            }
            QByteArrayView bytes;
            if ((b >> 5) != 3 || !c.textBytes(b & 0x1f, &bytes) || !QUtf8StringView(bytes.data(), bytes.size()).isValidUtf8())
                return false;
            m_sink->text(bytes);
            return true;
        }
        QVariant v;
        if (!value(type, cache, &v))
            return false;
        if (v.isValid())
            m_sink->value(v);
        else
            m_sink->null();
        return true;
    }

    // Few and small, with optional keys: read the way the other decodings read them.
    bool fields(FieldList *out)
    {
        const uchar *start = c.position();
        if (!c.skip())
            return false;
        const QByteArray bytes(reinterpret_cast<const char *>(start), c.position() - start);
        QCborStreamReader reader(bytes);
        const QCborValue value = QCborValue::fromCbor(reader);
        if (reader.lastError() != QCborError::NoError || reader.currentOffset() != bytes.size())
            return false;
        auto decoded = fieldsFromCbor(value);
        if (!decoded)
            return false;
        *out = std::move(decoded).value();
        return true;
    }

    bool rows(const FieldList &fields, QList<Row> *out)
    {
        const bool indefinite = c.skipByte(0x9f);
        quint64 count = 0;
        if (!indefinite && !c.head(4, &count))
            return false;
        const qsizetype n = fields.size();
        m_types.clear();
        for (const FieldDef &f : fields)
            m_types.push_back(f.type);
        m_columns.assign(size_t(n), detail::ColumnCache());
        const quint64 smallestRow = quint64(n) + 1; // its head and a byte per value
        if (!indefinite)
            out->reserve(qsizetype(std::min(count, c.left() / smallestRow)));
        for (quint64 i = 0; indefinite || i < count; ++i) {
            if (indefinite && c.skipByte(0xff))
                return true;
            const uchar *rowStart = c.position();
            Row row;
            if (!this->row(n, &row))
                return false;
            out->append(std::move(row));
            if (indefinite && i == 0) // rows of a list are alike: room for as many as the first
                out->reserve(qsizetype(1 + c.left() / quint64(c.position() - rowStart)));
        }
        return true;
    }

    bool row(qsizetype n, Row *out)
    {
        quint64 size;
        if (!c.head(4, &size) || size != quint64(n))
            return false;
        out->reserve(n); // exactly: resizing an empty list would round its capacity up
        out->resize(n);
        QVariant *v = out->data();
        for (qsizetype i = 0; i < n; ++i) {
            if (!value(m_types[size_t(i)], m_columns[size_t(i)], v + i))
                return false;
        }
        return true;
    }

    bool value(FieldType type, detail::ColumnCache &cache, QVariant *out)
    {
        uchar b;
        if (!c.next(&b))
            return false;
        if (b == 0xf6 || b == 0xf7) // null or undefined: *out stays null
            return true;
        switch (type) {
        case FieldType::String: {
            QByteArrayView bytes;
            QString text;
            if ((b >> 5) != 3 || !c.textBytes(b & 0x1f, &bytes) || !cache.text(bytes, &text))
                return false;
            *out = QVariant(std::move(text));
            return true;
        }
        case FieldType::Float: {
            double d;
            if (!number(b, &d))
                return false;
            *out = d;
            return true;
        }
        case FieldType::Integer: {
            double d;
            if (floating(b, &d)) {
                // as the other decodings: a whole number within what a double holds exactly
                if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 9.0e15)
                    return false;
                *out = QVariant::fromValue<qint64>(qint64(d));
                return true;
            }
            quint64 arg;
            if ((b >> 5) > 1 || !c.argument(b & 0x1f, &arg) || arg > kMaxInt64)
                return false;
            *out = QVariant::fromValue<qint64>((b >> 5) == 0 ? qint64(arg) : -1 - qint64(arg));
            return true;
        }
        case FieldType::Boolean:
            if (b != 0xf4 && b != 0xf5)
                return false;
            *out = b == 0xf5;
            return true;
        case FieldType::DateTime:
            return b == 0xc0 && dateTime(cache, out); // tag 0: date-time text
        }
        return false;
    }

    // A float field's value whose initial byte has been read: any floating form, or an integer.
    bool number(uchar b, double *out)
    {
        if (floating(b, out))
            return true;
        quint64 arg;
        if ((b >> 5) > 1 || !c.argument(b & 0x1f, &arg))
            return false;
        *out = (b >> 5) == 0 ? double(arg) : -1.0 - double(arg);
        return true;
    }

    // A double, float or half float whose initial byte has been read.
    bool floating(uchar b, double *out)
    {
        quint64 bits;
        switch (b) {
        case 0xfb: {
            if (!c.argument(27, &bits))
                return false;
            std::memcpy(out, &bits, sizeof(double));
            return true;
        }
        case 0xfa: {
            if (!c.argument(26, &bits))
                return false;
            const quint32 b32 = quint32(bits);
            float f;
            std::memcpy(&f, &b32, sizeof f);
            *out = double(f);
            return true;
        }
        case 0xf9: {
            if (!c.argument(25, &bits))
                return false;
            const quint16 b16 = quint16(bits);
            qfloat16 h;
            std::memcpy(static_cast<void *>(&h), &b16, sizeof h);
            *out = double(float(h));
            return true;
        }
        }
        return false;
    }

    bool dateTime(detail::ColumnCache &cache, QVariant *out)
    {
        QByteArrayView bytes;
        if (!c.text(&bytes))
            return false;
        if (bytes != cache.lastDateUtf8 || !cache.lastDate.isValid()) {
            if (!QUtf8StringView(bytes.data(), bytes.size()).isValidUtf8())
                return false;
            const auto reading = wallClockFromUtcText(bytes);
            cache.lastDate = reading ? wallClockDateTime(*reading) : QDateTime();
            cache.lastDateUtf8 = bytes;
        }
        if (!cache.lastDate.isValid())
            return false;
        *out = cache.lastDate;
        return true;
    }

    // The text of a date-time whose tag has been read, as its reading; a column's dates come
    // in runs of the same day, so an equal text is not read again.
    bool reading(LastReading &last)
    {
        QByteArrayView bytes;
        if (!c.text(&bytes))
            return false;
        if (last.valid && bytes == last.utf8)
            return true;
        if (!QUtf8StringView(bytes.data(), bytes.size()).isValidUtf8())
            return false;
        const auto reading = wallClockFromUtcText(bytes);
        last.valid = reading && reading->date().isValid();
        if (!last.valid)
            return false;
        last.reading = *reading;
        last.utf8 = bytes;
        return true;
    }

    ByteCursor c;
    RowSink *m_sink = nullptr;
    std::vector<LastReading> m_readings;
    std::vector<FieldType> m_types;
    std::vector<detail::ColumnCache> m_columns;
};

} // namespace

std::optional<PacketResponse> decodePacketResponseFast(const QByteArray &body, RowSink *sink)
{
    PacketResponse out;
    if (!FastPacketDecoder(body, sink).response(&out))
        return std::nullopt;
    return out;
}

std::optional<DataPacket> decodeDataPacketFast(const QByteArray &bytes)
{
    DataPacket out;
    if (!FastPacketDecoder(bytes).packetOnly(&out))
        return std::nullopt;
    return out;
}

} // namespace core
