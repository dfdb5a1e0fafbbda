#pragma once

#include "host/hostexport.h"
#include "host/export/csvwriter.h"
#include "host/export/spreadsheet.h"

#include <QString>

class QIODevice;

// XLSX written here, row by row: real number and date cells, money as "#,##0.00", dates as
// dd/mm/aaaa, a bold header row that stays in view (frozen) and carries the filter buttons,
// title lines above it. The sheets' XML is made and compressed in pieces on several threads
// (SheetRows::row is called from them) and written in order into the ZIP package.
namespace spreadsheet {

// Writes the package to out (a new, seekable file). error gets the reason on failure.
GESTAO_HOST_EXPORT WriteStatus writeXlsx(const Workbook &book, QIODevice &out, const Progress &progress = {},
                                         QString *error = nullptr);
// A valid, unique sheet name: at most 31 characters, none of []:*?/\ .
GESTAO_HOST_EXPORT QString sheetName(const QString &wanted, const QStringList &taken);

} // namespace spreadsheet
