#include "host/report/reportformat.h"

#include "core/sqldate.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>

namespace reportformat {

QString cents(qint64 value, bool grouping)
{
    const QLocale locale;
    // Unsigned arithmetic so that the smallest 64-bit value has a magnitude too.
    const bool negative = value < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    const quint64 whole = magnitude / 100;
    const int fraction = int(magnitude % 100);

    QString digits = QString::number(whole);
    if (grouping) {
        const QString sep = locale.groupSeparator();
        for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
            digits.insert(i, sep);
    }
    QString out;
    if (negative)
        out += locale.negativeSign();
    out += digits;
    out += locale.decimalPoint();
    if (fraction < 10)
        out += u'0';
    out += QString::number(fraction);
    return out;
}

std::optional<qint64> toCents(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::ULong: {
        const qulonglong u = value.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Only a whole number below 2^53 is exact; anything else is not cents.
        if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9007199254740992.0)
            return std::nullopt;
        return qint64(d);
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        const qint64 v = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return v;
        // A numeric sum read with high precision comes as "123.00" or "123".
        QString t = value.toString().trimmed();
        const qsizetype dot = t.indexOf(u'.');
        if (dot >= 0) {
            const QString frac = t.mid(dot + 1);
            for (QChar c : frac) {
                if (c != u'0')
                    return std::nullopt;
            }
            const qint64 w = t.left(dot).toLongLong(&ok);
            if (ok)
                return w;
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

QString cell(const QVariant &value, const LayoutColumn &column)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (column.kind) {
    case LayoutColumn::Kind::Date: {
        const QDate d = core::sqlDate(value);
        if (!d.isValid())
            return value.toString();
        return d.toString(column.format.isEmpty() ? QStringLiteral("dd/MM/yyyy") : column.format);
    }
    case LayoutColumn::Kind::Money:
    case LayoutColumn::Kind::Balance: {
        const auto c = toCents(value);
        if (!c)
            return value.toString();
        return cents(*c, column.format != u"0.00");
    }
    case LayoutColumn::Kind::Integer: return QLocale().toString(value.toLongLong());
    case LayoutColumn::Kind::Text: return value.toString();
    }
    return value.toString();
}

QString expand(const QString &text, const std::function<QVariant(const QString &)> &lookup)
{
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'{', i);
        if (open < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        const qsizetype close = text.indexOf(u'}', open);
        if (close < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, open - i);
        const QString token = text.mid(open + 1, close - open - 1);
        const qsizetype colon = token.indexOf(u':');
        const QString name = colon < 0 ? token : token.left(colon);
        const QString format = colon < 0 ? QString() : token.mid(colon + 1);
        const QVariant v = lookup(name.trimmed());
        if (v.isValid() && !v.isNull()) {
            if (format == u"#,##0.00" || format == u"0.00") {
                const auto c = toCents(v);
                out += c ? cents(*c, format != u"0.00") : v.toString();
            } else if (!format.isEmpty() || v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
                const QDate d = core::sqlDate(v);
                out += d.isValid() ? d.toString(format.isEmpty() ? QStringLiteral("dd/MM/yyyy") : format) : v.toString();
            } else {
                out += v.toString();
            }
        }
        i = close + 1;
    }
    return out;
}

} // namespace reportformat
