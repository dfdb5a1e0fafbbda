#pragma once

#include "host/hostexport.h"
#include "host/export/spreadsheet.h"

#include <string>
#include <string_view>
#include <vector>

// The cells of a worksheet as SpreadsheetML, written straight into a byte buffer: numbers as
// number cells, money and dates with their styles (dates as day serials), texts inline with
// their accents, XML-escaped.
namespace spreadsheet::xlsx {

// The cell styles of styles.xml, by their index there.
enum Style : int { Plain = 0, Title = 1, Header = 2, HeaderRight = 3, Money = 4, MoneyBold = 5, Date = 6,
                   Integer = 7, Bold = 8 };

// Days from the spreadsheet epoch (30/12/1899) to the Julian day number.
constexpr qint64 kEpochJulianDay = 2415019;
// The most characters a cell holds; longer texts are cut there.
constexpr int kMaxTextLength = 32767;

// "A", "B", ..., "Z", "AA", ... for a 0-based column.
GESTAO_HOST_EXPORT std::string columnName(int column);

// UTF-8 as XML text: & < > escaped, a carriage return kept as a character reference, the
// characters XML cannot carry (other control characters, U+FFFE, U+FFFF) as the format's
// "_xHHHH_" escapes and a literal "_xHHHH_" protected so it reads back as written; bytes that
// are not UTF-8 become U+FFFD. At most maxLength characters. Returns whether the text begins or
// ends with white space (it needs xml:space="preserve").
GESTAO_HOST_EXPORT bool appendXmlText(std::string &out, std::string_view utf8, int maxLength = kMaxTextLength);
// The same for an attribute value (quotes escaped too).
GESTAO_HOST_EXPORT void appendXmlAttribute(std::string &out, std::string_view utf8);

// Writes rows of a sheet: "<row r=..>" with its cells, each with its reference.
class GESTAO_HOST_EXPORT RowWriter
{
public:
    explicit RowWriter(int columns);

    // rowNumber is 1-based, as in the file. A Text or Utf8 cell with style < 0 takes Plain
    // (Bold when the cell is bold); numbers and dates take their own style.
    void appendRow(std::string &out, qint64 rowNumber, const std::vector<Cell> &cells, int textStyle = -1);
    // A cell of text in the given style.
    void appendTextCell(std::string &out, int column, std::string_view rowNumber, std::string_view utf8, int style);

private:
    void appendRef(std::string &out, int column, std::string_view rowNumber);
    void appendCell(std::string &out, int column, std::string_view rowNumber, const Cell &cell, int textStyle);

    std::vector<std::string> m_names;
};

} // namespace spreadsheet::xlsx
