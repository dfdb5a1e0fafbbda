#include "host/export/xlsxbook.h"

#include <QFile>

#include <string>

#include <xlsxwriter.h>

namespace spreadsheet {

namespace {

constexpr qint64 kProgressEvery = 2000;
// Days from the spreadsheet epoch (30/12/1899) to the Julian day number.
constexpr qint64 kEpochJulianDay = 2415019;
constexpr int kMaxText = 32767;

struct Formats
{
    lxw_format *title = nullptr;
    lxw_format *header = nullptr;
    lxw_format *headerRight = nullptr;
    lxw_format *money = nullptr;
    lxw_format *moneyBold = nullptr;
    lxw_format *date = nullptr;
    lxw_format *integer = nullptr;
    lxw_format *bold = nullptr;
};

Formats makeFormats(lxw_workbook *wb)
{
    Formats f;
    f.title = workbook_add_format(wb);
    format_set_bold(f.title);
    f.header = workbook_add_format(wb);
    format_set_bold(f.header);
    format_set_bottom(f.header, LXW_BORDER_THIN);
    format_set_bg_color(f.header, 0xDDE4EE);
    f.headerRight = workbook_add_format(wb);
    format_set_bold(f.headerRight);
    format_set_bottom(f.headerRight, LXW_BORDER_THIN);
    format_set_bg_color(f.headerRight, 0xDDE4EE);
    format_set_align(f.headerRight, LXW_ALIGN_RIGHT);
    f.money = workbook_add_format(wb);
    format_set_num_format(f.money, "#,##0.00");
    f.moneyBold = workbook_add_format(wb);
    format_set_num_format(f.moneyBold, "#,##0.00");
    format_set_bold(f.moneyBold);
    f.date = workbook_add_format(wb);
    format_set_num_format(f.date, "dd/mm/yyyy");
    f.integer = workbook_add_format(wb);
    format_set_num_format(f.integer, "0");
    f.bold = workbook_add_format(wb);
    format_set_bold(f.bold);
    return f;
}

lxw_error writeCell(lxw_worksheet *ws, lxw_row_t row, lxw_col_t col, const Cell &cell, const Formats &f)
{
    switch (cell.kind) {
    case Cell::Kind::Empty: return LXW_NO_ERROR;
    case Cell::Kind::Text: {
        if (cell.text.isEmpty())
            return LXW_NO_ERROR;
        const QByteArray utf8 = cell.text.left(kMaxText).toUtf8();
        return worksheet_write_string(ws, row, col, utf8.constData(), cell.bold ? f.bold : nullptr);
    }
    case Cell::Kind::Utf8: {
        if (cell.utf8.empty())
            return LXW_NO_ERROR;
        // The library wants a terminated string; one buffer serves every cell.
        static thread_local std::string text;
        text.assign(cell.utf8.substr(0, kMaxText * 4));
        return worksheet_write_string(ws, row, col, text.c_str(), nullptr);
    }
    case Cell::Kind::Integer: return worksheet_write_number(ws, row, col, double(cell.number), f.integer);
    case Cell::Kind::Money:
        return worksheet_write_number(ws, row, col, double(cell.number) / 100.0, cell.bold ? f.moneyBold : f.money);
    case Cell::Kind::Date:
        return worksheet_write_number(ws, row, col, double(cell.date.toJulianDay() - kEpochJulianDay), f.date);
    }
    return LXW_NO_ERROR;
}

QString libraryError(lxw_error e)
{
    return QString::fromUtf8(lxw_strerror(e));
}

} // namespace

QString sheetName(const QString &wanted, const QStringList &taken)
{
    QString base;
    for (const QChar c : wanted) {
        if (QStringLiteral("[]:*?/\\").contains(c))
            base.append(u'-');
        else
            base.append(c);
    }
    base = base.trimmed();
    if (base.startsWith(u'\''))
        base.remove(0, 1);
    if (base.isEmpty())
        base = QStringLiteral("Planilha");
    base = base.left(31);
    QString name = base;
    for (int n = 2; taken.contains(name, Qt::CaseInsensitive); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        name = base.left(31 - suffix.size()) + suffix;
    }
    return name;
}

WriteStatus writeXlsx(const Workbook &book, const QString &path, const Progress &progress, QString *error)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go to disk as they are written
    lxw_workbook *wb = workbook_new_opt(file.constData(), &options);
    if (!wb) {
        if (error)
            *error = QStringLiteral("a biblioteca de planilhas não abriu o arquivo");
        return WriteStatus::Failed;
    }
    const Formats f = makeFormats(wb);
    const qint64 total = book.totalRows();
    qint64 done = 0;
    QStringList names;
    std::vector<Cell> cells;
    lxw_error failure = LXW_NO_ERROR;
    bool cancelled = progress && !progress(0, total);

    for (const Sheet &sheet : book.sheets) {
        if (cancelled)
            break;
        names.append(sheetName(sheet.name, names));
        const QByteArray name = names.last().toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(wb, name.constData());
        if (!ws) {
            failure = LXW_ERROR_MEMORY_MALLOC_FAILED;
            break;
        }
        const int columns = int(sheet.columns.size());
        for (int c = 0; c < columns; ++c)
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), double(sheet.columns[c].width), nullptr);
        lxw_row_t row = 0;
        for (const QString &line : sheet.titleLines) {
            const QByteArray text = line.toUtf8();
            worksheet_write_string(ws, row++, 0, text.constData(), f.title);
        }
        if (!sheet.titleLines.isEmpty())
            ++row; // a blank line between the heading and the table
        const lxw_row_t headerRow = row;
        for (int c = 0; c < columns; ++c) {
            const Column &col = sheet.columns[c];
            const QByteArray text = col.title.toUtf8();
            const bool right = col.kind == Cell::Kind::Money || col.kind == Cell::Kind::Integer;
            worksheet_write_string(ws, headerRow, lxw_col_t(c), text.constData(), right ? f.headerRight : f.header);
        }
        const int rows = sheet.rows ? sheet.rows->rowCount() : 0;
        worksheet_freeze_panes(ws, headerRow + 1, 0);
        if (columns > 0)
            worksheet_autofilter(ws, headerRow, 0, headerRow + lxw_row_t(qMax(rows, 0)), lxw_col_t(columns - 1));
        for (int r = 0; r < rows && failure == LXW_NO_ERROR; ++r) {
            cells.clear();
            sheet.rows->row(r, cells);
            const lxw_row_t at = headerRow + 1 + lxw_row_t(r);
            for (size_t c = 0; c < cells.size(); ++c) {
                if (const lxw_error e = writeCell(ws, at, lxw_col_t(c), cells[c], f); e != LXW_NO_ERROR) {
                    failure = e;
                    break;
                }
            }
            ++done;
            if (progress && done % kProgressEvery == 0 && !progress(done, total)) {
                cancelled = true;
                break;
            }
        }
        if (failure != LXW_NO_ERROR || cancelled)
            break;
    }
    if (cancelled || failure != LXW_NO_ERROR) {
        lxw_workbook_free(wb); // nothing more is written; the caller drops the file
        if (failure != LXW_NO_ERROR && error)
            *error = libraryError(failure);
        return cancelled ? WriteStatus::Cancelled : WriteStatus::Failed;
    }
    if (const lxw_error e = workbook_close(wb); e != LXW_NO_ERROR) {
        if (error)
            *error = libraryError(e);
        return WriteStatus::Failed;
    }
    if (progress)
        progress(total, total);
    return WriteStatus::Written;
}

} // namespace spreadsheet
