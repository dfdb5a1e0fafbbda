#include "host/export/csvwriter.h"

#include "host/export/celltext.h"
#include "host/export/orderedpieces.h"

#include <QIODevice>

#include <algorithm>
#include <string_view>
#include <vector>

namespace spreadsheet {

namespace {

constexpr int kRowsPerPiece = 8192;

bool needsQuotes(std::string_view text)
{
    if (text.empty())
        return false;
    if (text.front() == ' ' || text.back() == ' ')
        return true;
    for (const char c : text) // one pass: find_first_of would search the four for every byte
        if (c == ';' || c == '"' || c == '\n' || c == '\r')
            return true;
    return false;
}

void appendUtf8(std::string &out, std::string_view utf8)
{
    if (!needsQuotes(utf8)) {
        out.append(utf8.data(), utf8.size());
        return;
    }
    out.push_back('"');
    for (const char c : utf8) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void appendText(std::string &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    appendUtf8(out, std::string_view(utf8.constData(), size_t(utf8.size())));
}

// The title lines and the header row of a block (a blank line before every block but the first).
void appendHead(std::string &out, const Sheet &sheet, bool first)
{
    if (!first)
        out.append("\r\n");
    for (const QString &line : sheet.titleLines) {
        appendText(out, line);
        out.append("\r\n");
    }
    for (int c = 0; c < sheet.columns.size(); ++c) {
        if (c > 0)
            out.push_back(';');
        appendText(out, sheet.columns[c].title);
    }
    out.append("\r\n");
}

} // namespace

void appendCsvField(std::string &out, const Cell &cell)
{
    if (cell.kind == Cell::Kind::Text)
        appendText(out, cell.text);
    else if (cell.kind == Cell::Kind::Utf8)
        appendUtf8(out, cell.utf8);
    else
        appendCellText(out, cell); // numbers and dates hold no separator
}

WriteStatus writeCsv(const Workbook &book, QIODevice &out, const Progress &progress)
{
    const qint64 total = book.totalRows();
    if (progress && !progress(0, total))
        return WriteStatus::Cancelled;

    // Each block as pieces: its head with the first rows, then the rest a few thousand at a time.
    struct PieceOf
    {
        int sheet;
        int firstRow;
        int rows;
    };
    std::vector<PieceOf> pieces;
    for (int s = 0; s < book.sheets.size(); ++s) {
        const int rows = book.sheets[s].rows ? std::max(book.sheets[s].rows->rowCount(), 0) : 0;
        int r = 0;
        do {
            const int n = std::min(kRowsPerPiece, rows - r);
            pieces.push_back({s, r, n});
            r += n;
        } while (r < rows);
    }

    if (pieces.empty()) // no block at all: the file still says it is UTF-8
        return out.write("\xEF\xBB\xBF", 3) == 3 ? WriteStatus::Written : WriteStatus::Failed;

    const auto make = [&](int index, Piece &piece) {
        const PieceOf &of = pieces[size_t(index)];
        const Sheet &sheet = book.sheets[of.sheet];
        std::string &text = piece.bytes;
        text.reserve(size_t(of.rows) * 24 * size_t(std::max<qsizetype>(sheet.columns.size(), 1)) + 256);
        if (index == 0)
            text.append("\xEF\xBB\xBF");
        if (of.firstRow == 0)
            appendHead(text, sheet, of.sheet == 0);
        std::vector<Cell> cells;
        for (int r = of.firstRow; r < of.firstRow + of.rows; ++r) {
            cells.clear();
            sheet.rows->row(r, cells);
            const size_t width = std::max(size_t(sheet.columns.size()), cells.size());
            for (size_t c = 0; c < width; ++c) {
                if (c > 0)
                    text.push_back(';');
                if (c < cells.size())
                    appendCsvField(text, cells[c]);
            }
            text.append("\r\n");
        }
    };
    qint64 done = 0;
    bool writeFailed = false;
    const auto take = [&](int index, Piece &piece) {
        if (out.write(piece.bytes.data(), qint64(piece.bytes.size())) != qint64(piece.bytes.size())) {
            writeFailed = true;
            return false;
        }
        done += pieces[size_t(index)].rows;
        return !progress || pieces[size_t(index)].rows == 0 || progress(done, total);
    };
    if (!runInOrder(int(pieces.size()), threadsFor(int(pieces.size())), make, take))
        return writeFailed ? WriteStatus::Failed : WriteStatus::Cancelled;
    return WriteStatus::Written;
}

} // namespace spreadsheet
