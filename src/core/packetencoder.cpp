#include "core/packetencoder.h"

#include <QCborValue>
#include <QUtf8StringView>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace core {

PacketEncoder::PacketEncoder(const FieldList &fields)
{
    m_bytes.resize(1 << 16);
    head(5, 1); // {"data": {"fields": [...], "rows": [_ ...]}}
    utf8Text("data");
    Q_ASSERT(m_size == kPacketStart);
    head(5, 2);
    utf8Text("fields");
    const QByteArray encodedFields = fieldsToCbor(fields).toCbor();
    put(encodedFields.constData(), encodedFields.size());
    utf8Text("rows");
    put(char(0x9f));
    m_rowsStart = m_size;
}

void PacketEncoder::grow(qsizetype n)
{
    m_bytes.resize(std::max(m_bytes.size() * 2, m_size + n));
}

void PacketEncoder::head(int major, quint64 value)
{
    const char type = char(major << 5);
    if (value < 24) {
        put(char(type | char(value)));
    } else if (value <= 0xff) {
        char *b = reserve(2);
        b[0] = char(type | 24);
        b[1] = char(value);
    } else if (value <= 0xffff) {
        char *b = reserve(3);
        b[0] = char(type | 25);
        qToBigEndian<quint16>(quint16(value), b + 1);
    } else if (value <= 0xffffffffu) {
        char *b = reserve(5);
        b[0] = char(type | 26);
        qToBigEndian<quint32>(quint32(value), b + 1);
    } else {
        char *b = reserve(9);
        b[0] = char(type | 27);
        qToBigEndian<quint64>(value, b + 1);
    }
}

namespace {

// Codes and numbers are plain ASCII: eight bytes at a time settle them without the full check.
bool isAscii(QByteArrayView text)
{
    const char *p = text.data();
    const qsizetype n = text.size();
    quint64 bits = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, sizeof word);
        bits |= word;
    }
    for (; i < n; ++i)
        bits |= uchar(p[i]);
    return (bits & 0x8080808080808080ull) == 0;
}

} // namespace

void PacketEncoder::utf8Text(QByteArrayView value)
{
    if (!isAscii(value) && !QUtf8StringView(value.data(), value.size()).isValidUtf8()) {
        utf8Text(QString::fromUtf8(value).toUtf8());
        return;
    }
    head(3, quint64(value.size()));
    put(value.data(), value.size());
}

void PacketEncoder::number(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    char *b = reserve(9);
    b[0] = char(0xfb);
    qToBigEndian<quint64>(bits, b + 1);
}

void PacketEncoder::day(const QDate &value)
{
    if (!value.isValid()) {
        null();
        return;
    }
    const qint64 day = value.toJulianDay();
    if (day != m_lastDay) {
        auto it = m_dayTexts.find(day);
        if (it == m_dayTexts.end())
            it = m_dayTexts.insert(day, (value.toString(u"yyyy-MM-dd") + QStringLiteral("T00:00:00Z")).toUtf8());
        m_lastDay = day;
        m_lastDayText = it.value();
    }
    put(char(0xc0)); // tag 0: date-time text
    checkedText(m_lastDayText);
}

QByteArray PacketEncoder::takePart()
{
    put(char(0xff)); // end of the rows
    QByteArray part(m_bytes.constData() + kPacketStart, m_size - kPacketStart);
    // The fields stay where they are; the buffer keeps its room for the next part.
    m_size = m_rowsStart;
    m_rows = 0;
    return part;
}

QByteArray PacketEncoder::finish()
{
    put(char(0xff)); // end of the rows
    m_bytes.resize(m_size);
    return std::move(m_bytes);
}

namespace {

// A map of two, {"id": id, key: …}, up to where the value of `key` starts.
QByteArray encodedPrefix(quint64 id, QLatin1StringView key)
{
    QByteArray body;
    body.append(char(0xa2));  // map of two
    body.append("\x62id", 3); // "id"
    body.append(QCborValue(qint64(id)).toCbor());
    body.append(char(0x60 + key.size())); // a short text
    body.append(key.data(), key.size());
    return body;
}

} // namespace

QByteArray encodedPartPrefix(quint64 id) { return encodedPrefix(id, QLatin1StringView("part")); }

QByteArray encodedResponsePrefix(quint64 id) { return encodedPrefix(id, QLatin1StringView("result")); }

} // namespace core
