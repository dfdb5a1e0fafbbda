#pragma once

#include "host/hostexport.h"
#include "host/export/spreadsheet.h"

#include <QString>

#include <string>

// A cell as text that Brazilian spreadsheets read back as the same value: decimal comma and no
// thousands separator (a pasted "1.234,56" is read as text by some of them), dates dd/mm/aaaa.
namespace spreadsheet {

GESTAO_HOST_EXPORT QString cellText(const Cell &cell);
// The same, appended as UTF-8 (the CSV writer's path, no QString on the way).
GESTAO_HOST_EXPORT void appendCellText(std::string &out, const Cell &cell);
// "-1234,56" from whole cents (the sheet XML asks for '.' as the separator).
GESTAO_HOST_EXPORT void appendCents(std::string &out, qint64 cents, char decimalSeparator = ',');

} // namespace spreadsheet
