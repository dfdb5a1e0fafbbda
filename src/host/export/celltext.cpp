#include "host/export/celltext.h"

namespace spreadsheet {

namespace {

void appendTwoDigits(QByteArray &out, int value)
{
    out.append(char('0' + value / 10));
    out.append(char('0' + value % 10));
}

void appendDate(QByteArray &out, const QDate &date)
{
    appendTwoDigits(out, date.day());
    out.append('/');
    appendTwoDigits(out, date.month());
    out.append('/');
    out.append(QByteArray::number(date.year()));
}

} // namespace

void appendCents(QByteArray &out, qint64 cents)
{
    // Whole cents are exact: no floating point on the way to the text.
    quint64 magnitude = cents < 0 ? quint64(-(cents + 1)) + 1 : quint64(cents);
    if (cents < 0)
        out.append('-');
    out.append(QByteArray::number(magnitude / 100));
    out.append(',');
    appendTwoDigits(out, int(magnitude % 100));
}

void appendCellText(QByteArray &out, const Cell &cell)
{
    switch (cell.kind) {
    case Cell::Kind::Empty: return;
    case Cell::Kind::Text: out.append(cell.text.toUtf8()); return;
    case Cell::Kind::Utf8: out.append(cell.utf8.data(), qsizetype(cell.utf8.size())); return;
    case Cell::Kind::Integer: out.append(QByteArray::number(cell.number)); return;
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
    QByteArray out;
    appendCellText(out, cell);
    return QString::fromLatin1(out);
}

} // namespace spreadsheet
