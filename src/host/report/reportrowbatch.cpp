/*
 * Packs rows of variants into flat buffers and rebuilds them on demand. append() adds one slot per
 * value and notes where the row starts; a slot holds a number itself, or a position in the shared
 * text buffer or in the list of other values. unpack() finds the row's slots and value() turns
 * each back into a variant of the recorded type. Positions are indexes, not pointers, so they
 * survive the growth of the buffers.
 */
#include "host/report/reportrowbatch.h"

#include <QString>

void ReportRowBatch::clear()
{
    // The four containers are emptied together: rows index into slots, and slots into the text and
    // the other values.
    m_rows.clear();
    m_slots.clear();
    m_text.clear();
    m_other.clear();
}

void ReportRowBatch::append(const QVariantList &row)
{
    // Taken before the row's slots are added: rows of 3 and 2 values give starts 0 and 3.
    m_rows.push_back(m_slots.size());
    for (const QVariant &v : row) {
        Slot s;
        s.type = v.metaType().id();
        s.integer = 0;
        // The type id is already in the slot, so a null comes back as a null of its own type.
        if (!v.isValid() || v.isNull()) {
            s.form = Slot::Form::Null;
        } else {
            switch (s.type) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Long:
            case QMetaType::Short:
            case QMetaType::Bool:
                s.form = Slot::Form::Integer;
                s.integer = v.toLongLong();
                break;
            case QMetaType::UInt:
            case QMetaType::ULongLong:
            case QMetaType::ULong:
            case QMetaType::UShort:
                s.form = Slot::Form::Unsigned;
                s.unsignedInteger = v.toULongLong();
                break;
            case QMetaType::Double:
                s.form = Slot::Form::Real;
                s.real = v.toDouble();
                break;
            case QMetaType::QString: {
                // Read in place: a copy of the QString would take a share of it.
                const QString &text = *static_cast<const QString *>(v.constData());
                // In Qt 6 a variant holding a null QString does not itself report null, so this
                // case gets past the test above.
                if (text.isNull()) { // kept apart from the empty text
                    s.form = Slot::Form::Other;
                    s.other = size_t(m_other.size());
                    m_other.append(v);
                    break;
                }
                s.form = Slot::Form::Text;
                // Counted in UTF-16 units: "ab" and then "xyz" take positions 0 and 2, with
                // lengths 2 and 3.
                s.text.at = quint32(m_text.size());
                s.text.length = quint32(text.size());
                const char16_t *chars = reinterpret_cast<const char16_t *>(text.constData());
                m_text.insert(m_text.end(), chars, chars + text.size());
                break;
            }
            // Types without a packed form, such as dates, byte arrays and float, are kept as whole
            // variants.
            default:
                s.form = Slot::Form::Other;
                s.other = size_t(m_other.size());
                m_other.append(v);
                break;
            }
        }
        m_slots.push_back(s);
    }
}

QVariant ReportRowBatch::value(const Slot &s) const
{
    switch (s.form) {
    case Slot::Form::Null: return s.type ? QVariant(QMetaType(s.type)) : QVariant();
    case Slot::Form::Integer:
        switch (s.type) {
        case QMetaType::Int: return QVariant(int(s.integer));
        case QMetaType::Long: return QVariant::fromValue(long(s.integer));
        case QMetaType::Short: return QVariant::fromValue(short(s.integer));
        case QMetaType::Bool: return QVariant(s.integer != 0);
        default: return QVariant(qlonglong(s.integer));
        }
    case Slot::Form::Unsigned:
        switch (s.type) {
        case QMetaType::UInt: return QVariant(uint(s.unsignedInteger));
        case QMetaType::ULong: return QVariant::fromValue(ulong(s.unsignedInteger));
        case QMetaType::UShort: return QVariant::fromValue(ushort(s.unsignedInteger));
        default: return QVariant(qulonglong(s.unsignedInteger));
        }
    case Slot::Form::Real: return QVariant(s.real);
    case Slot::Form::Text:
        // With no text packed the buffer's pointer may be null, and a QString made from a null
        // pointer is null rather than empty.
        if (s.text.length == 0)
            return QVariant(QString(u""_qs));
        return QVariant(QString(reinterpret_cast<const QChar *>(m_text.data() + s.text.at), qsizetype(s.text.length)));
    case Slot::Form::Other: return m_other[qsizetype(s.other)];
    }
    return {};
}

void ReportRowBatch::unpack(size_t index, QVariantList &out) const
{
    const size_t first = m_rows[index];
    // A row ends where the next one starts, and the last ends with the slots: with starts 0 and 3
    // and 5 slots, row 1 is slots 3 and 4. The index is not checked, so it must be below size().
    const size_t end = index + 1 < m_rows.size() ? m_rows[index + 1] : m_slots.size();
    const qsizetype width = qsizetype(end - first);
    if (out.size() != width) {
        out.clear();
        out.reserve(width);
        for (size_t i = first; i < end; ++i)
            out.append(value(m_slots[i]));
    } else {
        for (qsizetype i = 0; i < width; ++i)
            out[i] = value(m_slots[first + size_t(i)]);
    }
}
