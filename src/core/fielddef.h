#pragma once

#include "core/expected.h"

#include <QCborValue>
#include <QList>
#include <QString>
#include <QVariant>

namespace core {

enum class FieldType { String, Float, Integer, Boolean, DateTime };

QString fieldTypeName(FieldType type);
std::optional<FieldType> fieldTypeFromName(const QString &name);

// One column of a data or change packet.
struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;       // characters, strings only; 0 = unbounded
    bool fixed = false; // fixed-length string

    bool operator==(const FieldDef &) const = default;
};

using FieldList = QList<FieldDef>;
using Row = QVariantList; // null is an invalid QVariant

QCborValue fieldsToCbor(const FieldList &fields);
Expected<FieldList> fieldsFromCbor(const QCborValue &value);
int indexOfField(const FieldList &fields, const QString &name); // case-insensitive, -1 if absent

// Typed value conversion for one column. Strings are QString, float double, integer qint64,
// boolean bool, date-time a local QDateTime (wall clock).
QCborValue valueToCbor(FieldType type, const QVariant &value);
Expected<QVariant> valueFromCbor(const FieldDef &field, const QCborValue &value);
Expected<QCborArray> rowToCbor(const FieldList &fields, const Row &row);
Expected<Row> rowFromCbor(const FieldList &fields, const QCborValue &value);

} // namespace core
