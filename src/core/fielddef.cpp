/*
 * Converts field definitions, single values and rows between Qt types and CBOR. The field list is
 * the schema: a row carries no names or types, so its values are matched to the fields by
 * position. Writing converts each value to its field's type, while reading checks the type and
 * returns an error naming the field. A row function calls the value function once per field, and
 * dates go through the helpers of wirevalue.h.
 */
#include "core/fielddef.h"

#include "core/wirevalue.h"

#include <QCborArray>
#include <QCborMap>

#include <cmath>

namespace core {

// These names go into the packets, and changing one makes packets written earlier unreadable. The
// empty result is for a value outside the enum.
QString fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::String: return QStringLiteral("string");
    case FieldType::Float: return QStringLiteral("float");
    case FieldType::Integer: return QStringLiteral("integer");
    case FieldType::Boolean: return QStringLiteral("boolean");
    case FieldType::DateTime: return QStringLiteral("datetime");
    }
    return {};
}

std::optional<FieldType> fieldTypeFromName(const QString &name)
{
    // Searches through fieldTypeName() so that the names are spelled in one place. A new type has
    // to be added to this list too, or it could be written but not read back. The comparison is
    // exact: "String" is not found.
    for (FieldType t : {FieldType::String, FieldType::Float, FieldType::Integer, FieldType::Boolean,
                        FieldType::DateTime}) {
        if (fieldTypeName(t) == name)
            return t;
    }
    return std::nullopt;
}

QCborValue fieldsToCbor(const FieldList &fields)
{
    QCborArray array;
    for (const FieldDef &f : fields) {
        QCborMap m;
        m.insert(QStringLiteral("name"), f.name);
        m.insert(QStringLiteral("type"), fieldTypeName(f.type));
        // Size and fixed are left out at their defaults; fieldsFromCbor() reads a missing key as 0
        // or false, so the round trip keeps them.
        if (f.size > 0)
            m.insert(QStringLiteral("size"), f.size);
        if (f.fixed)
            m.insert(QStringLiteral("fixed"), true);
        array.append(m);
    }
    return array;
}

Expected<FieldList> fieldsFromCbor(const QCborValue &value)
{
    if (!value.isArray())
        return Expected<FieldList>::failure(QStringLiteral("\"fields\" deve ser uma lista"));
    FieldList fields;
    for (const QCborValue &item : value.toArray()) {
        // The first bad item rejects the whole list, since a skipped field would shift the values
        // of the rows after it. An empty list is accepted.
        if (!item.isMap())
            return Expected<FieldList>::failure(QStringLiteral("campo malformado no pacote"));
        const QCborMap m = item.toMap();
        const QCborValue name = m.value(QStringLiteral("name"));
        const QCborValue type = m.value(QStringLiteral("type"));
        if (!name.isString() || name.toString().isEmpty())
            return Expected<FieldList>::failure(QStringLiteral("campo sem nome no pacote"));
        if (!type.isString())
            return Expected<FieldList>::failure(
                QStringLiteral("campo %1 sem tipo no pacote").arg(name.toString()));
        const auto t = fieldTypeFromName(type.toString());
        if (!t)
            return Expected<FieldList>::failure(
                QStringLiteral("tipo desconhecido \"%1\" no campo %2").arg(type.toString(), name.toString()));
        FieldDef f{name.toString(), *t, 0, false};
        const QCborValue size = m.value(QStringLiteral("size"));
        // Undefined means the key is absent. A key that is present has to hold an integer from 0
        // to 16777216 (1 << 24), so null is refused and the cast to int below cannot overflow.
        if (!size.isUndefined()) {
            if (!size.isInteger() || size.toInteger() < 0 || size.toInteger() > (1 << 24))
                return Expected<FieldList>::failure(
                    QStringLiteral("tamanho inválido no campo %1").arg(f.name));
            f.size = int(size.toInteger());
        }
        const QCborValue fixed = m.value(QStringLiteral("fixed"));
        if (!fixed.isUndefined()) {
            if (!fixed.isBool())
                return Expected<FieldList>::failure(
                    QStringLiteral("\"fixed\" inválido no campo %1").arg(f.name));
            f.fixed = fixed.toBool();
        }
        fields.append(f);
    }
    return fields;
}

// Ignores case, so "Codigo" finds "CODIGO". With repeated names the first one is returned, and -1
// means there is none.
int indexOfField(const FieldList &fields, const QString &name)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QCborValue valueToCbor(FieldType type, const QVariant &value)
{
    // A null is written the same for all field types, and valueFromCbor() turns it back into an
    // invalid QVariant.
    if (!value.isValid() || value.isNull())
        return QCborValue(QCborValue::Null);
    switch (type) {
    case FieldType::String: return QCborValue(value.toString());
    case FieldType::Float: return QCborValue(value.toDouble());
    case FieldType::Integer: return QCborValue(value.toLongLong());
    case FieldType::Boolean: return QCborValue(value.toBool());
    case FieldType::DateTime:
        // A plain date has no time, so it is written as midnight local time of that day.
        if (value.typeId() == QMetaType::QDate)
            return dateTimeToWire(QDateTime(value.toDate(), QTime(0, 0), Qt::LocalTime));
        return dateTimeToWire(value.toDateTime());
    }
    return QCborValue(QCborValue::Null);
}

Expected<QVariant> valueFromCbor(const FieldDef &field, const QCborValue &value)
{
    using R = Expected<QVariant>;
    // Null is accepted for any field type; a FieldDef has no mark for required values.
    if (value.isNull() || value.isUndefined())
        return R(QVariant());
    const auto wrong = [&] {
        return R::failure(QStringLiteral("valor de tipo errado no campo %1 (esperado %2)")
                              .arg(field.name, fieldTypeName(field.type)));
    };
    switch (field.type) {
    case FieldType::String:
        if (!value.isString())
            return wrong();
        return R(value.toString());
    case FieldType::Float:
        if (value.isDouble())
            return R(value.toDouble());
        // CBOR keeps integers and doubles apart, and a whole number may arrive as either: 3 is
        // read as 3.0.
        if (value.isInteger())
            return R(double(value.toInteger()));
        return wrong();
    case FieldType::Integer:
        if (value.isInteger())
            return R(QVariant::fromValue<qint64>(value.toInteger()));
        // A double is taken for an integer field only if it is whole: 12.0 gives 12, 12.5 is
        // refused. The limit of 9.0e15 lies just under 2^53 (9007199254740992), beyond which
        // doubles can no longer tell neighbouring integers apart; it also keeps the cast in range.
        if (value.isDouble() && std::isfinite(value.toDouble())
            && value.toDouble() == std::trunc(value.toDouble()) && std::fabs(value.toDouble()) < 9.0e15)
            return R(QVariant::fromValue<qint64>(qint64(value.toDouble())));
        return wrong();
    case FieldType::Boolean:
        if (!value.isBool())
            return wrong();
        return R(value.toBool());
    case FieldType::DateTime: {
        if (!isWireDateTime(value))
            return wrong();
        const QDateTime dt = dateTimeFromWire(value);
        // A value in the date form that decodes to no real date gets its own message, apart from
        // the wrong-type one.
        if (!dt.isValid())
            return R::failure(QStringLiteral("data inválida no campo %1").arg(field.name));
        return R(dt);
    }
    }
    // Reached only with a field type outside the enum.
    return wrong();
}

Expected<QCborArray> rowToCbor(const FieldList &fields, const Row &row)
{
    // Checked before the loop, which indexes row by the field's position.
    if (row.size() != fields.size())
        return Expected<QCborArray>::failure(QStringLiteral("linha com %1 valores para %2 campos")
                                                 .arg(row.size()).arg(fields.size()));
    QCborArray out;
    for (qsizetype i = 0; i < fields.size(); ++i)
        out.append(valueToCbor(fields[i].type, row[i]));
    return out;
}

Expected<Row> rowFromCbor(const FieldList &fields, const QCborValue &value)
{
    if (!value.isArray())
        return Expected<Row>::failure(QStringLiteral("linha malformada no pacote"));
    const QCborArray array = value.toArray();
    // The count has to match exactly; rows are neither padded nor cut. Three values for four
    // fields fail with "linha com 3 valores para 4 campos".
    if (array.size() != fields.size())
        return Expected<Row>::failure(QStringLiteral("linha com %1 valores para %2 campos")
                                          .arg(array.size()).arg(fields.size()));
    Row row;
    row.reserve(fields.size());
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // The first value that fails ends the row, and its message, which names the field, is
        // passed on unchanged.
        auto v = valueFromCbor(fields[i], array.at(i));
        if (!v)
            return Expected<Row>::failure(v.error());
        row.append(v.value());
    }
    return row;
}

} // namespace core
