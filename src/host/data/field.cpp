/*
 * Converts between the typed values of a dataset's current row and the texts, numbers and dates
 * that code and people work with. Getters fetch the value from the dataset on each read and
 * convert it, while setters pass theirs to the dataset under the field's index, so the field holds
 * no row value itself. Coerce brings a variant to the field's type or throws. Getters and Coerce
 * share the parse helpers, so a text means the same on reading and on writing.
 */
#include "host/data/field.h"

#include "host/data/clientdataset.h"
#include "host/data/displayformat.h"
#include "core/wallclock.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

EDatabaseError invalidValue(const QString &text, const QString &field)
{
    return EDatabaseError(QStringLiteral("'%1' não é um valor válido para o campo %2").arg(text, field));
}

// Text from code is in plain notation ("1234.5"); text typed by a person in the locale's
// ("1.234,50"). The plain form is tried first so AsString always reads back.
std::optional<double> parseNumber(const QString &raw)
{
    const QString text = raw.trimmed();
    bool ok = false;
    double d = QLocale::c().toDouble(text, &ok);
    if (ok)
        return d;
    // In pt_BR "1.234,50" is refused by the plain notation above and is read here as 1234.5.
    d = QLocale().toDouble(text, &ok);
    if (ok)
        return d;
    return std::nullopt;
}

// Tries the fixed forms in order and takes the first whose date and time are both valid.
// "05/03/2024 14:30" fails the first form for lack of seconds and matches the second.
std::optional<QDateTime> parseDateTime(const QString &raw)
{
    const QString text = raw.trimmed();
    // Day and time read apart: a local QDateTime read whole would move a time the local clock
    // skips (midnight on the day summer time began) to the next hour.
    struct Form
    {
        const char *date;
        char separator; // 0: a day alone
        const char *time;
    };
    static const Form forms[] = {{"dd/MM/yyyy", ' ', "HH:mm:ss"}, {"dd/MM/yyyy", ' ', "HH:mm"}, {"dd/MM/yyyy", 0, ""},
                                 {"yyyy-MM-dd", 'T', "HH:mm:ss"}, {"yyyy-MM-dd", ' ', "HH:mm:ss"}, {"yyyy-MM-dd", 0, ""}};
    for (const Form &f : forms) {
        // A form without separator takes the whole text as the date, so it fails when a time
        // follows and cannot silently drop it.
        const qsizetype at = f.separator ? text.indexOf(QLatin1Char(f.separator)) : text.size();
        if (at < 0)
            continue;
        const QDate d = QDate::fromString(text.left(at), QString::fromLatin1(f.date));
        const QTime t = f.separator ? QTime::fromString(text.mid(at + 1), QString::fromLatin1(f.time)) : QTime(0, 0);
        if (d.isValid() && t.isValid())
            return core::wallClockDateTime(d, t);
    }
    // Last comes the workstation's own short date, which has no time and so means midnight.
    const QDate d = QLocale().toDate(text, QLocale::ShortFormat);
    if (d.isValid())
        return core::wallClockDateTime(d, QTime(0, 0));
    return std::nullopt;
}

// An unknown word gives no value instead of false, which lets the callers report it as an error.
std::optional<bool> parseBoolean(const QString &raw)
{
    const QString t = raw.trimmed().toLower();
    if (t == u"true" || t == u"s" || t == u"sim" || t == u"1" || t == u"t")
        return true;
    if (t == u"false" || t == u"n" || t == u"não" || t == u"nao" || t == u"0" || t == u"f")
        return false;
    return std::nullopt;
}

// Bool is left out on purpose of the callers' own branches: Coerce handles it separately for each
// type that accepts it.
bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

} // namespace

// The dataset is not owned, and reads and writes dereference the pointer directly, so it must
// outlive the field.
Field::Field(ClientDataSet *dataSet, int index, core::FieldDef def)
    : m_dataSet(dataSet), m_index(index), m_def(std::move(def))
{
}

Qt::Alignment Field::Alignment() const
{
    if (m_def.type == core::FieldType::Float || m_def.type == core::FieldType::Integer)
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QVariant Field::Value() const
{
    return m_dataSet->CurrentValue(m_index);
}

QString Field::TextOf(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (m_def.type) {
    case core::FieldType::String: return value.toString();
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 gives "0.3", not
    // "0.30000000000000004".
    case core::FieldType::Float: return QString::number(value.toDouble(), 'g', 15);
    case core::FieldType::Integer: return QString::number(value.toLongLong());
    case core::FieldType::Boolean: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case core::FieldType::DateTime: {
        const QDateTime dt = value.toDateTime();
        // Midnight is written as a day alone. Both forms are among those parseDateTime reads, so
        // the text converts back, down to whole seconds.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    }
    return value.toString();
}

QString Field::AsString() const
{
    return TextOf(Value());
}

double Field::AsFloat() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return 0.0;
    // Text fields are parsed at each read, and a text that is not a number throws instead of
    // counting as 0.
    if (m_def.type == core::FieldType::String) {
        const auto d = parseNumber(v.toString());
        if (!d)
            throw invalidValue(v.toString(), m_def.name);
        return *d;
    }
    return v.toDouble();
}

qint64 Field::AsInteger() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return 0;
    if (m_def.type == core::FieldType::String) {
        const auto d = parseNumber(v.toString());
        if (!d)
            throw invalidValue(v.toString(), m_def.name);
        return qint64(std::llround(*d));
    }
    // llround takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3. Text fields above and
    // Coerce round the same way.
    if (m_def.type == core::FieldType::Float)
        return qint64(std::llround(v.toDouble()));
    return v.toLongLong();
}

bool Field::AsBoolean() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return false;
    if (m_def.type == core::FieldType::String) {
        const auto b = parseBoolean(v.toString());
        if (!b)
            throw invalidValue(v.toString(), m_def.name);
        return *b;
    }
    // Any number other than zero is true, as in Coerce.
    if (m_def.type == core::FieldType::Float || m_def.type == core::FieldType::Integer)
        return v.toDouble() != 0.0;
    return v.toBool();
}

QDateTime Field::AsDateTime() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return {};
    if (m_def.type == core::FieldType::DateTime)
        return v.toDateTime();
    if (m_def.type == core::FieldType::String) {
        // Blank text counts as no date; other text must parse or the call throws.
        if (v.toString().trimmed().isEmpty())
            return {};
        const auto dt = parseDateTime(v.toString());
        if (!dt)
            throw invalidValue(v.toString(), m_def.name);
        return *dt;
    }
    // Numbers and booleans are not reinterpreted as dates, so reading such a field as a date
    // throws unless it is null.
    throw invalidValue(TextOf(v), m_def.name);
}

QString Field::DisplayText() const
{
    return DisplayTextOf(Value());
}

QString Field::DisplayTextOf(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (m_def.type) {
    case core::FieldType::String: return value.toString();
    case core::FieldType::Float:
        return DisplayFormat::formatNumber(value.toDouble(), m_displayFormat);
    case core::FieldType::Integer:
        // Without a mask the value is formatted as a 64-bit integer and keeps all its digits. The
        // masked path goes through double, which is exact only up to 2^53. Grouping is off here,
        // so 12345 does not become "12.345".
        if (m_displayFormat.isEmpty()) {
            QLocale loc;
            loc.setNumberOptions(QLocale::OmitGroupSeparator);
            return loc.toString(value.toLongLong());
        }
        return DisplayFormat::formatNumber(double(value.toLongLong()), m_displayFormat);
    case core::FieldType::Boolean: return value.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não");
    case core::FieldType::DateTime:
        return DisplayFormat::formatDateTime(value.toDateTime(), m_displayFormat);
    }
    return value.toString();
}

void Field::SetValue(const QVariant &value)
{
    m_dataSet->SetCurrentValue(m_index, value);
}

void Field::SetAsString(const QString &text)
{
    // Text of spaces alone also clears a field that is not a string. A string field receives the
    // text untouched, so an empty text there is not turned into null.
    if (m_def.type != core::FieldType::String && text.trimmed().isEmpty())
        SetValue(QVariant());
    else
        SetValue(text);
}

// Null and invalid input come back as null for each type. Blank text also becomes null, except in
// string fields. Whatever else cannot be converted throws, so the caller never gets a
// half-converted value.
QVariant Field::Coerce(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    const bool fromText = value.typeId() == QMetaType::QString;
    switch (m_def.type) {
    case core::FieldType::String: {
        QString s;
        if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
            s = TextOf(value.toDateTime());
        else if (value.typeId() == QMetaType::Double)
            s = QString::number(value.toDouble(), 'g', 15);
        else
            s = value.toString();
        // Excess text is cut without an error: size 3 turns "ABCDE" into "ABC". A size of 0 means
        // no limit. The count is in UTF-16 units.
        if (m_def.size > 0 && s.size() > m_def.size)
            s.truncate(m_def.size);
        return s;
    }
    case core::FieldType::Float: {
        if (fromText) {
            if (value.toString().trimmed().isEmpty())
                return {};
            const auto d = parseNumber(value.toString());
            // Number parsing also accepts words such as "inf" and "nan"; the finite check keeps
            // them out of the field.
            if (!d || !std::isfinite(*d))
                throw invalidValue(value.toString(), m_def.name);
            return *d;
        }
        if (isNumeric(value))
            return value.toDouble();
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? 1.0 : 0.0;
        throw invalidValue(value.toString(), m_def.name);
    }
    case core::FieldType::Integer: {
        double d = 0;
        if (fromText) {
            if (value.toString().trimmed().isEmpty())
                return {};
            const auto p = parseNumber(value.toString());
            if (!p)
                throw invalidValue(value.toString(), m_def.name);
            d = *p;
        } else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int
                   || value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::Long
                   || value.typeId() == QMetaType::Short || value.typeId() == QMetaType::UShort) {
            // These integer types skip double, so large values keep their last digits:
            // 9007199254740993 (2^53 + 1) would otherwise become 9007199254740992.
            return QVariant::fromValue<qint64>(value.toLongLong());
        } else if (isNumeric(value)) {
            // Floating-point and unsigned 64-bit values come this way and must pass the range
            // check below.
            d = value.toDouble();
        } else if (value.typeId() == QMetaType::Bool) {
            return QVariant::fromValue<qint64>(value.toBool() ? 1 : 0);
        } else {
            throw invalidValue(value.toString(), m_def.name);
        }
        // llround has no defined result outside qint64, whose limit is about 9.22e18. The bound of
        // 9.0e18 stays below it, and the finite test rejects NaN, for which the comparison would
        // be false.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18)
            throw invalidValue(value.toString(), m_def.name);
        return QVariant::fromValue<qint64>(qint64(std::llround(d)));
    }
    case core::FieldType::Boolean: {
        if (value.typeId() == QMetaType::Bool)
            return value.toBool();
        if (isNumeric(value))
            return value.toDouble() != 0.0;
        // Text that parseBoolean does not know falls through to the throw below.
        if (fromText) {
            if (value.toString().trimmed().isEmpty())
                return {};
            const auto b = parseBoolean(value.toString());
            if (b)
                return *b;
        }
        throw invalidValue(value.toString(), m_def.name);
    }
    case core::FieldType::DateTime: {
        if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            // An invalid date-time means no date and is stored as null, not reported as an error.
            if (!dt.isValid())
                return {};
            // The wall clock is what the business means: keep it, whatever zone it came in.
            if (dt.timeSpec() == Qt::LocalTime)
                return dt;
            // The date and clock reading are carried over unconverted: 12:00 UTC becomes 12:00
            // local time, not the local equivalent of that instant.
            return core::wallClockDateTime(dt.date(), dt.time());
        }
        if (value.typeId() == QMetaType::QDate) {
            if (!value.toDate().isValid())
                return {};
            return core::wallClockDateTime(value.toDate(), QTime(0, 0));
        }
        if (fromText) {
            if (value.toString().trimmed().isEmpty())
                return {};
            const auto dt = parseDateTime(value.toString());
            if (dt)
                return *dt;
        }
        throw invalidValue(value.toString(), m_def.name);
    }
    }
    return value;
}
