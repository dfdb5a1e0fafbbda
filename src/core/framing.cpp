#include "core/framing.h"

#include <QCborStreamReader>
#include <QtEndian>

namespace core {

QByteArray encodeFrame(const QCborValue &item)
{
    const QByteArray body = item.toCbor();
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()), frame.data());
    frame.append(body);
    return frame;
}

bool decodeSingleItem(const QByteArray &bytes, QCborValue *item, QString *error)
{
    QCborStreamReader reader(bytes);
    QCborValue value = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError) {
        *error = QStringLiteral("CBOR malformado: %1").arg(reader.lastError().toString());
        return false;
    }
    if (reader.currentOffset() != bytes.size()) {
        *error = QStringLiteral("quadro com bytes além de um item CBOR");
        return false;
    }
    *item = std::move(value);
    return true;
}

void FrameReader::append(const QByteArray &bytes)
{
    if (!m_error.isEmpty())
        return;
    if (m_offset > 0 && m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }
    m_buffer.append(bytes);
    if (buffered() >= 4) {
        // A large answer arrives in many pieces: make room for all of it once.
        const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + m_offset);
        const qsizetype whole = m_offset + 4 + qsizetype(length);
        if (length <= kMaxFrameSize && whole > m_buffer.capacity())
            m_buffer.reserve(whole);
    }
}

FrameReader::Status FrameReader::next(QCborValue *item)
{
    QByteArray body;
    const Status status = nextBody(&body);
    if (status != Status::Item)
        return status;
    QString error;
    if (!decodeSingleItem(body, item, &error)) {
        m_error = error;
        return Status::Error;
    }
    return Status::Item;
}

FrameReader::Status FrameReader::nextBody(QByteArray *body)
{
    if (!m_error.isEmpty())
        return Status::Error;
    if (buffered() < 4)
        return Status::NeedMore;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + m_offset);
    if (length > kMaxFrameSize) {
        m_error = QStringLiteral("quadro de %1 bytes excede o limite de 64 MiB").arg(length);
        return Status::Error;
    }
    if (buffered() - 4 < qsizetype(length))
        return Status::NeedMore;
    if (m_offset == 0 && buffered() == 4 + qsizetype(length)) {
        // The usual case of one whole answer in the buffer: hand it over without a copy.
        *body = std::move(m_buffer);
        body->remove(0, 4);
        m_buffer.clear();
        return Status::Item;
    }
    *body = m_buffer.mid(m_offset + 4, length);
    m_offset += 4 + qsizetype(length);
    if (m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    } else if (m_offset > (1 << 20)) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    return Status::Item;
}

} // namespace core
