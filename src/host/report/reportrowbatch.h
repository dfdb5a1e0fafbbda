#pragma once

#include "host/hostexport.h"

#include <QVariantList>

#include <vector>

// Rows of a report's query packed for the trip to another thread: numbers as themselves, texts
// as UTF-16 in one buffer, anything else as a value of its own. The reading thread packs its
// row and the receiving thread unpacks values of its own, so the two never share a string: a
// string read by one thread and then released by the other costs a cache miss each time, which
// slowed the reading of every row by a third.
class GESTAO_HOST_EXPORT ReportRowBatch
{
public:
    // Forgets the rows and keeps the room they took.
    void clear();
    void append(const QVariantList &row);
    size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    // Row `index` into `out`, the same values (types and nulls included) as the row packed;
    // `out`'s values are replaced in place.
    void unpack(size_t index, QVariantList &out) const;

private:
    struct Slot
    {
        int type = 0; // QMetaType id; 0 for an invalid value
        enum class Form : quint8 { Null, Integer, Unsigned, Real, Text, Other } form = Form::Null;
        union {
            qint64 integer;
            quint64 unsignedInteger;
            double real;
            struct
            {
                quint32 at;
                quint32 length;
            } text;
            size_t other;
        };
    };

    QVariant value(const Slot &slot) const;

    std::vector<size_t> m_rows; // first slot of each row
    std::vector<Slot> m_slots;
    std::vector<char16_t> m_text;
    QVariantList m_other;
};
