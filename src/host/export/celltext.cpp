#include "host/export/celltext.h"

#include <charconv>

namespace spreadsheet {

namespace {

void appendNumber(std::string &out, qint64 value)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, size_t(r.ptr - buf));
}

void appendTwoDigits(std::string &out, int value)
{
    out.push_back(char('0' + value / 10));
    out.push_back(char('0' + value % 10));
}

void appendDate(std::string &out, const QDate &date)
{
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    appendTwoDigits(out, day);
    out.push_back('/');
    appendTwoDigits(out, month);
    out.push_back('/');
    appendNumber(out, year);
}

} // namespace

void appendCents(std::string &out, qint64 cents, char decimalSeparator)
{
    // Whole cents are exact: no floating point on the way to the text.
    const quint64 magnitude = cents < 0 ? quint64(-(cents + 1)) + 1 : quint64(cents);
    if (cents < 0)
        out.push_back('-');
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, magnitude / 100);
    out.append(buf, size_t(r.ptr - buf));
    out.push_back(decimalSeparator);
    appendTwoDigits(out, int(magnitude % 100));
}

void appendCellText(std::string &out, const Cell &cell)
{
    switch (cell.kind) {
    case Cell::Kind::Empty: return;
    case Cell::Kind::Text: {
        const QByteArray utf8 = cell.text.toUtf8();
        out.append(utf8.constData(), size_t(utf8.size()));
        return;
    }
    case Cell::Kind::Utf8: out.append(cell.utf8.data(), cell.utf8.size()); return;
    case Cell::Kind::Integer: appendNumber(out, cell.number); return;
    case Cell::Kind::Money: appendCents(out, cell.number); return;
    case Cell::Kind::Date: appendDate(out, cell.date); return;
    }
}

QString cellText(const Cell &cell)
{
    if (cell.kind == Cell::Kind::Text)
        return cell.text;
    if (cell.kind == Cell::Kind::Utf8)
        return QString::fromUtf8(cell.utf8.data(), qsizetype(cell.utf8.size()));
    std::string out;
    appendCellText(out, cell);
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace spreadsheet
