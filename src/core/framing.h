#pragma once

#include <QByteArray>
#include <QCborValue>
#include <QString>

namespace core {

// Each message is a 4-byte big-endian length followed by that many bytes of one CBOR item.
constexpr quint32 kMaxFrameSize = 64u * 1024u * 1024u;

QByteArray encodeFrame(const QCborValue &item);

// Incremental reader: feed it whatever the socket delivered and take whole items out.
// Once it reports an error it stays in error; the connection must be closed.
class FrameReader
{
public:
    enum class Status { NeedMore, Item, Error };

    // maxFrame: larger frames are an error as soon as their length is read. reserveAnnounced:
    // make room for a whole frame once its length is known (for answers from a trusted
    // server); otherwise the buffer only grows with the bytes that really came.
    explicit FrameReader(quint32 maxFrame = kMaxFrameSize, bool reserveAnnounced = true)
        : m_maxFrame(maxFrame), m_reserveAnnounced(reserveAnnounced)
    {
    }

    void append(const QByteArray &bytes);
    // Item: *item holds the next message. Error: error() says why.
    Status next(QCborValue *item);
    // Item: *body holds the next message's bytes, not yet decoded (for decoders of their own).
    Status nextBody(QByteArray *body);
    const QString &error() const { return m_error; }
    qsizetype buffered() const { return m_buffer.size() - m_offset + m_next.size(); }
    // Bytes held for the reader, room made ahead included.
    qsizetype held() const { return m_buffer.capacity() + m_next.capacity(); }

private:
    void reserveAnnouncedFrame();

    quint32 m_maxFrame;
    bool m_reserveAnnounced;
    QByteArray m_buffer;
    // With reserveAnnounced: bytes after a frame that is whole in m_buffer. They wait apart, so
    // the frame's buffer never grows past its length (growing would double it) and is handed
    // over without a copy.
    QByteArray m_next;
    qsizetype m_offset = 0;
    QString m_error;
};

// Decodes exactly one well-formed CBOR item that fills the whole of bytes.
bool decodeSingleItem(const QByteArray &bytes, QCborValue *item, QString *error);

// What a message from an untrusted peer may be before it is decoded into values: at most
// maxDepth levels of arrays and maps and maxItems items in all. Checked by walking the bytes,
// so a hostile message is refused before it costs more memory than its own size.
struct ItemShapeLimits
{
    int maxDepth = 16;
    qsizetype maxItems = 20000;
};
// *items (when given) receives the number of items walked.
bool checkItemShape(const QByteArray &bytes, const ItemShapeLimits &limits, QString *error, qsizetype *items = nullptr);

} // namespace core
