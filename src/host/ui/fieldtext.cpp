/*
 * Converts field values to text for display, editing and selection strings, and typed text back to
 * values. FieldEditText and ParseFieldText are counterparts: numbers are written in the default
 * locale without group separators and can be read with them, and the date forms written are among
 * those the parser tries. Null becomes empty text and empty text becomes null, so clearing a box
 * clears the value. SelectionCode formats floating-point numbers without the locale, so their
 * decimal separator is a point.
 */
#include "host/ui/fieldtext.h"

#include "host/data/clientdataset.h"
#include "host/data/field.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace {
const QString kMarkColumn = QStringLiteral("IDMARCADO");

bool isWhole(double v)
{
    // Below 1e15 a double holds whole numbers exactly and fits a qint64, so the callers' casts
    // lose nothing. NaN and infinity are not whole.
    return std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1e15;
}

QString plainNumber(double v)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (isWhole(v))
        return locale.toString(qint64(v));
    return locale.toString(v, 'g', QLocale::FloatingPointShortest);
}

QString dateText(const QDateTime &dt)
{
    if (!dt.isValid())
        return {};
    // Midnight shows as the date alone, and a date typed alone is parsed back to midnight.
    if (dt.time() == QTime(0, 0))
        return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
    return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

[[noreturn]] void invalid(const Field &field, const QString &text)
{
    throw EDatabaseError(QStringLiteral("'%1' não é um valor válido para o campo %2.")
                             .arg(text, field.DisplayLabel()));
}

double parseNumber(const Field &field, const QString &text)
{
    const QLocale locale;
    bool ok = false;
    double v = locale.toDouble(text, &ok);
    if (ok)
        return v;
    // Second try for group separators in odd places: in pt_BR "12.34,5" fails above, becomes
    // "1234,5" and gives 1234.5. The error message quotes the text as it came in.
    QString plain = text;
    plain.remove(locale.groupSeparator());
    QLocale bare = locale;
    bare.setNumberOptions(QLocale::OmitGroupSeparator);
    v = bare.toDouble(plain, &ok);
    if (!ok)
        invalid(field, text);
    return v;
}
} // namespace

QList<Field *> VisibleFields(const ClientDataSet &dataSet)
{
    QList<Field *> fields;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        Field &f = dataSet.FieldAt(i);
        if (f.Visible() && f.FieldName().compare(kMarkColumn, Qt::CaseInsensitive) != 0)
            fields << &f;
    }
    return fields;
}

QString FieldValueText(const Field &field, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (field.DataType() == core::FieldType::Boolean)
        return value.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não");
    return field.DisplayTextOf(value);
}

QString FieldEditText(const Field &field)
{
    const QVariant value = field.Value();
    if (!value.isValid() || value.isNull())
        return {};
    switch (field.DataType()) {
    case core::FieldType::Float:
        return plainNumber(value.toDouble());
    case core::FieldType::Integer:
        return QString::number(value.toLongLong());
    case core::FieldType::DateTime:
        return dateText(value.toDateTime());
    case core::FieldType::String:
        return value.toString();
    case core::FieldType::Boolean:
        return FieldValueText(field, value);
    }
    return value.toString();
}

QVariant ParseFieldText(const Field &field, const QString &text)
{
    // Blanks are part of a string value but not of the other types: three blanks stay text in a
    // string field and are null in a number field.
    const QString t = field.DataType() == core::FieldType::String ? text : text.trimmed();
    if (t.isEmpty())
        return {};
    switch (field.DataType()) {
    case core::FieldType::String:
        return t;
    case core::FieldType::Float:
        return parseNumber(field, t);
    case core::FieldType::Integer: {
        const double v = parseNumber(field, t);
        // "1.234" in pt_BR gives 1234, while "2,5" is refused, as is a magnitude of 1e15 or more.
        if (!isWhole(v))
            invalid(field, text);
        return QVariant::fromValue(qint64(v));
    }
    case core::FieldType::Boolean: {
        const QString l = t.toLower();
        if (l == u"sim" || l == u"s" || l == u"true" || l == u"1")
            return true;
        if (l == u"não" || l == u"nao" || l == u"n" || l == u"false" || l == u"0")
            return false;
        invalid(field, text);
    }
    case core::FieldType::DateTime: {
        // Each format must match the whole text: "05/03/2024 14:30" fails the first and fits the
        // second, with zero seconds.
        for (const QString &fmt : {QStringLiteral("dd/MM/yyyy HH:mm:ss"), QStringLiteral("dd/MM/yyyy HH:mm"),
                                   QStringLiteral("dd/MM/yyyy")}) {
            const QDateTime dt = QDateTime::fromString(t, fmt);
            if (dt.isValid())
                return dt;
        }
        invalid(field, text);
    }
    }
    return t;
}

bool FieldAcceptsChar(const Field &field, QChar key)
{
    // Looks at one character without its position, so a minus sign in mid-number passes here and
    // is left to ParseFieldText.
    const QLocale locale;
    switch (field.DataType()) {
    case core::FieldType::Float:
        return key.isDigit() || QString(key) == locale.decimalPoint()
               || QString(key) == locale.groupSeparator() || QString(key) == locale.negativeSign()
               || key == u'+' || key == u'e' || key == u'E';
    case core::FieldType::Integer:
        return key.isDigit() || QString(key) == locale.negativeSign() || key == u'+';
    default:
        return true;
    }
}

QString SelectionCode(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        if (isWhole(v))
            return QString::number(qint64(v));
        // Fifteen digits drop binary rounding noise: 0.1 + 0.2 gives "0.3".
        return QString::number(v, 'g', 15);
    }
    default:
        return value.toString();
    }
}
