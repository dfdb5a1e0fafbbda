#pragma once

#include "core/fielddef.h"

namespace core {

// The serialised content of a client dataset: {"fields": [...], "rows": [[...], ...]}.
struct DataPacket
{
    FieldList fields;
    QList<Row> rows;

    int fieldIndex(const QString &name) const { return indexOfField(fields, name); }
    QCborValue toCbor() const;
    static Expected<DataPacket> fromCbor(const QCborValue &value);
    // The same from encoded bytes holding exactly one packet, decoded without a QCborValue tree.
    static Expected<DataPacket> fromCborBytes(const QByteArray &bytes);
    static bool looksLikePacket(const QCborValue &value);
};

} // namespace core
