#pragma once

#include "host/hostexport.h"
#include "host/export/orderedpieces.h"

#include <QByteArray>
#include <QString>

#include <string_view>
#include <vector>

class QIODevice;

// A ZIP container written front to back on a seekable device (an office document's package):
// small parts stored as they are, large ones deflated in pieces that were compressed apart
// (deflatePiece) and are joined here into one stream, with one CRC-32. The central directory
// goes at the end. No ZIP64: a part or the whole above 4 GiB is refused.
namespace spreadsheet {

// Raw deflate of one piece of a part at a fast level, ended on a byte boundary (a sync flush)
// so that pieces compressed apart join into one stream; piece gets the bytes, the CRC-32 and
// the size of raw. Safe on any thread.
GESTAO_HOST_EXPORT void deflatePiece(std::string_view raw, Piece &piece);

class GESTAO_HOST_EXPORT ZipWriter
{
public:
    explicit ZipWriter(QIODevice &out);

    bool addStored(const QByteArray &name, std::string_view data);
    // A deflated part: begin, its pieces in order, end.
    bool beginDeflated(const QByteArray &name);
    bool appendDeflated(const Piece &piece);
    bool endDeflated();
    // The central directory. The package is complete once this returned true.
    bool finish();

    QString error() const { return m_error; } // Portuguese, the reason only

private:
    struct Entry
    {
        QByteArray name;
        quint16 method = 0;
        quint32 crc = 0;
        quint64 compressed = 0;
        quint64 size = 0;
        quint64 offset = 0;
    };
    bool writeLocalHeader(const Entry &e);
    bool put(const char *data, qint64 size);
    bool put(const QByteArray &bytes) { return put(bytes.constData(), bytes.size()); }
    bool fits(quint64 value);

    QIODevice &m_out;
    std::vector<Entry> m_entries;
    quint64 m_position = 0;
    quint16 m_time = 0;
    quint16 m_date = 0;
    QString m_error;
};

} // namespace spreadsheet
