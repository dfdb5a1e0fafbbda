#include "host/export/csvwriter.h"

#include "host/export/celltext.h"

#include <QIODevice>

namespace spreadsheet {

namespace {

constexpr qint64 kProgressEvery = 2000;
constexpr qsizetype kFlushAt = 1 << 20;

bool needsQuotes(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    if (text.front() == ' ' || text.back() == ' ')
        return true;
    for (const char c : text) {
        if (c == ';' || c == '"' || c == '\n' || c == '\r')
            return true;
    }
    return false;
}

void appendText(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    if (!needsQuotes(utf8)) {
        out.append(utf8);
        return;
    }
    out.append('"');
    for (const char c : utf8) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

} // namespace

void appendCsvField(QByteArray &out, const Cell &cell)
{
    if (cell.kind == Cell::Kind::Text)
        appendText(out, cell.text);
    else
        appendCellText(out, cell); // numbers and dates hold no separator
}

WriteStatus writeCsv(const Workbook &book, QIODevice &out, const Progress &progress)
{
    QByteArray buffer;
    buffer.reserve(kFlushAt + 4096);
    buffer.append("\xEF\xBB\xBF");
    const auto flush = [&] {
        if (out.write(buffer) != buffer.size())
            return false;
        buffer.clear();
        return true;
    };
    const qint64 total = book.totalRows();
    qint64 done = 0;
    std::vector<Cell> cells;
    for (int s = 0; s < book.sheets.size(); ++s) {
        const Sheet &sheet = book.sheets[s];
        if (s > 0)
            buffer.append("\r\n");
        for (const QString &line : sheet.titleLines) {
            appendText(buffer, line);
            buffer.append("\r\n");
        }
        for (int c = 0; c < sheet.columns.size(); ++c) {
            if (c > 0)
                buffer.append(';');
            appendText(buffer, sheet.columns[c].title);
        }
        buffer.append("\r\n");
        const int rows = sheet.rows ? sheet.rows->rowCount() : 0;
        for (int r = 0; r < rows; ++r) {
            cells.clear();
            sheet.rows->row(r, cells);
            const int width = qMax(int(sheet.columns.size()), int(cells.size()));
            for (int c = 0; c < width; ++c) {
                if (c > 0)
                    buffer.append(';');
                if (c < int(cells.size()))
                    appendCsvField(buffer, cells[size_t(c)]);
            }
            buffer.append("\r\n");
            ++done;
            if (buffer.size() >= kFlushAt && !flush())
                return WriteStatus::Failed;
            if (progress && done % kProgressEvery == 0 && !progress(done, total))
                return WriteStatus::Cancelled;
        }
    }
    if (!flush())
        return WriteStatus::Failed;
    if (progress)
        progress(total, total);
    return WriteStatus::Written;
}

} // namespace spreadsheet
