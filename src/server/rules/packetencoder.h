#pragma once

#include "core/fielddef.h"

#include <QByteArray>
#include <QCborStreamWriter>
#include <QDate>
#include <QHash>

namespace server {

// Writes a large answer straight into its wire bytes while the rows are read, instead of
// building a value tree first: the encoded server result {"data": {"fields", "rows"}}. The rows
// are an indefinite-length array, so their number need not be known in advance.
class PacketEncoder
{
public:
    explicit PacketEncoder(const core::FieldList &fields);

    void beginRow(int columns) { m_writer.startArray(quint64(columns)); }
    void endRow() { m_writer.endArray(); }
    void text(const QString &value) { m_writer.append(value); }
    // Text given as UTF-8 (bytes that are not UTF-8 are repaired, not sent).
    void utf8Text(QByteArrayView value);
    void number(double value) { m_writer.append(value); }
    void null() { m_writer.appendNull(); }
    // A day as the wire's date-time at midnight ("2026-12-18T00:00:00Z").
    void day(const QDate &value);

    // The encoded server result; the encoder is spent afterwards.
    QByteArray finish();

private:
    QByteArray m_bytes;
    QCborStreamWriter m_writer{&m_bytes};
    QHash<qint64, QString> m_dayTexts;
};

// The complete body of a response whose result is already encoded.
QByteArray encodedResponseBody(quint64 id, const QByteArray &encodedResult);

} // namespace server
