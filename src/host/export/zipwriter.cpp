/*
 * Writes a ZIP package in order onto a device, keeping an entry per part in memory for the
 * directory that closes it. A stored part goes out in one call; a deflated one as a header with
 * blank sizes, then pieces, then a closing block, after which its header is patched. deflatePiece
 * can prepare pieces on several threads, since each thread has its own zlib stream, but the writer
 * has one position and one open part, so its calls must come one after another. Once a call
 * returns false the package is incomplete.
 */
#include "host/export/zipwriter.h"

#include <QDateTime>
#include <QIODevice>

#include <zlib.h>

#include <limits>
#include <stdexcept>
#include <vector>

namespace spreadsheet {

namespace {

constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;
constexpr quint16 kVersion = 20; // 2.0: deflate
// Level 1: the XML of a sheet repeats itself so much that more effort buys little.
constexpr int kLevel = 1;

void le16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

// Lowest byte first, whatever the machine's own order: 0x04034b50 goes out as 50 4B 03 04, the
// mark a local header begins with.
void le32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// A raw deflate stream per thread, reset for every piece, with room for its output: the pieces
// of one export reuse it rather than clearing fresh memory for each.
class Deflater
{
public:
    Deflater()
    {
        // Negative window bits ask zlib for raw deflate without its own header and checksum; ZIP
        // keeps its checksum in the entry.
        if (deflateInit2(&m_stream, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    ~Deflater() { deflateEnd(&m_stream); }
    // zlib's state belongs to this one stream; a copy would end it twice.
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    void compress(std::string_view raw, std::string &out)
    {
        // Forgets the previous piece, so no match refers back to data that may not precede this
        // piece in the file.
        deflateReset(&m_stream);
        const size_t bound = size_t(deflateBound(&m_stream, uLong(raw.size()))) + 16;
        if (m_buffer.size() < bound)
            m_buffer.resize(bound);
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.data()));
        m_stream.avail_in = uInt(raw.size());
        size_t used = 0;
        for (;;) {
            m_stream.next_out = reinterpret_cast<Bytef *>(m_buffer.data() + used);
            m_stream.avail_out = uInt(m_buffer.size() - used);
            // The sync flush ends on a byte boundary without marking a last block, which is what
            // lets another piece follow. The final mark is left to endDeflated.
            const int rc = deflate(&m_stream, Z_SYNC_FLUSH);
            used = m_buffer.size() - m_stream.avail_out;
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                throw std::runtime_error("deflate");
            // Input used up is not enough: a completely filled buffer may mean flushed bytes are
            // still waiting inside zlib. Only spare room proves the piece is whole; otherwise the
            // buffer grows and the loop goes on after the bytes already there.
            if (m_stream.avail_in == 0 && m_stream.avail_out > 0)
                break;
            m_buffer.resize(m_buffer.size() + m_buffer.size() / 2 + 4096);
        }
        out.assign(m_buffer.data(), used);
    }

private:
    z_stream m_stream{};
    std::vector<char> m_buffer;
};

} // namespace

void deflatePiece(std::string_view raw, Piece &piece)
{
    // zlib counts input in a uInt, so a longer piece would be cut by the casts below.
    if (raw.size() > std::numeric_limits<uInt>::max())
        throw std::length_error("deflatePiece");
    thread_local Deflater deflater;
    deflater.compress(raw, piece.bytes);
    piece.crc = crc32(0L, reinterpret_cast<const Bytef *>(raw.data()), uInt(raw.size()));
    piece.rawSize = raw.size();
}

ZipWriter::ZipWriter(QIODevice &out)
    : m_out(out)
{
    // MS-DOS date and time of the parts: now, as the program that wrote them sees it.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    m_date = quint16(((qMax(d.year(), 1980) - 1980) << 9) | (d.month() << 5) | d.day());
    // Seconds are kept in steps of two to fit five bits: 13:45:30 gives 26624 + 1440 + 15 = 28079.
    m_time = quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
}

bool ZipWriter::put(const char *data, qint64 size)
{
    if (size > 0 && m_out.write(data, size) != size) {
        m_error = QStringLiteral("o disco está cheio ou não aceitou a gravação");
        return false;
    }
    // Moves only after a full write, since entry offsets are taken from it.
    m_position += quint64(size);
    return true;
}

bool ZipWriter::fits(quint64 value)
{
    if (value <= 0xFFFFFFFFu)
        return true;
    m_error = QStringLiteral("a planilha passaria de 4 GiB; exporte um período menor");
    return false;
}

bool ZipWriter::writeLocalHeader(const Entry &e)
{
    QByteArray h;
    le32(h, 0x04034b50);
    le16(h, kVersion);
    le16(h, 0); // flags: names are plain ASCII, sizes in the header
    le16(h, e.method);
    le16(h, m_time);
    le16(h, m_date);
    le32(h, e.crc);
    le32(h, quint32(e.compressed));
    le32(h, quint32(e.size));
    le16(h, quint16(e.name.size()));
    le16(h, 0);
    h.append(e.name);
    return put(h);
}

bool ZipWriter::addStored(const QByteArray &name, std::string_view data)
{
    Entry e;
    e.name = name;
    e.method = kStored;
    e.crc = quint32(crc32(0L, reinterpret_cast<const Bytef *>(data.data()), uInt(data.size())));
    e.compressed = e.size = data.size();
    e.offset = m_position;
    if (!fits(e.offset) || !fits(e.size) || !writeLocalHeader(e) || !put(data.data(), qint64(data.size())))
        return false;
    m_entries.push_back(e);
    return true;
}

bool ZipWriter::beginDeflated(const QByteArray &name)
{
    Entry e;
    e.name = name;
    e.method = kDeflated;
    e.offset = m_position;
    if (!fits(e.offset) || !writeLocalHeader(e)) // sizes and CRC filled in by endDeflated
        return false;
    m_entries.push_back(e);
    return true;
}

bool ZipWriter::appendDeflated(const Piece &piece)
{
    // The entry opened by beginDeflated must be the last one. Its CRC starts at 0, the CRC of no
    // data, and each piece is combined in file order; another order would give a wrong CRC.
    Entry &e = m_entries.back();
    e.crc = quint32(crc32_combine(e.crc, piece.crc, z_off_t(piece.rawSize)));
    e.size += piece.rawSize;
    e.compressed += piece.bytes.size();
    return put(piece.bytes.data(), qint64(piece.bytes.size()));
}

bool ZipWriter::endDeflated()
{
    // The last block: empty, fixed codes, marked final.
    static const char kFinalBlock[] = {0x03, 0x00};
    if (!put(kFinalBlock, 2))
        return false;
    Entry &e = m_entries.back();
    // The closing block adds to the compressed size only; it carries no data, so CRC and raw size
    // stay.
    e.compressed += 2;
    if (!fits(e.compressed) || !fits(e.size))
        return false;
    QByteArray sizes;
    le32(sizes, e.crc);
    le32(sizes, quint32(e.compressed));
    le32(sizes, quint32(e.size));
    // CRC and sizes sit 14 bytes into the header, after the signature (4) and five 16-bit fields
    // (10). Offsets count from zero, so the package must start at device position 0. Going back to
    // the end keeps the next part from overwriting this one.
    const qint64 end = m_out.pos();
    if (!m_out.seek(qint64(e.offset) + 14) || m_out.write(sizes) != sizes.size() || !m_out.seek(end)) {
        m_error = QStringLiteral("o disco está cheio ou não aceitou a gravação");
        return false;
    }
    return true;
}

bool ZipWriter::finish()
{
    const quint64 start = m_position;
    QByteArray dir;
    for (const Entry &e : m_entries) {
        le32(dir, 0x02014b50);
        le16(dir, kVersion);
        le16(dir, kVersion);
        le16(dir, 0);
        le16(dir, e.method);
        le16(dir, m_time);
        le16(dir, m_date);
        le32(dir, e.crc);
        le32(dir, quint32(e.compressed));
        le32(dir, quint32(e.size));
        le16(dir, quint16(e.name.size()));
        le16(dir, 0); // extra
        le16(dir, 0); // comment
        le16(dir, 0); // disk
        le16(dir, 0); // internal attributes
        le32(dir, 0); // external attributes
        le32(dir, quint32(e.offset));
        dir.append(e.name);
    }
    if (!fits(start) || !fits(start + quint64(dir.size())) || m_entries.size() > 0xFFFF)
        return false;
    const quint32 dirSize = quint32(dir.size()); // the entries, not the end record
    le32(dir, 0x06054b50);
    le16(dir, 0);
    le16(dir, 0);
    le16(dir, quint16(m_entries.size()));
    le16(dir, quint16(m_entries.size()));
    le32(dir, dirSize);
    le32(dir, quint32(start));
    le16(dir, 0);
    return put(dir);
}

} // namespace spreadsheet
