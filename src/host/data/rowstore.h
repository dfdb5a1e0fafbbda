#pragma once

#include "host/hostexport.h"
#include "core/fielddef.h"
#include "core/wallclock.h"

#include <QVariant>

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

// The rows of a client dataset, packed: every cell is eight bytes and a tag, numbers and dates
// are kept as themselves, texts as UTF-8 (up to eight bytes in the cell itself, longer ones in a
// shared text store where a repeated name is kept once). A QVariant is made only when a cell is
// read: a list of a million rows would otherwise be thirteen million QVariants. A value of a type
// other than its column's (which the dataset itself never stores) is kept whole beside the rows,
// so what is read back is always what was stored.
class GESTAO_HOST_EXPORT RowStore
{
public:
    RowStore() = default;
    RowStore(RowStore &&) noexcept = default;
    RowStore &operator=(RowStore &&) noexcept = default;
    ~RowStore();

    // Empties the store and sets its columns.
    void reset(std::vector<core::FieldType> types);
    void clear(); // no rows, same columns
    void reserve(qsizetype rows);

    int rowCount() const { return m_columns == 0 ? m_rowCount : int(m_tags.size() / size_t(m_columns)); }
    int columnCount() const { return m_columns; }

    QVariant value(int row, int column) const;
    // A cell read without making a QVariant, for code that reads every row (exports): a stored
    // text's UTF-8 bytes (valid while the store is unchanged), a number, a date-time's day.
    // False for a null cell and for a value kept whole (read those with value()).
    struct CellView
    {
        std::string_view text;
        double number = 0;  // Float, Boolean
        qint64 integer = 0; // Integer
        qint64 julianDay = 0; // DateTime
    };
    bool view(int row, int column, CellView &out) const;
    core::Row row(int row) const;
    // The cell equals the value, null matching only null (invalid or null QVariant).
    bool matches(int row, int column, const QVariant &value) const;

    void append(const core::Row &values);
    void insert(int row, const core::Row &values);
    void replace(int row, const core::Row &values);
    void erase(int row);

    // Cell by cell, for a decoder that fills rows as it reads them (one call per column, in
    // order; a store without columns takes no cells). A text given as UTF-8 is stored without a
    // QString on the way.
    void appendNull();
    void appendText(std::string_view utf8);
    void appendValue(const QVariant &value);
    // A date-time as its reading, packed without a QDateTime on the way.
    void appendDateTime(const core::WallClock &reading);
    // A number for a float column, packed without a QVariant on the way.
    void appendNumber(double value);
    // Drops the cells of a row begun but not completed.
    void dropPartialRow();

    // Bytes held, for measurements.
    size_t bytesUsed() const;

private:
    // NullText: a null QString (what a decoder may make of an empty text), apart from an empty one.
    enum Tag : quint8 { Null = 0, Typed = 1, Other = 2, NullText = 3, InlineText = 8 }; // InlineText + length (0..8)

    void encode(int column, const QVariant &value, quint64 &payload, quint8 &tag);
    void keepWhole(const QVariant &value, quint64 &payload, quint8 &tag);
    quint64 storeText(int column, std::string_view utf8);
    std::string_view textAt(quint64 payload) const;
    void releaseOther(quint8 tag, quint64 payload);

    std::vector<core::FieldType> m_types;
    int m_columns = 0;
    int m_rowCount = 0; // only for a store without columns
    std::vector<quint64> m_cells;
    std::vector<quint8> m_tags;

    // Longer texts: chunks that never move, so the interning table can point into them.
    struct Chunk
    {
        std::unique_ptr<char[]> bytes;
        size_t size = 0;
        size_t used = 0;
    };
    std::vector<Chunk> m_chunks;
    // Per column, the texts seen so far (bounded), for the names a list repeats on every row. A
    // column whose texts keep differing (descriptions, numbers) stops being looked up once the
    // table is full: there every lookup would only cost.
    struct Interned
    {
        std::unordered_map<std::string_view, quint64> texts;
        size_t hits = 0;
        bool gaveUp = false;
    };
    std::vector<Interned> m_interned;

    std::vector<QVariant> m_others;
    std::vector<quint64> m_freeOthers;
};
