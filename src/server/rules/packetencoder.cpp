#include "server/rules/packetencoder.h"

#include <QCborValue>
#include <QUtf8StringView>

namespace server {

PacketEncoder::PacketEncoder(const core::FieldList &fields)
{
    m_writer.startMap(1);
    m_writer.append(QLatin1StringView("data"));
    m_writer.startMap(2);
    m_writer.append(QLatin1StringView("fields"));
    core::fieldsToCbor(fields).toCbor(m_writer);
    m_writer.append(QLatin1StringView("rows"));
    m_writer.startArray();
}

void PacketEncoder::utf8Text(QByteArrayView value)
{
    if (QUtf8StringView(value.data(), value.size()).isValidUtf8())
        m_writer.appendTextString(value.data(), value.size());
    else
        m_writer.append(QString::fromUtf8(value));
}

void PacketEncoder::day(const QDate &value)
{
    if (!value.isValid()) {
        m_writer.appendNull();
        return;
    }
    auto it = m_dayTexts.find(value.toJulianDay());
    if (it == m_dayTexts.end())
        it = m_dayTexts.insert(value.toJulianDay(), value.toString(u"yyyy-MM-dd") + QStringLiteral("T00:00:00Z"));
    m_writer.append(QCborKnownTags::DateTimeString);
    m_writer.append(it.value());
}

QByteArray PacketEncoder::finish()
{
    m_writer.endArray();
    m_writer.endMap();
    m_writer.endMap();
    return m_bytes;
}

QByteArray encodedResponseBody(quint64 id, const QByteArray &encodedResult)
{
    QByteArray body;
    body.reserve(encodedResult.size() + 24);
    body.append(char(0xa2));                 // map of two
    body.append("\x62id", 3);                // "id"
    body.append(QCborValue(qint64(id)).toCbor());
    body.append("\x66result", 7);            // "result"
    body.append(encodedResult);
    return body;
}

} // namespace server
