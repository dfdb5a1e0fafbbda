#pragma once

#include "core/fielddef.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QHash>

#include <cstring>
#include <limits>

namespace core {

// Writes a large answer straight into its wire bytes while the rows are read, instead of
// building a value tree first: the encoded server result {"data": {"fields", "rows"}}. The rows
// are an indefinite-length array, so their number need not be known in advance. The few CBOR
// forms a row uses are written by hand: a stream writer's device call per value cost more than
// the query.
class PacketEncoder
{
public:
    explicit PacketEncoder(const FieldList &fields);

    void beginRow(int columns)
    {
        head(4, quint64(columns));
        ++m_rows;
    }
    void endRow() {}
    void text(const QString &value) { utf8Text(value.toUtf8()); }
    // Text given as UTF-8 (bytes that are not UTF-8 are repaired, not sent).
    void utf8Text(QByteArrayView value);
    // Text already known to be UTF-8 (made from a QString, or checked once when it was read):
    // the names a list repeats on every row are not checked again row after row.
    void checkedText(QByteArrayView utf8)
    {
        head(3, quint64(utf8.size()));
        put(utf8.data(), utf8.size());
    }
    void number(double value);
    void null() { put(char(0xf6)); }
    // A day as the wire's date-time at midnight ("2026-12-18T00:00:00Z").
    void day(const QDate &value);

    // Rows and bytes written since the start or the last takePart().
    int rowCount() const { return m_rows; }
    qsizetype size() const { return m_size; }

    // For a list answer in parts: the rows so far as one data packet {"fields", "rows"} (what a
    // part frame carries); the encoder goes on with the same fields and no rows.
    QByteArray takePart();

    // The encoded server result; the encoder is spent afterwards.
    QByteArray finish();

private:
    void head(int major, quint64 value);
    // Room for n more bytes. The buffer grows by doubling and its bytes are written in place:
    // QByteArray::append per value cost a third of the whole list.
    char *reserve(qsizetype n)
    {
        if (m_size + n > m_bytes.size())
            grow(n);
        char *at = m_bytes.data() + m_size;
        m_size += n;
        return at;
    }
    void put(char c) { *reserve(1) = c; }
    void put(const char *data, qsizetype n)
    {
        if (n > 0)
            std::memcpy(reserve(n), data, size_t(n));
    }
    void grow(qsizetype n);

    // Where the packet starts (after {"data": ) and where its rows start.
    static constexpr qsizetype kPacketStart = 6;
    qsizetype m_rowsStart = 0;
    int m_rows = 0;
    QByteArray m_bytes;
    qsizetype m_size = 0;
    QHash<qint64, QByteArray> m_dayTexts;
    qint64 m_lastDay = std::numeric_limits<qint64>::min(); // a list's days come in runs
    QByteArray m_lastDayText;
};

// The start of the body of a response whose result is already encoded: the result's bytes
// follow it.
QByteArray encodedResponsePrefix(quint64 id);
// The same for a part of a list answer in parts: {"id": id, "part": packet}, the packet following.
QByteArray encodedPartPrefix(quint64 id);

} // namespace core
