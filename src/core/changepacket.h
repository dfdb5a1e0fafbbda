#pragma once

#include "core/fielddef.h"

namespace core {

enum class ChangeKind { Insert, Modify, Delete };

QString changeKindName(ChangeKind kind);

// A client dataset's change log: {"fields": [...], "changes": [{"kind", "values"}, ...]}.
// Inserts carry the values as posted, deletes the values as loaded, modifies the new values.
struct ChangePacket
{
    struct Change
    {
        ChangeKind kind = ChangeKind::Insert;
        Row values;
    };

    FieldList fields;
    QList<Change> changes;

    int fieldIndex(const QString &name) const { return indexOfField(fields, name); }
    QCborValue toCbor() const;
    static Expected<ChangePacket> fromCbor(const QCborValue &value);
};

} // namespace core
