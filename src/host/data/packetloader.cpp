/*
 * Collects decoded values cell by cell in a RowStore and passes the finished rows to the dataset.
 * beginRows accepts or declines the layout, the value methods fill each row from left to right,
 * and finish hands over the rows, or the packet if none were taken. The column counter must
 * advance with each stored value, because it selects the text limit.
 */
#include "host/data/packetloader.h"

#include "host/data/clientdataset.h"

bool PacketLoader::beginRows(const core::FieldList &fields)
{
    // Cleared before the layout test, so a declined packet leaves no rows from an earlier one.
    discard();
    if (!m_dataSet.TakesPacketLayout(fields))
        return false;
    m_taking = true;
    m_fields = fields;
    std::vector<core::FieldType> types;
    for (const core::FieldDef &f : fields) {
        types.push_back(f.type);
        const Field *declared = m_dataSet.FindField(f.name);
        // The limit is the size declared in the dataset, not the packet's; an unknown field gets
        // none.
        m_limits.push_back(declared && f.type == core::FieldType::String ? std::max(0, declared->Size()) : 0);
    }
    m_rows.reset(std::move(types));
    return true;
}

void PacketLoader::null()
{
    m_rows.appendNull();
    m_column = (m_column + 1) % int(m_fields.size());
}

void PacketLoader::text(QByteArrayView utf8)
{
    const int limit = m_limits[size_t(m_column)];
    // A UTF-8 text has at least as many bytes as characters: only a longer one may need cutting.
    if (limit > 0 && utf8.size() > limit) {
        // "ação" is 6 bytes but 4 characters: with a limit of 5 it is decoded here and kept whole.
        const QString text = QString::fromUtf8(utf8);
        m_rows.appendValue(text.size() > limit ? text.left(limit) : text);
    } else {
        m_rows.appendText(std::string_view(utf8.data(), size_t(utf8.size())));
    }
    m_column = (m_column + 1) % int(m_fields.size());
}

void PacketLoader::value(const QVariant &value)
{
    m_rows.appendValue(value);
    m_column = (m_column + 1) % int(m_fields.size());
}

void PacketLoader::dateTime(const core::WallClock &reading)
{
    m_rows.appendDateTime(reading);
    m_column = (m_column + 1) % int(m_fields.size());
}

void PacketLoader::number(double value)
{
    m_rows.appendNumber(value);
    m_column = (m_column + 1) % int(m_fields.size());
}

void PacketLoader::discard()
{
    m_taking = false;
    m_fields.clear();
    m_limits.clear();
    m_column = 0;
    m_rows.reset({});
}

void PacketLoader::dropRowsAfter(qsizetype rows)
{
    // The unfinished row goes first, so that whole rows are erased from the end and the next value
    // starts at column 0.
    m_rows.dropPartialRow();
    while (m_rows.rowCount() > rows)
        m_rows.erase(m_rows.rowCount() - 1);
    m_column = 0;
}

void PacketLoader::finish(core::DataPacket &&packet)
{
    if (!m_taking) {
        m_dataSet.SetData(std::move(packet));
        return;
    }
    m_rows.dropPartialRow();
    m_taking = false;
    m_dataSet.SetRows(m_fields, std::move(m_rows));
    // The store was moved from; this resets it to a known empty state.
    discard();
}
