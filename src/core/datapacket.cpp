/*
 * Converts a whole table of fields and rows to and from a CBOR map. The fields are decoded first
 * because they give the type and the position of each value in the rows.
 */
#include "core/datapacket.h"

#include <QCborArray>
#include <QCborMap>

namespace core {

QCborValue DataPacket::toCbor() const
{
    QCborArray rowArray;
    for (const Row &row : rows) {
        // rowToCbor() fails when a row's length differs from the field count; null then takes its
        // place, so later rows keep their positions.
        auto encoded = rowToCbor(fields, row);
        rowArray.append(encoded ? QCborValue(encoded.value()) : QCborValue(QCborValue::Null));
    }
    QCborMap m;
    m.insert(QStringLiteral("fields"), fieldsToCbor(fields));
    m.insert(QStringLiteral("rows"), rowArray);
    return m;
}

// Tests for the two keys alone; their contents are checked by fromCbor().
bool DataPacket::looksLikePacket(const QCborValue &value)
{
    return value.isMap() && value.toMap().contains(QStringLiteral("fields"))
        && value.toMap().contains(QStringLiteral("rows"));
}

Expected<DataPacket> DataPacket::fromCbor(const QCborValue &value)
{
    using R = Expected<DataPacket>;
    if (!value.isMap())
        return R::failure(QStringLiteral("pacote de dados deve ser um mapa"));
    const QCborMap m = value.toMap();
    auto fields = fieldsFromCbor(m.value(QStringLiteral("fields")));
    if (!fields)
        return R::failure(fields.error());
    const QCborValue rows = m.value(QStringLiteral("rows"));
    if (!rows.isArray())
        return R::failure(QStringLiteral("pacote de dados sem \"rows\""));
    DataPacket packet;
    packet.fields = fields.value();
    const QCborArray rowArray = rows.toArray();
    packet.rows.reserve(rowArray.size());
    for (const QCborValue &r : rowArray) {
        auto row = rowFromCbor(packet.fields, r);
        // One bad row rejects the whole packet, with that row's error.
        if (!row)
            return R::failure(row.error());
        packet.rows.append(std::move(row).value());
    }
    return packet;
}

} // namespace core
