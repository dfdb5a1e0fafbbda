/*
 * Maps QVariant values to CBOR and back, with most of the care going to date-times. These travel
 * as tagged text ending in Z, yet the digits are the wall-clock reading, so both directions must
 * carry them over without a zone shift. Reading goes through WallClock, which also covers readings
 * the local clock skips.
 */
#include "core/wirevalue.h"

#include "core/wallclock.h"

#include <QCborArray>
#include <QCborMap>
#include <QTimeZone>

namespace core {

QCborValue dateTimeToWire(const QDateTime &wallClock)
{
    if (!wallClock.isValid())
        return QCborValue(QCborValue::Null);
    const QTime t = wallClock.time();
    QString text = wallClock.date().toString(u"yyyy-MM-dd") + u'T' + t.toString(u"HH:mm:ss");
    // Padded to three digits, since 7 ms must read ".007" and not ".7"; whole seconds go without a
    // fraction.
    if (t.msec() != 0)
        text += u'.' + QString::number(t.msec()).rightJustified(3, u'0');
    // The Z is appended without converting: 10:00 local is sent as 10:00Z and read back as 10:00.
    text += u'Z';
    return QCborValue(QCborKnownTags::DateTimeString, text);
}

QDateTime dateTimeFromUtcText(const QString &text)
{
    const auto reading = wallClockFromUtcText(text.toUtf8());
    return reading ? wallClockDateTime(*reading) : QDateTime();
}

// A date-time can arrive in two shapes: QCborValue's own date-time type, or a plain tag 0 around a
// string. Both count.
bool isWireDateTime(const QCborValue &value)
{
    if (value.isDateTime())
        return true;
    return value.isTag() && value.tag() == QCborTag(QCborKnownTags::DateTimeString)
        && value.taggedValue().isString();
}

QDateTime dateTimeFromWire(const QCborValue &value)
{
    if (value.isTag() && value.tag() == QCborTag(QCborKnownTags::DateTimeString)
        && value.taggedValue().isString())
        return dateTimeFromUtcText(value.taggedValue().toString());
    if (value.isDateTime()) {
        // QCborValue normalises tag 0 into its own date-time type; read its text form back.
        const QCborValue tagged = value.taggedValue();
        if (tagged.isString())
            return dateTimeFromUtcText(tagged.toString());
        // Without a text form, the value is moved to UTC before its date and time are taken, so
        // that the reading is again that of the UTC form.
        const QDateTime utc = value.toDateTime().toUTC();
        return wallClockDateTime(utc.date(), utc.time());
    }
    return {};
}

QCborValue variantToWire(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QCborValue(QCborValue::Null);
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return dateTimeToWire(value.toDateTime());
    case QMetaType::QDate:
        // A day goes out as a date-time at midnight and therefore reads back as a QDateTime.
        // wallClockDateTime keeps a midnight the local clock skips from becoming null.
        return dateTimeToWire(wallClockDateTime(value.toDate(), QTime(0, 0)));
    case QMetaType::Bool:
        return QCborValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QCborValue(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QCborValue(value.toDouble());
    case QMetaType::QString:
        return QCborValue(value.toString());
    default:
        break;
    }
    if (value.canConvert<QCborValue>())
        return value.value<QCborValue>();
    if (value.metaType() == QMetaType::fromType<QCborMap>())
        return value.value<QCborMap>();
    if (value.metaType() == QMetaType::fromType<QCborArray>())
        return value.value<QCborArray>();
    return QCborValue::fromVariant(value);
}

QVariant wireToVariant(const QCborValue &value)
{
    // Must precede the switch, where a date-time would reach the default and come out as a raw
    // QCborValue.
    if (isWireDateTime(value))
        return dateTimeFromWire(value);
    switch (value.type()) {
    case QCborValue::Null:
    case QCborValue::Undefined:
        return {};
    case QCborValue::False:
    case QCborValue::True:
        return value.toBool();
    case QCborValue::Integer:
        return QVariant::fromValue<qint64>(value.toInteger());
    case QCborValue::Double:
        return value.toDouble();
    case QCborValue::String:
        return value.toString();
    default:
        // Arrays, maps and other types stay wrapped as QCborValue, a form variantToWire can hand
        // back unchanged.
        return QVariant::fromValue(value);
    }
}

} // namespace core
