/*
 * Packs rows into two flat arrays, with an 8-byte payload and a 1-byte tag for each cell; tag and
 * column type together say how to read the payload. encode and the append methods write the packed
 * forms, value and view read them, so a change of form must be made on both sides. Longer texts
 * lie in chunks and are shared within a column, and values without an exact packed form are kept
 * whole in a side list. reset has to set the column types before cells are written.
 */
#include "host/data/rowstore.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

namespace {

// Usual size of a text chunk, 1 MiB; a longer text gets a chunk of its own size.
constexpr size_t kChunkSize = size_t(1) << 20;
constexpr size_t kMaxInternedPerColumn = 4096;
// A text payload holds the offset within its chunk in the low 40 bits and the chunk number in the
// 24 bits above.
constexpr int kOffsetBits = 40;
constexpr qint64 kMsecsPerDay = 86400000;

} // namespace

RowStore::~RowStore() = default;

void RowStore::reset(std::vector<core::FieldType> types)
{
    m_types = std::move(types);
    m_columns = int(m_types.size());
    // Must come after m_columns is set, because clear makes one table of shared texts per column.
    clear();
}

void RowStore::clear()
{
    m_rowCount = 0;
    // Swapping with an empty vector gives the memory back, which a plain clear() would keep as
    // capacity.
    std::vector<quint64>().swap(m_cells);
    std::vector<quint8>().swap(m_tags);
    m_chunks.clear();
    // The tables hold views into the chunks just freed, so both must be dropped together.
    m_interned.assign(size_t(m_columns), {});
    m_others.clear();
    m_freeOthers.clear();
}

void RowStore::reserve(qsizetype rows)
{
    m_cells.reserve(size_t(rows) * size_t(m_columns));
    m_tags.reserve(size_t(rows) * size_t(m_columns));
}

// Payload (1 << 40) | 16 means chunk 1, offset 16, where a 4-byte length precedes the text. The
// length is copied out because it may lie at an unaligned address. The view stays good until the
// chunks are cleared, since adding chunks does not move their bytes.
std::string_view RowStore::textAt(quint64 payload) const
{
    const Chunk &chunk = m_chunks[size_t(payload >> kOffsetBits)];
    const char *at = chunk.bytes.get() + (payload & ((quint64(1) << kOffsetBits) - 1));
    quint32 length;
    std::memcpy(&length, at, sizeof length);
    return std::string_view(at + sizeof length, length);
}

// Returns the payload of a text and writes its bytes only if the column's table does not know it
// yet. "SAO PAULO" repeated down a column can thus take 13 bytes once, 4 for the length and 9 for
// the text.
quint64 RowStore::storeText(int column, std::string_view utf8)
{
    Interned &interned = m_interned[size_t(column)];
    if (!interned.gaveUp) {
        if (const auto it = interned.texts.find(utf8); it != interned.texts.end()) {
            ++interned.hits;
            return it->second;
        }
    }
    const size_t need = sizeof(quint32) + utf8.size();
    // A text is not split over two chunks; when it does not fit, the rest of the last chunk stays
    // unused.
    if (m_chunks.empty() || m_chunks.back().size - m_chunks.back().used < need) {
        Chunk chunk;
        chunk.size = std::max(kChunkSize, need);
        chunk.bytes.reset(new char[chunk.size]);
        m_chunks.push_back(std::move(chunk));
    }
    Chunk &chunk = m_chunks.back();
    char *at = chunk.bytes.get() + chunk.used;
    const quint32 length = quint32(utf8.size());
    std::memcpy(at, &length, sizeof length);
    std::memcpy(at + sizeof length, utf8.data(), utf8.size());
    const quint64 payload = (quint64(m_chunks.size() - 1) << kOffsetBits) | quint64(chunk.used);
    chunk.used += need;
    if (interned.gaveUp)
        return payload;
    // The table learns up to 4096 texts. When a further new text arrives and there were fewer hits
    // than entries, sharing is dropped for this column; otherwise the table stays as it is and
    // still serves lookups. Payloads already handed out remain good, as they point into the chunks
    // and not into the table.
    if (interned.texts.size() < kMaxInternedPerColumn) {
        interned.texts.emplace(std::string_view(at + sizeof length, utf8.size()), payload);
    } else if (interned.hits < interned.texts.size()) {
        interned.gaveUp = true; // mostly distinct texts
        decltype(interned.texts)().swap(interned.texts);
    }
    return payload;
}

void RowStore::encode(int column, const QVariant &value, quint64 &payload, quint8 &tag)
{
    // An inline text fills only its own bytes, so the rest must already be zero.
    payload = 0;
    if (!value.isValid()) {
        tag = Null;
        return;
    }
    if (value.isNull()) { // a typed null variant (rare): kept whole
        keepWhole(value, payload, tag);
        return;
    }
    switch (m_types[size_t(column)]) {
    case core::FieldType::String:
        if (value.typeId() == QMetaType::QString) {
            // A null QString has its own tag, so it reads back as null and not as an empty text.
            if (static_cast<const QString *>(value.constData())->isNull()) {
                tag = NullText;
                return;
            }
            const QByteArray utf8 = static_cast<const QString *>(value.constData())->toUtf8();
            // Up to 8 bytes fit in the payload itself, and the tag carries the length: "ABC" gets
            // InlineText + 3. Readers test for tag >= InlineText, so the other tags must have
            // smaller values.
            if (utf8.size() <= 8) {
                std::memcpy(&payload, utf8.constData(), size_t(utf8.size()));
                tag = quint8(InlineText + utf8.size());
            } else {
                payload = storeText(column, std::string_view(utf8.constData(), size_t(utf8.size())));
                tag = Typed;
            }
            return;
        }
        break;
    case core::FieldType::Float:
        // Each packed form demands the exact variant type. An int in a Float column is kept whole,
        // so it reads back as the int it was.
        if (value.typeId() == QMetaType::Double) {
            const double d = *static_cast<const double *>(value.constData());
            std::memcpy(&payload, &d, sizeof d);
            tag = Typed;
            return;
        }
        break;
    case core::FieldType::Integer:
        if (value.typeId() == QMetaType::LongLong) {
            payload = quint64(*static_cast<const qint64 *>(value.constData()));
            tag = Typed;
            return;
        }
        break;
    case core::FieldType::Boolean:
        if (value.typeId() == QMetaType::Bool) {
            payload = *static_cast<const bool *>(value.constData()) ? 1 : 0;
            tag = Typed;
            return;
        }
        break;
    case core::FieldType::DateTime:
        if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime &dt = *static_cast<const QDateTime *>(value.constData());
            // The payload has room for day and clock only; a date-time with another time spec
            // would lose it, so it is kept whole.
            if (dt.isValid() && dt.timeSpec() == Qt::LocalTime) {
                // Julian day 2460000 at 00:00:01 becomes 2460000 * 86400000 + 1000 =
                // 212544000001000.
                payload = quint64(dt.date().toJulianDay() * kMsecsPerDay + dt.time().msecsSinceStartOfDay());
                tag = Typed;
                return;
            }
        }
        break;
    }
    keepWhole(value, payload, tag);
}

// A value the packed forms cannot hold exactly is kept as it is.
void RowStore::keepWhole(const QVariant &value, quint64 &payload, quint8 &tag)
{
    // The payload is the position in the side list. Positions must not shift while cells refer to
    // them, so released slots are refilled instead of removed.
    if (!m_freeOthers.empty()) {
        payload = m_freeOthers.back();
        m_freeOthers.pop_back();
        m_others[size_t(payload)] = value;
    } else {
        payload = m_others.size();
        m_others.push_back(value);
    }
    tag = Other;
}

// Call it once for a cell, before its tag and payload are overwritten or removed. A second call
// would list the slot as free twice, and two later values would share it. Text bytes in the chunks
// are not released here; they stay until clear.
void RowStore::releaseOther(quint8 tag, quint64 payload)
{
    if (tag != Other)
        return;
    m_others[size_t(payload)] = QVariant();
    m_freeOthers.push_back(payload);
}

// Reads a cell without building a QVariant. False means out of range, null or kept whole, so a
// caller that must tell these apart has to ask value(). Only the member that fits the column type
// is set: booleans arrive in number, and dates as the day without the time.
bool RowStore::view(int row, int column, CellView &out) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return false;
    const size_t at = size_t(row) * size_t(m_columns) + size_t(column);
    const quint8 tag = m_tags[at];
    const quint64 payload = m_cells[at];
    if (tag == Null || tag == Other)
        return false;
    if (tag == NullText) {
        out.text = {};
        return true;
    }
    if (tag >= InlineText) {
        // The view points into the cell array itself, not at the local copy, and so holds only
        // until the cells change.
        out.text = std::string_view(reinterpret_cast<const char *>(&m_cells[at]), size_t(tag - InlineText));
        return true;
    }
    switch (m_types[size_t(column)]) {
    case core::FieldType::String: out.text = textAt(payload); return true;
    case core::FieldType::Float: std::memcpy(&out.number, &payload, sizeof out.number); return true;
    case core::FieldType::Integer: out.integer = qint64(payload); return true;
    case core::FieldType::Boolean: out.number = payload != 0 ? 1 : 0; return true;
    case core::FieldType::DateTime: {
        const qint64 msecs = qint64(payload);
        qint64 day = msecs / kMsecsPerDay;
        // Division truncates toward zero, so a negative count needs one day less: -1 ms gives day
        // 0 with remainder -1, which belongs to day -1.
        if (msecs % kMsecsPerDay < 0)
            --day;
        out.julianDay = day;
        return true;
    }
    }
    return false;
}

QVariant RowStore::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return {};
    const size_t at = size_t(row) * size_t(m_columns) + size_t(column);
    const quint8 tag = m_tags[at];
    const quint64 payload = m_cells[at];
    if (tag == Null)
        return {};
    if (tag == Other)
        return m_others[size_t(payload)];
    if (tag == NullText)
        return QString();
    if (tag >= InlineText) {
        char bytes[8];
        std::memcpy(bytes, &payload, sizeof bytes);
        return QString::fromUtf8(bytes, tag - InlineText);
    }
    switch (m_types[size_t(column)]) {
    case core::FieldType::String: {
        const std::string_view text = textAt(payload);
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    case core::FieldType::Float: {
        double d;
        std::memcpy(&d, &payload, sizeof d);
        return d;
    }
    case core::FieldType::Integer: return QVariant::fromValue<qint64>(qint64(payload));
    case core::FieldType::Boolean: return payload != 0;
    case core::FieldType::DateTime: {
        const qint64 msecs = qint64(payload);
        qint64 day = msecs / kMsecsPerDay;
        qint64 ms = msecs % kMsecsPerDay;
        // The remainder is brought into the range of one day: -1 ms becomes day -1 at 86399999 ms.
        if (ms < 0) {
            ms += kMsecsPerDay;
            --day;
        }
        return core::wallClockDateTime(core::WallClock{day, int(ms)});
    }
    }
    return {};
}

core::Row RowStore::row(int row) const
{
    core::Row values;
    values.reserve(m_columns);
    for (int c = 0; c < m_columns; ++c)
        values.append(value(row, c));
    return values;
}

// Null matches only null; an invalid variant and a typed null count as the same.
bool RowStore::matches(int row, int column, const QVariant &wanted) const
{
    const QVariant v = value(row, column);
    const bool vn = !v.isValid() || v.isNull();
    const bool wn = !wanted.isValid() || wanted.isNull();
    if (vn || wn)
        return vn == wn;
    return v == wanted;
}

void RowStore::append(const core::Row &values)
{
    insert(rowCount(), values);
}

void RowStore::insert(int row, const core::Row &values)
{
    // Without columns there are no cells to count rows by, so a separate counter is kept.
    if (m_columns == 0) {
        ++m_rowCount;
        return;
    }
    std::vector<quint64> cells(static_cast<size_t>(m_columns));
    std::vector<quint8> tags(static_cast<size_t>(m_columns));
    // A row shorter than the column count is filled up with nulls, because value(c) past its end
    // gives an invalid variant.
    for (int c = 0; c < m_columns; ++c)
        encode(c, values.value(c), cells[size_t(c)], tags[size_t(c)]);
    const size_t at = size_t(row) * size_t(m_columns);
    // Cells and tags must be inserted at the same position, or later cells would be read with the
    // wrong tag. Rows behind it move up.
    m_cells.insert(m_cells.begin() + qsizetype(at), cells.begin(), cells.end());
    m_tags.insert(m_tags.begin() + qsizetype(at), tags.begin(), tags.end());
}

void RowStore::replace(int row, const core::Row &values)
{
    const size_t at = size_t(row) * size_t(m_columns);
    for (int c = 0; c < m_columns; ++c) {
        // Released before encoding, so the new value can reuse the slot the old one had.
        releaseOther(m_tags[at + size_t(c)], m_cells[at + size_t(c)]);
        encode(c, values.value(c), m_cells[at + size_t(c)], m_tags[at + size_t(c)]);
    }
}

void RowStore::erase(int row)
{
    if (m_columns == 0) {
        --m_rowCount;
        return;
    }
    const size_t at = size_t(row) * size_t(m_columns);
    // The side-list slots have to be released while the cells still hold their numbers.
    for (int c = 0; c < m_columns; ++c)
        releaseOther(m_tags[at + size_t(c)], m_cells[at + size_t(c)]);
    m_cells.erase(m_cells.begin() + qsizetype(at), m_cells.begin() + qsizetype(at + size_t(m_columns)));
    m_tags.erase(m_tags.begin() + qsizetype(at), m_tags.begin() + qsizetype(at + size_t(m_columns)));
}

void RowStore::appendNull()
{
    m_cells.push_back(0);
    m_tags.push_back(Null);
}

void RowStore::appendText(std::string_view utf8)
{
    // The column follows from the cells written so far: with 3 columns and 7 cells, the next is 7
    // % 3 = 1. The append methods therefore need at least one column and values in column order.
    const int column = int(m_tags.size() % size_t(m_columns));
    quint64 payload = 0;
    // In a column of another type the text is not converted; encode keeps it whole as a QString.
    if (m_types[size_t(column)] != core::FieldType::String) {
        appendValue(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
        return;
    }
    // Same forms as in encode, but straight from the UTF-8 bytes without a QString in between.
    if (utf8.size() <= 8) {
        std::memcpy(&payload, utf8.data(), utf8.size());
        m_cells.push_back(payload);
        m_tags.push_back(quint8(InlineText + utf8.size()));
        return;
    }
    m_cells.push_back(storeText(column, utf8));
    m_tags.push_back(Typed);
}

void RowStore::appendValue(const QVariant &value)
{
    const int column = int(m_tags.size() % size_t(m_columns));
    quint64 payload;
    quint8 tag;
    encode(column, value, payload, tag);
    m_cells.push_back(payload);
    m_tags.push_back(tag);
}

void RowStore::appendDateTime(const core::WallClock &reading)
{
    const int column = int(m_tags.size() % size_t(m_columns));
    if (m_types[size_t(column)] != core::FieldType::DateTime) {
        appendValue(core::wallClockDateTime(reading));
        return;
    }
    // Must stay the same formula as in encode, since both are read back alike.
    m_cells.push_back(quint64(reading.julianDay * kMsecsPerDay + reading.msecs));
    m_tags.push_back(Typed);
}

void RowStore::appendNumber(double value)
{
    const int column = int(m_tags.size() % size_t(m_columns));
    if (m_types[size_t(column)] != core::FieldType::Float) {
        appendValue(value);
        return;
    }
    quint64 payload;
    std::memcpy(&payload, &value, sizeof value);
    m_cells.push_back(payload);
    m_tags.push_back(Typed);
}

void RowStore::dropPartialRow()
{
    if (m_columns == 0)
        return;
    // Rounds down to whole rows: 7 cells in 3 columns keep 6, and the seventh is released and cut
    // off.
    const size_t keep = (m_tags.size() / size_t(m_columns)) * size_t(m_columns);
    for (size_t i = keep; i < m_tags.size(); ++i)
        releaseOther(m_tags[i], m_cells[i]);
    m_cells.resize(keep);
    m_tags.resize(keep);
}

// An estimate: chunks count in full even if partly used, each shared text is charged an assumed
// table entry, and memory owned by the variants in the side list is left out.
size_t RowStore::bytesUsed() const
{
    size_t bytes = m_cells.capacity() * sizeof(quint64) + m_tags.capacity();
    for (const Chunk &c : m_chunks)
        bytes += c.size;
    for (const Interned &column : m_interned)
        bytes += column.texts.size() * (sizeof(std::string_view) + sizeof(quint64) + 2 * sizeof(void *));
    return bytes + m_others.capacity() * sizeof(QVariant);
}
