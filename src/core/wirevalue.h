#pragma once

#include <QCborValue>
#include <QDateTime>
#include <QVariant>

namespace core {

// Date-times are wall-clock values without a zone. On the wire they travel as CBOR tag 0 strings
// in UTC form ("2026-12-18T00:00:00Z") and come back as the same wall-clock value in local time:
// no zone conversion happens anywhere.
QCborValue dateTimeToWire(const QDateTime &wallClock);
// Null QDateTime when the value is not a date-time.
QDateTime dateTimeFromWire(const QCborValue &value);
// The wall-clock date-time of a wire date-time text (the UTC form); invalid when it is none.
QDateTime dateTimeFromUtcText(const QString &text);
bool isWireDateTime(const QCborValue &value);

// Untyped conversion of call arguments and payload scalars. QDate is sent as a QDateTime at
// midnight (a plain QDate would not round-trip). Maps and arrays pass through as CBOR.
QCborValue variantToWire(const QVariant &value);
QVariant wireToVariant(const QCborValue &value);

} // namespace core
