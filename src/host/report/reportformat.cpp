/*
 * Turns query values into the text a report shows. Amounts stay whole cents: toCents() accepts
 * only exact integers, and cents() places the decimal mark by digit position, so nothing is
 * rounded. cell() formats by the column's kind, while expand() fills placeholders in free text
 * with the same helpers. Both fall back to the value's own text when it cannot be read as the date
 * or amount asked for.
 */
#include "host/report/reportformat.h"

#include "core/sqldate.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>
#include <optional>

namespace reportformat {

QString cents(qint64 value, bool grouping)
{
    // The locale's signs, kept per thread while the default locale stays the same: asking the
    // locale for them makes new strings, and a report formats two or three amounts a line.
    struct Signs
    {
        QLocale locale;
        QString group, point, minus;
    };
    thread_local std::optional<Signs> signs;
    const QLocale locale;
    if (!signs || signs->locale != locale)
        signs = Signs{locale, locale.groupSeparator(), locale.decimalPoint(), locale.negativeSign()};
    // Unsigned arithmetic so that the smallest 64-bit value has a magnitude too.
    const bool negative = value < 0;
    quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    const QString &sep = grouping ? signs->group : QString();
    const QString &point = signs->point;
    const QString &minus = negative ? signs->minus : QString();
    // Written from the right into a buffer: a report formats one or two of these a line.
    char16_t buffer[64];
    // Room for the worst case, 19 digits with five group separators, a decimal mark and a minus,
    // as long as the locale's signs are short.
    char16_t *end = buffer + std::size(buffer);
    // 123456 is written as 6, 5, the decimal mark, 4, 3, 2, a separator and 1, which reads
    // "1.234,56" in pt_BR.
    char16_t *p = end;
    *--p = char16_t(u'0' + magnitude % 10);
    magnitude /= 10;
    *--p = char16_t(u'0' + magnitude % 10);
    magnitude /= 10;
    for (qsizetype i = point.size(); i > 0; --i)
        *--p = point[i - 1].unicode();
    int digits = 0;
    // Runs at least once, so an amount below one unit keeps its zero: 5 gives "0,05".
    do {
        // The separator is written only when another digit follows, so 12300 gives "123,00" with
        // none in front.
        if (digits > 0 && digits % 3 == 0) {
            for (qsizetype i = sep.size(); i > 0; --i)
                *--p = sep[i - 1].unicode();
        }
        *--p = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
        ++digits;
    } while (magnitude);
    for (qsizetype i = minus.size(); i > 0; --i)
        *--p = minus[i - 1].unicode();
    return QString(reinterpret_cast<const QChar *>(p), end - p);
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
        // Above the signed maximum the cast would turn the amount negative, so such a value is
        // refused.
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
        // "123.00" gives 123, and so does "123."; "12.50" is refused, because its fraction is not
        // all zeros. ".00" fails too, having no digits before the dot.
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
        // A value that is no date is shown as it came, so the reader of the report still sees it.
        if (!d.isValid())
            return value.toString();
        if (column.format.isEmpty() || column.format == u"dd/MM/yyyy") {
            // The usual format by hand: a report shows a date a line.
            const int day = d.day();
            const int month = d.month();
            const int year = d.year();
            // The digit arithmetic below fills exactly four year places; other years go through
            // toString(). 5 March 2024 gives "05/03/2024".
            if (year >= 1000 && year <= 9999) {
                const char16_t text[10] = {char16_t(u'0' + day / 10),  char16_t(u'0' + day % 10),   u'/',
                                           char16_t(u'0' + month / 10), char16_t(u'0' + month % 10), u'/',
                                           char16_t(u'0' + year / 1000), char16_t(u'0' + year / 100 % 10),
                                           char16_t(u'0' + year / 10 % 10), char16_t(u'0' + year % 10)};
                return QString(reinterpret_cast<const QChar *>(text), 10);
            }
        }
        return d.toString(column.format.isEmpty() ? QStringLiteral("dd/MM/yyyy") : column.format);
    }
    case LayoutColumn::Kind::Money:
    case LayoutColumn::Kind::Balance: {
        const auto c = toCents(value);
        if (!c)
            return value.toString();
        // Only "0.00" turns grouping off; an empty format groups as well.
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
        // An opening brace without a closing one is plain text: the rest is copied unchanged,
        // brace included.
        if (close < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, open - i);
        const QString token = text.mid(open + 1, close - open - 1);
        // Only the first colon splits name from format; later ones stay in the format.
        const qsizetype colon = token.indexOf(u':');
        const QString name = colon < 0 ? token : token.left(colon);
        const QString format = colon < 0 ? QString() : token.mid(colon + 1);
        const QVariant v = lookup(name.trimmed());
        if (v.isValid() && !v.isNull()) {
            // Any format other than these two is taken as a date format. Without a format, only
            // true date values are written as dates; a text that looks like one stays as it is.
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
        // Scanning goes on behind the closing brace of the source text, so braces inside an
        // inserted value are not expanded again.
        i = close + 1;
    }
    return out;
}

} // namespace reportformat
