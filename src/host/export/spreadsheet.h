#pragma once

#include "host/hostexport.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <string_view>
#include <vector>

// What the spreadsheet writers write: sheets of typed cells, read row by row from a source so a
// list of 100,000 postings is never copied into a second table. The writers know formats, not
// postings; the screens decide which columns and rows a sheet holds.
namespace spreadsheet {

struct Cell
{
    // Utf8: a text given as its UTF-8 bytes, read in place from where it is stored (a list's
    // rows); the bytes must outlive the writing of the row.
    enum class Kind { Empty, Text, Integer, Money, Date, Utf8 };

    Kind kind = Kind::Empty;
    QString text;      // Text
    std::string_view utf8; // Utf8
    qint64 number = 0; // Integer, or Money in whole cents
    QDate date;        // Date
    bool bold = false; // headings and totals lines

    static Cell ofText(QString value, bool bold = false) { return {Kind::Text, std::move(value), {}, 0, {}, bold}; }
    static Cell ofUtf8(std::string_view value) { return {Kind::Utf8, {}, value, 0, {}, false}; }
    static Cell ofInteger(qint64 value) { return {Kind::Integer, {}, {}, value, {}, false}; }
    static Cell ofCents(qint64 cents, bool bold = false) { return {Kind::Money, {}, {}, cents, {}, bold}; }
    static Cell ofDate(const QDate &value) { return value.isValid() ? Cell{Kind::Date, {}, {}, 0, value, false} : Cell{}; }
};

struct Column
{
    QString title;
    Cell::Kind kind = Cell::Kind::Text;
    int width = 12; // in characters
};

// The rows of one sheet, handed out one at a time (cells in column order; fewer cells than
// columns leave the rest empty).
class GESTAO_HOST_EXPORT SheetRows
{
public:
    virtual ~SheetRows();
    virtual int rowCount() const = 0;
    virtual void row(int index, std::vector<Cell> &cells) const = 0;
};

struct Sheet
{
    QString name;            // sheet tab (made valid and unique by the XLSX writer)
    QStringList titleLines;  // above the header row (report heading), may be empty
    QList<Column> columns;   // the header row
    const SheetRows *rows = nullptr; // not owned
};

struct Workbook
{
    QList<Sheet> sheets;

    qint64 totalRows() const
    {
        qint64 n = 0;
        for (const Sheet &s : sheets)
            n += s.rows ? s.rows->rowCount() : 0;
        return n;
    }
};

enum class Format { Xlsx, Csv };

// Called now and then with the rows written so far and the total; false stops the writing
// (the target is left as it was).
using Progress = std::function<bool(qint64 done, qint64 total)>;

} // namespace spreadsheet
