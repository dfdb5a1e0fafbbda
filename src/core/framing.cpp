/*
 * Turns CBOR items into length-prefixed frames and back, and checks a message's shape without
 * decoding it into values. Received bytes go through append() into a buffer; nextBody() cuts the
 * next whole body out of it, and next() also decodes that body. Both move the same read offset, so
 * a frame taken by one is gone for the other. The first error stays in m_error, after which
 * append() ignores input and both calls return Error. checkItemShape() keeps no state and works on
 * a body already cut out.
 */
#include "core/framing.h"

#include <QCborStreamReader>
#include <QtEndian>

namespace core {

QByteArray encodeFrame(const QCborValue &item)
{
    const QByteArray body = item.toCbor();
    // The prefix counts the body alone: a body of 300 bytes gets 00 00 01 2c and makes a frame of
    // 304 bytes.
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
    // fromCbor() leaves the reader just after the item, so a smaller offset means that bytes
    // follow it. *item is written only once this has passed.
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
    if (!m_next.isEmpty()) { // a whole frame waits to be taken: these bytes come after it
        m_next.append(bytes);
        return;
    }
    if (m_offset > 0 && m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }
    if (m_reserveAnnounced && m_buffer.size() - m_offset >= 4) {
        const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + m_offset);
        const qsizetype end = m_offset + 4 + qsizetype(length);
        // With a frame ending at 104, 60 bytes held and 50 arriving, 44 complete the frame and 6
        // go to m_next.
        if (length <= m_maxFrame && m_buffer.size() < end && m_buffer.size() + bytes.size() > end) {
            // The end of this frame and the start of the next.
            const qsizetype take = end - m_buffer.size();
            m_buffer.append(bytes.constData(), take);
            m_next = bytes.mid(take);
            return;
        }
    }
    m_buffer.append(bytes);
    reserveAnnouncedFrame();
}

// A large answer arrives in many pieces: make room for all of it once.
void FrameReader::reserveAnnouncedFrame()
{
    if (!m_reserveAnnounced || m_buffer.size() - m_offset < 4)
        return;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + m_offset);
    const qsizetype whole = m_offset + 4 + qsizetype(length);
    // Only a length within the limit may reserve room; a larger one is left for nextBody() to
    // report.
    if (length <= m_maxFrame && whole > m_buffer.capacity())
        m_buffer.reserve(whole);
}

FrameReader::Status FrameReader::next(QCborValue *item)
{
    QByteArray body;
    const Status status = nextBody(&body);
    if (status != Status::Item)
        return status;
    QString error;
    if (!decodeSingleItem(body, item, &error)) {
        // Keeping the error makes a body that fails to decode as final as a bad length.
        m_error = error;
        return Status::Error;
    }
    return Status::Item;
}

FrameReader::Status FrameReader::nextBody(QByteArray *body)
{
    if (!m_error.isEmpty())
        return Status::Error;
    // m_next moves up only when m_buffer is used up, which keeps the arrival order. It may already
    // begin with a length, so room is reserved again.
    if (m_offset == m_buffer.size() && !m_next.isEmpty()) {
        m_buffer = std::move(m_next);
        m_next = QByteArray();
        m_offset = 0;
        reserveAnnouncedFrame();
    }
    if (m_buffer.size() - m_offset < 4)
        return Status::NeedMore;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + m_offset);
    // Checked before waiting for the body, so the four length bytes are enough to refuse a frame.
    if (length > m_maxFrame) {
        m_error = m_maxFrame % (1024 * 1024) == 0
            ? QStringLiteral("quadro de %1 bytes excede o limite de %2 MiB").arg(length).arg(m_maxFrame / (1024 * 1024))
            : QStringLiteral("quadro de %1 bytes excede o limite de %2 bytes").arg(length).arg(m_maxFrame);
        m_buffer = QByteArray();
        m_next = QByteArray();
        m_offset = 0;
        return Status::Error;
    }
    if (m_buffer.size() - m_offset - 4 < qsizetype(length))
        return Status::NeedMore;
    if (m_offset == 0 && m_buffer.size() == 4 + qsizetype(length)) {
        // The usual case of one whole answer in the buffer: hand it over without a copy.
        *body = std::move(m_buffer);
        body->remove(0, 4);
        m_buffer = QByteArray();
        return Status::Item;
    }
    *body = m_buffer.mid(m_offset + 4, length);
    m_offset += 4 + qsizetype(length);
    if (m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
        if (!m_reserveAnnounced && m_buffer.capacity() > (1 << 16))
            m_buffer = QByteArray(); // a large request's room is not kept for the next small one
    } else if (m_offset > (1 << 20)) {
        // Taken bytes stay in front until they pass 1 MiB, so small frames do not each cause a
        // removal; the offset must go back to 0 with them.
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    return Status::Item;
}

} // namespace core

namespace core {

namespace {

// Walks one item; false with *error set when it breaks a limit or is malformed.
bool walkItem(QCborStreamReader &reader, const ItemShapeLimits &limits, int depth, qsizetype *items, QString *error)
{
    // Containers, tags, map keys and map values each count: [1, [2]] is 4 items and {1: 2} is 3.
    if (++*items > limits.maxItems) {
        *error = QStringLiteral("mensagem com mais de %1 itens").arg(limits.maxItems);
        return false;
    }
    const bool nests = reader.isTag() || reader.isArray() || reader.isMap();
    // The outermost item has depth 0, so with maxDepth 16 sixteen nested arrays pass and a
    // seventeenth is refused. A tag takes up a level too, so this also bounds the recursion.
    if (nests && depth >= limits.maxDepth) {
        *error = QStringLiteral("mensagem com mais de %1 níveis de aninhamento").arg(limits.maxDepth);
        return false;
    }
    if (reader.isTag())
        return reader.next() && walkItem(reader, limits, depth + 1, items, error);
    if (reader.isArray() || reader.isMap()) {
        if (!reader.enterContainer())
            return false;
        while (reader.hasNext()) {
            if (!walkItem(reader, limits, depth + 1, items, error))
                return false;
        }
        return reader.lastError() == QCborError::NoError && reader.leaveContainer();
    }
    // Strings and everything else are skipped without being copied out.
    return reader.next();
}

} // namespace

bool checkItemShape(const QByteArray &bytes, const ItemShapeLimits &limits, QString *error, qsizetype *itemCount)
{
    QCborStreamReader reader(bytes);
    qsizetype items = 0;
    error->clear();
    const bool ok = walkItem(reader, limits, 0, &items, error);
    if (itemCount)
        *itemCount = items;
    // walkItem() writes a message only for a broken limit; malformed input returns false with
    // *error still empty, so *error is cleared beforehand and tested first.
    if (!error->isEmpty())
        return false;
    if (!ok || reader.lastError() != QCborError::NoError) {
        *error = QStringLiteral("CBOR malformado: %1").arg(reader.lastError().toString());
        return false;
    }
    if (reader.currentOffset() != bytes.size()) {
        *error = QStringLiteral("quadro com bytes além de um item CBOR");
        return false;
    }
    return true;
}

} // namespace core
