#pragma once

#include "host/hostexport.h"
#include "host/export/spreadsheet.h"

#include <string>

class QIODevice;

// CSV as Brazilian spreadsheets open it: UTF-8 with a byte-order mark, ';' between fields,
// decimal comma, dates dd/mm/aaaa, fields quoted when they hold ';', '"', a line break or
// edge spaces. A workbook of several sheets becomes blocks one after the other, each with its
// title lines and header row, a blank line between blocks. The rows are put into text a few
// thousand at a time on several threads (SheetRows::row is called from them) and written in
// their order.
namespace spreadsheet {

enum class WriteStatus { Written, Cancelled, Failed };

GESTAO_HOST_EXPORT WriteStatus writeCsv(const Workbook &book, QIODevice &out, const Progress &progress = {});
// One field as it goes between the separators (quoted when needed).
GESTAO_HOST_EXPORT void appendCsvField(std::string &out, const Cell &cell);

} // namespace spreadsheet
