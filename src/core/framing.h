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

    void append(const QByteArray &bytes);
    // Item: *item holds the next message. Error: error() says why.
    Status next(QCborValue *item);
    // Item: *body holds the next message's bytes, not yet decoded (for decoders of their own).
    Status nextBody(QByteArray *body);
    const QString &error() const { return m_error; }
    qsizetype buffered() const { return m_buffer.size() - m_offset; }

private:
    QByteArray m_buffer;
    qsizetype m_offset = 0;
    QString m_error;
};

// Decodes exactly one well-formed CBOR item that fills the whole of bytes.
bool decodeSingleItem(const QByteArray &bytes, QCborValue *item, QString *error);

} // namespace core
