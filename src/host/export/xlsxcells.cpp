/*
 * Turns typed cells into the XML of worksheet rows, appending to a string the caller owns.
 * appendRow walks a row's cells, and appendCell writes numbers, money and dates as values with a
 * style, and texts as inline strings through appendTextCell. All text passes through
 * appendEscaped, which keeps the XML well-formed even for malformed UTF-8 or control characters. A
 * RowWriter keeps the column names between rows and may extend them, so each thread needs its own.
 */
#include "host/export/xlsxcells.h"

#include "host/export/celltext.h"

#include <charconv>
#include <cstring>

namespace spreadsheet::xlsx {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void appendLiteral(std::string &out, std::string_view s)
{
    out.append(s.data(), s.size());
}

void appendNumber(std::string &out, qint64 v)
{
    // The longest qint64, with its minus sign, takes 20 characters, so to_chars has room and its
    // error code needs no look.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, size_t(r.ptr - buf));
}

void appendEscape(std::string &out, unsigned code)
{
    out.append("_x", 2);
    // Always four hex digits, highest first: code 0x0B gives "_x000B_".
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(kHex[(code >> shift) & 0xF]);
    out.push_back('_');
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Length of the well-formed UTF-8 sequence at s[i] (lead byte >= 0x80), 0 when malformed.
size_t sequenceLength(std::string_view s, size_t i)
{
    // Past the end this reads 0, which is no continuation byte, so a sequence cut off by the end
    // of the text counts as malformed.
    const auto b = [&](size_t k) { return i + k < s.size() ? quint8(s[i + k]) : 0; };
    const quint8 lead = b(0);
    const auto cont = [&](size_t k) { return (b(k) & 0xC0) == 0x80; };
    if (lead >= 0xC2 && lead <= 0xDF)
        return cont(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const quint8 second = b(1);
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F)) // overlong, surrogates
            return 0;
        return cont(1) && cont(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const quint8 second = b(1);
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
            return 0;
        return cont(1) && cont(2) && cont(3) ? 4 : 0;
    }
    return 0;
}

template<bool Attribute>
void appendEscaped(std::string &out, std::string_view s, int maxLength)
{
    // Counts characters, not bytes: a multi-byte sequence or an escape adds one, so the limit
    // never cuts through either.
    int length = 0;
    size_t i = 0;
    while (i < s.size() && length < maxLength) {
        // Runs of plain characters go over in one piece.
        size_t run = i;
        while (run < s.size() && length < maxLength) {
            const quint8 c = quint8(s[run]);
            if (c < 0x20 || c >= 0x80 || c == '&' || c == '<' || c == '>' || c == '_' || (Attribute && c == '"'))
                break;
            ++run;
            ++length;
        }
        out.append(s.data() + i, run - i);
        i = run;
        if (i >= s.size() || length >= maxLength)
            break;
        const quint8 c = quint8(s[i]);
        ++length;
        if (c >= 0x80) {
            const size_t n = sequenceLength(s, i);
            if (n == 0) {
                // A malformed byte becomes U+FFFD, and only that one byte is skipped, so reading
                // picks up again at the next valid character.
                out.append("\xEF\xBF\xBD", 3);
                ++i;
                continue;
            }
            // U+FFFE and U+FFFF are well-formed UTF-8 but not allowed in XML, so the bytes EF BF
            // BE go out as "_xFFFE_".
            if (n == 3 && c == 0xEF && quint8(s[i + 1]) == 0xBF && quint8(s[i + 2]) >= 0xBE) {
                appendEscape(out, quint8(s[i + 2]) == 0xBE ? 0xFFFE : 0xFFFF);
            } else {
                out.append(s.data() + i, n);
            }
            i += n;
            continue;
        }
        switch (c) {
        case '&': appendLiteral(out, "&amp;"); break;
        case '<': appendLiteral(out, "&lt;"); break;
        case '>': appendLiteral(out, "&gt;"); break;
        case '"': appendLiteral(out, "&quot;"); break;
        // A bare carriage return would be turned into a line feed by the XML parser.
        case '\r': appendLiteral(out, "&#13;"); break;
        case '\n': out.push_back('\n'); break; // line breaks within a cell stay as they are
        case '\t': out.push_back('\t'); break;
        case '_':
            // "_x0041_" would be read as "A": its underscore goes escaped.
            if (i + 6 < s.size() && s[i + 1] == 'x' && isHex(s[i + 2]) && isHex(s[i + 3]) && isHex(s[i + 4])
                && isHex(s[i + 5]) && s[i + 6] == '_')
                appendEscape(out, '_');
            else
                out.push_back('_');
            break;
        default: appendEscape(out, c); break; // other control characters
        }
        ++i;
    }
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::string columnName(int column)
{
    std::string s;
    // Letters count from 1 to 26 with no zero, hence the n - 1 in both places: column 25 is "Z",
    // 26 is "AA" and 27 is "AB".
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        s.insert(s.begin(), char('A' + (n - 1) % 26));
    return s;
}

bool appendXmlText(std::string &out, std::string_view utf8, int maxLength)
{
    appendEscaped<false>(out, utf8, maxLength);
    // True when the text begins or ends with a blank, which the caller must then mark for keeping.
    return !utf8.empty() && (isSpace(utf8.front()) || isSpace(utf8.back()));
}

void appendXmlAttribute(std::string &out, std::string_view utf8)
{
    appendEscaped<true>(out, utf8, kMaxTextLength);
}

RowWriter::RowWriter(int columns)
{
    m_names.reserve(size_t(columns));
    for (int c = 0; c < columns; ++c)
        m_names.push_back(columnName(c));
}

void RowWriter::appendRef(std::string &out, int column, std::string_view rowNumber)
{
    appendLiteral(out, "<c r=\"");
    if (size_t(column) >= m_names.size()) // a row wider than its header
        for (int c = int(m_names.size()); c <= column; ++c)
            m_names.push_back(columnName(c));
    out.append(m_names[size_t(column)]);
    out.append(rowNumber.data(), rowNumber.size());
    out.push_back('"');
}

void RowWriter::appendTextCell(std::string &out, int column, std::string_view rowNumber, std::string_view utf8, int style)
{
    // An empty text writes no cell. Since the other cells carry their own reference, a gap does
    // not shift them.
    if (utf8.empty())
        return;
    appendRef(out, column, rowNumber);
    if (style != Plain) {
        appendLiteral(out, " s=\"");
        appendNumber(out, style);
        out.push_back('"');
    }
    // Where the text starts is only known once it is written: a blank marks the place of the
    // attribute an edge blank needs.
    appendLiteral(out, " t=\"inlineStr\"><is><t>");
    const size_t textAt = out.size();
    // textAt - 1 is the place just before the ">" of the t tag, so the attribute lands inside the
    // tag.
    if (appendXmlText(out, utf8))
        out.insert(textAt - 1, " xml:space=\"preserve\"");
    appendLiteral(out, "</t></is></c>");
}

void RowWriter::appendCell(std::string &out, int column, std::string_view rowNumber, const Cell &cell, int textStyle)
{
    // Leaves the v element open: the kinds that use it add their value and break to the shared
    // closing tags at the end, while the empty and text kinds return before them.
    const auto numberCell = [&](int style) {
        appendRef(out, column, rowNumber);
        appendLiteral(out, " s=\"");
        appendNumber(out, style);
        appendLiteral(out, "\"><v>");
    };
    switch (cell.kind) {
    case Cell::Kind::Empty: return;
    case Cell::Kind::Text: {
        if (cell.text.isEmpty())
            return;
        const QByteArray utf8 = cell.text.toUtf8();
        appendTextCell(out, column, rowNumber, std::string_view(utf8.constData(), size_t(utf8.size())),
                       textStyle >= 0 ? textStyle : (cell.bold ? Bold : Plain));
        return;
    }
    case Cell::Kind::Utf8:
        appendTextCell(out, column, rowNumber, cell.utf8, textStyle >= 0 ? textStyle : (cell.bold ? Bold : Plain));
        return;
    case Cell::Kind::Integer:
        numberCell(Integer);
        appendNumber(out, cell.number);
        break;
    case Cell::Kind::Money:
        numberCell(cell.bold ? MoneyBold : Money);
        // The file wants a decimal point whatever the locale; the style decides how the amount is
        // shown.
        spreadsheet::appendCents(out, cell.number, '.');
        break;
    case Cell::Kind::Date:
        numberCell(Date);
        // A date is stored as a number of days from the epoch, and the date style makes it
        // readable.
        appendNumber(out, cell.date.toJulianDay() - kEpochJulianDay);
        break;
    }
    appendLiteral(out, "</v></c>");
}

void RowWriter::appendRow(std::string &out, qint64 rowNumber, const std::vector<Cell> &cells, int textStyle)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, rowNumber);
    const std::string_view number(buf, size_t(r.ptr - buf));
    appendLiteral(out, "<row r=\"");
    out.append(number.data(), number.size());
    appendLiteral(out, "\">");
    for (size_t c = 0; c < cells.size(); ++c)
        appendCell(out, int(c), number, cells[c], textStyle);
    appendLiteral(out, "</row>");
}

} // namespace spreadsheet::xlsx
