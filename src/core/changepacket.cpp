/*
 * Converts change packets to CBOR maps and back. A packet holds one list of fields and an array of
 * changes, each with a kind name and a row of values laid out by those fields. Reading stops at
 * the first malformed part, so the caller gets a whole packet or a failure.
 */
#include "core/changepacket.h"

#include <QCborArray>
#include <QCborMap>

namespace core {

// These names are part of the stored format, and fromCbor compares against the same literals, so
// both places have to change together.
QString changeKindName(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::Insert: return QStringLiteral("insert");
    case ChangeKind::Modify: return QStringLiteral("modify");
    case ChangeKind::Delete: return QStringLiteral("delete");
    }
    return {};
}

QCborValue ChangePacket::toCbor() const
{
    QCborArray changeArray;
    for (const Change &c : changes) {
        QCborMap cm;
        cm.insert(QStringLiteral("kind"), changeKindName(c.kind));
        auto values = rowToCbor(fields, c.values);
        cm.insert(QStringLiteral("values"), values ? QCborValue(values.value()) : QCborValue(QCborArray()));
        changeArray.append(cm);
    }
    QCborMap m;
    m.insert(QStringLiteral("fields"), fieldsToCbor(fields));
    m.insert(QStringLiteral("changes"), changeArray);
    return m;
}

Expected<ChangePacket> ChangePacket::fromCbor(const QCborValue &value)
{
    using R = Expected<ChangePacket>;
    if (!value.isMap())
        return R::failure(QStringLiteral("pacote de alterações deve ser um mapa"));
    const QCborMap m = value.toMap();
    // The fields are decoded first because each row below is read against them.
    auto fields = fieldsFromCbor(m.value(QStringLiteral("fields")));
    if (!fields)
        return R::failure(fields.error());
    const QCborValue changes = m.value(QStringLiteral("changes"));
    // A missing key yields an undefined value, so it fails here just like a wrong type. An empty
    // array passes and gives a packet without changes.
    if (!changes.isArray())
        return R::failure(QStringLiteral("pacote de alterações sem \"changes\""));
    ChangePacket packet;
    packet.fields = fields.value();
    for (const QCborValue &item : changes.toArray()) {
        if (!item.isMap())
            return R::failure(QStringLiteral("alteração malformada"));
        const QCborMap cm = item.toMap();
        // A kind that is missing or not text becomes an empty string and ends in the unknown-kind
        // failure.
        const QString kind = cm.value(QStringLiteral("kind")).toString();
        Change change;
        if (kind == u"insert")
            change.kind = ChangeKind::Insert;
        else if (kind == u"modify")
            change.kind = ChangeKind::Modify;
        else if (kind == u"delete")
            change.kind = ChangeKind::Delete;
        else
            return R::failure(QStringLiteral("tipo de alteração desconhecido \"%1\"").arg(kind));
        auto row = rowFromCbor(packet.fields, cm.value(QStringLiteral("values")));
        if (!row)
            return R::failure(row.error());
        change.values = std::move(row).value();
        packet.changes.append(std::move(change));
    }
    return packet;
}

} // namespace core
