#pragma once

#include "host/hostexport.h"
#include "host/export/spreadsheet.h"

#include <QDate>
#include <QString>

// Writing a workbook to the file the person chose: the format from the file's suffix, the file
// replaced only when complete, a progress indication with Cancel through the UI services.
namespace spreadsheet {

struct Outcome
{
    enum class Status { Written, Cancelled, Failed };
    Status status = Status::Failed;
    QString error; // Portuguese, for the person (Failed)

    bool written() const { return status == Status::Written; }
};

// The save dialog's filter; the first entry is the default.
GESTAO_HOST_EXPORT QString fileFilter();
// CSV for a ".csv" suffix, XLSX otherwise.
GESTAO_HOST_EXPORT Format formatOf(const QString &path);
// The path with ".xlsx" added when it has neither of the two suffixes.
GESTAO_HOST_EXPORT QString withSuffix(const QString &path);
// A title as a file name: "Livro Caixa" gives "livro-caixa" (no accents, no blanks).
GESTAO_HOST_EXPORT QString fileNameOf(const QString &title);
// "<prefix>-2026-11-15-a-2027-01-14.xlsx"; a missing date leaves its part out.
GESTAO_HOST_EXPORT QString periodFileName(const QString &prefix, const QDate &from, const QDate &to,
                                          Format format = Format::Xlsx);

// Writes the workbook to path (temporary file, then rename). Progress may stop it.
GESTAO_HOST_EXPORT Outcome writeWorkbook(const Workbook &book, const QString &path, const Progress &progress = {});
// The same behind the progress indication of the UI services (title, "Linha x de y", Cancelar).
// The writing runs on a thread of its own: the rows must not change until it returns.
GESTAO_HOST_EXPORT Outcome writeWorkbookShowingProgress(const Workbook &book, const QString &path,
                                                        const QString &title);

} // namespace spreadsheet
