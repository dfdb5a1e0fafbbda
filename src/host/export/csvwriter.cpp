#include "host/export/csvwriter.h"

#include "host/export/celltext.h"

#include <QIODevice>

namespace spreadsheet {

namespace {

constexpr qint64 kProgressEvery = 2000;
constexpr qsizetype kFlushAt = 1 << 20;

bool needsQuotes(std::string_view text)
{
    if (text.empty())
        return false;
    if (text.front() == ' ' || text.back() == ' ')
        return true;
    return text.find_first_of(";\"\n\r") != std::string_view::npos;
}

void appendUtf8(QByteArray &out, std::string_view utf8)
{
    if (!needsQuotes(utf8)) {
        out.append(utf8.data(), qsizetype(utf8.size()));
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

void appendText(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    appendUtf8(out, std::string_view(utf8.constData(), size_t(utf8.size())));
}

} // namespace

void appendCsvField(QByteArray &out, const Cell &cell)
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
    if (progress && !progress(0, total))
        return WriteStatus::Cancelled;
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
