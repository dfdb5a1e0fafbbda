/*
 * Renders numbers and date-times as text from masks, with the locale supplying separators and
 * sign. formatNumber splits the mask into sections, chooses one by the value's sign and by whether
 * it rounds to zero, and passes the magnitude to formatSection, which lays out that one section.
 * formatDateTime has toQtDateFormat translate the mask and lets the locale do the rest. Nothing is
 * kept between calls, so their order does not matter.
 */
#include "host/data/displayformat.h"

#include <QStringList>

#include <cmath>

namespace DisplayFormat {
namespace {

// Splits on ';' outside quoted literals.
QStringList sections(const QString &mask)
{
    QStringList out;
    QString current;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            // The quotes stay in the section, because formatSection still needs them to tell
            // literals from pattern characters.
            current += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            current += c;
        } else if (c == u';') {
            out << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last section is added even when empty, so the list has at least one entry and
    // formatNumber can take first().
    out << current;
    return out;
}

bool isPatternChar(QChar c)
{
    return c == u'0' || c == u'#' || c == u'.' || c == u',';
}

// Inside a literal the other kind of quote is ordinary text; an unclosed literal runs to the end.
QString unquote(const QString &text)
{
    QString out;
    QChar quote;
    for (QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else {
            out += c;
        }
    }
    return out;
}

// Expects a magnitude without sign; the caller deals with negatives. In pt_BR, 1234.5 with
// "#,##0.00" gives "1.234,50".
QString formatSection(double magnitude, const QString &section, const QLocale &locale)
{
    // Literal text before and after the digit pattern; quotes may hide pattern characters.
    int first = -1;
    int last = -1;
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            continue;
        }
        if (isPatternChar(c)) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // A section without digit places is pure text, and the number does not appear at all.
    if (first < 0)
        return unquote(section);
    const QString prefix = unquote(section.left(first));
    const QString suffix = unquote(section.mid(last + 1));
    const QString pattern = section.mid(first, last - first + 1);

    const int dot = int(pattern.indexOf(u'.'));
    const QString intPart = dot < 0 ? pattern : pattern.left(dot);
    const QString fracPart = dot < 0 ? QString() : pattern.mid(dot + 1);
    const bool grouping = intPart.contains(u',');
    const int minInt = int(intPart.count(u'0'));
    const int maxFrac = int(fracPart.count(u'0') + fracPart.count(u'#'));
    int minFrac = 0;
    // Required decimals are the zeros before the first '#': ".0#" gives one required and two at
    // most.
    for (QChar c : fracPart) {
        if (c == u'0')
            ++minFrac;
        else if (c == u'#')
            break;
    }

    QLocale loc = locale;
    loc.setNumberOptions(grouping ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    QString text = loc.toString(magnitude, 'f', maxFrac);
    const QString point = loc.decimalPoint();
    // Optional trailing zeros are cut back to minFrac. With "0.0#", "2,50" becomes "2,5"; with
    // "0.##", "3,00" loses its zeros and then the bare decimal point, leaving "3".
    if (maxFrac > minFrac) {
        int cut = int(text.size());
        const int pointAt = int(text.lastIndexOf(point));
        while (cut > pointAt + point.size() + minFrac && text.at(cut - 1) == u'0')
            --cut;
        if (cut == pointAt + point.size())
            cut = pointAt;
        text.truncate(cut);
    }
    const int pointAt = int(text.indexOf(point));
    QString integer = pointAt < 0 ? text : text.left(pointAt);
    const QString rest = pointAt < 0 ? QString() : text.mid(pointAt);
    // "#.00" shows 0.5 as ",50", but a lone 0 without decimals stays so the number does not
    // vanish. "0000" pads 42 to "0042"; padding is skipped under grouping.
    if (minInt == 0 && integer == u"0" && !rest.isEmpty())
        integer.clear();
    else if (!grouping && integer.size() < minInt)
        integer = QString(minInt - integer.size(), u'0') + integer;
    return prefix + integer + rest + suffix;
}

} // namespace

QString formatNumber(double value, const QString &mask, const QLocale &locale)
{
    if (!std::isfinite(value))
        return locale.toString(value);
    if (mask.isEmpty()) {
        QLocale loc = locale;
        loc.setNumberOptions(QLocale::OmitGroupSeparator);
        return loc.toString(value, 'f', QLocale::FloatingPointShortest);
    }
    const QStringList parts = sections(mask);
    // The first section's decimals settle what counts as zero, whichever section is used
    // afterwards.
    int decimals = 0;
    {
        const QString &s = parts.first();
        const int dot = int(s.indexOf(u'.'));
        if (dot >= 0)
            for (int i = dot + 1; i < s.size() && (s.at(i) == u'0' || s.at(i) == u'#'); ++i)
                ++decimals;
    }
    // A value that rounds to zero is zero: no "-0,00".
    const double scale = std::pow(10.0, decimals);
    // With "0.00" the scale is 100: -0.004 gives 0.4 and counts as zero, -0.006 gives 0.6 and
    // stays negative.
    const bool zero = std::round(std::fabs(value) * scale) == 0.0;
    if (zero && parts.size() > 2 && !parts.at(2).isEmpty())
        return formatSection(0.0, parts.at(2), locale);
    // A negative section must carry its own sign, since it receives the magnitude: "0.00;(0.00)"
    // shows -5 as "(5,00)" in pt_BR. Without one, the locale's minus goes before the first
    // section's prefix.
    if (value < 0 && !zero) {
        if (parts.size() > 1 && !parts.at(1).isEmpty())
            return formatSection(-value, parts.at(1), locale);
        return QString(locale.negativeSign()) + formatSection(-value, parts.first(), locale);
    }
    return formatSection(zero ? 0.0 : value, parts.first(), locale);
}

QString toQtDateFormat(const QString &mask)
{
    QString out;
    // Once an hour was seen, m means minutes until a day or year follows: "hh:mm dd/mm" becomes
    // "HH:mm dd/MM".
    bool afterHour = false;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        const QChar l = c.toLower();
        if (l == u'd' || l == u'y') {
            out += l;
            afterHour = false;
        } else if (l == u'h') {
            out += u'H';
            afterHour = true;
        } else if (l == u'n') {
            out += u'm';
        } else if (l == u'm') {
            out += afterHour ? u'm' : u'M';
        } else if (l == u's') {
            out += u's';
        } else if (c == u'"' || c == u'\'') {
            // Qt quotes literals with single quotes.
            const int end = int(mask.indexOf(c, i + 1));
            const QString literal = mask.mid(i + 1, end < 0 ? -1 : end - i - 1);
            out += u'\'' + QString(literal).replace(u'\'', QStringLiteral("''")) + u'\'';
            // The loop's own increment then steps past the closing quote; an unclosed literal ends
            // the loop.
            i = end < 0 ? int(mask.size()) : end;
        } else {
            // Other letters are quoted because Qt would read some, such as t or z, as format
            // codes.
            if (c.isLetter())
                out += u'\'' + QString(c) + u'\'';
            else
                out += c;
        }
    }
    return out;
}

QString formatDateTime(const QDateTime &value, const QString &mask, const QLocale &locale)
{
    if (!value.isValid())
        return {};
    if (!mask.isEmpty())
        return locale.toString(value, toQtDateFormat(mask));
    QString text = locale.toString(value.date(), QLocale::ShortFormat);
    if (value.time() != QTime(0, 0))
        text += u' ' + value.time().toString(QStringLiteral("HH:mm:ss"));
    return text;
}

} // namespace DisplayFormat
