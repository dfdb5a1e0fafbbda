#pragma once

#include "host/hostexport.h"
#include "host/export/csvwriter.h"
#include "host/export/spreadsheet.h"

#include <QString>

// XLSX through libxlsxwriter, row by row (its constant-memory mode): real number and date
// cells, money as "#,##0.00", dates as dd/mm/aaaa, a bold header row that stays in view
// (frozen) and carries the filter buttons, title lines above it.
namespace spreadsheet {

// Writes the file at path (created or truncated). error gets the library's reason on failure.
GESTAO_HOST_EXPORT WriteStatus writeXlsx(const Workbook &book, const QString &path, const Progress &progress = {},
                                         QString *error = nullptr);
// A valid, unique sheet name: at most 31 characters, none of []:*?/\ .
GESTAO_HOST_EXPORT QString sheetName(const QString &wanted, const QStringList &taken);

} // namespace spreadsheet
