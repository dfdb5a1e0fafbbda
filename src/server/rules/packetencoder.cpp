/*
 * Builds a result directly as CBOR bytes in one growing buffer. The constructor writes everything
 * up to the opening of the row array, the value methods append cells in call order, and finish()
 * closes the array and hands the buffer over. encodedResponseBody() then wraps such a result with
 * its request id.
 */
#include "server/rules/packetencoder.h"

#include <QCborValue>
#include <QUtf8StringView>
#include <QtEndian>

#include <cstring>

namespace server {

PacketEncoder::PacketEncoder(const core::FieldList &fields)
{
    m_bytes.reserve(1 << 16);
    head(5, 1); // {"data": {"fields": [...], "rows": [_ ...]}}
    utf8Text("data");
    head(5, 2);
    utf8Text("fields");
    m_bytes.append(core::fieldsToCbor(fields).toCbor());
    utf8Text("rows");
    // Opens an array of unknown length; the 0xff in finish() closes it. The maps around it state
    // their sizes and need no end mark.
    m_bytes.append(char(0x9f));
}

// Uses the shortest form that fits: a text of 300 bytes gets 0x79 0x01 0x2c.
void PacketEncoder::head(int major, quint64 value)
{
    const char type = char(major << 5);
    if (value < 24) {
        m_bytes.append(char(type | char(value)));
    } else if (value <= 0xff) {
        m_bytes.append(char(type | 24));
        m_bytes.append(char(value));
    } else if (value <= 0xffff) {
        char b[3] = {char(type | 25)};
        qToBigEndian<quint16>(quint16(value), b + 1);
        m_bytes.append(b, 3);
    } else if (value <= 0xffffffffu) {
        char b[5] = {char(type | 26)};
        qToBigEndian<quint32>(quint32(value), b + 1);
        m_bytes.append(b, 5);
    } else {
        char b[9] = {char(type | 27)};
        qToBigEndian<quint64>(value, b + 1);
        m_bytes.append(b, 9);
    }
}

void PacketEncoder::utf8Text(QByteArrayView value)
{
    if (!QUtf8StringView(value.data(), value.size()).isValidUtf8()) {
        // Decoding replaces bad sequences with U+FFFD, so the second call passes the check and the
        // recursion stops there.
        utf8Text(QString::fromUtf8(value).toUtf8());
        return;
    }
    head(3, quint64(value.size()));
    m_bytes.append(value.data(), value.size());
}

void PacketEncoder::number(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    char b[9] = {char(0xfb)};
    qToBigEndian<quint64>(bits, b + 1);
    m_bytes.append(b, 9);
}

void PacketEncoder::day(const QDate &value)
{
    if (!value.isValid()) {
        null();
        return;
    }
    // Rows often share days, so each day's text is formatted once and kept by Julian day number.
    auto it = m_dayTexts.find(value.toJulianDay());
    if (it == m_dayTexts.end())
        it = m_dayTexts.insert(value.toJulianDay(),
                               (value.toString(u"yyyy-MM-dd") + QStringLiteral("T00:00:00Z")).toUtf8());
    m_bytes.append(char(0xc0)); // tag 0: date-time text
    utf8Text(it.value());
}

QByteArray PacketEncoder::finish()
{
    m_bytes.append(char(0xff)); // end of the rows
    return std::move(m_bytes);
}

QByteArray encodedResponseBody(quint64 id, const QByteArray &encodedResult)
{
    QByteArray body;
    // The wrapper needs at most 20 bytes: 1 + 3 + 9 + 7.
    body.reserve(encodedResult.size() + 24);
    body.append(char(0xa2));                 // map of two
    body.append("\x62id", 3);                // "id"
    body.append(QCborValue(qint64(id)).toCbor());
    body.append("\x66result", 7);            // "result"
    // Copied in unparsed, so it must be exactly one complete CBOR value.
    body.append(encodedResult);
    return body;
}

} // namespace server
