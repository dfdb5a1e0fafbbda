#pragma once

#include "host/hostexport.h"

#include <QString>
#include <QUrl>

// The manual: HTML pages installed with the program, opened in the desktop's browser through
// the UI services. The folder is GESTAO_MANUAL_DIR when set, otherwise share/gestao/manual next
// to the programs (the build tree has the same layout as an installation).
namespace manual {

GESTAO_HOST_EXPORT QString folder();
// The address of a page ("lancamentos.html"; empty: the first page).
GESTAO_HOST_EXPORT QUrl pageUrl(const QString &page = {});
// Opens the page (the first page when that page is missing). Shows a Portuguese message and
// returns false when the manual is not installed or no browser opened it.
GESTAO_HOST_EXPORT bool open(const QString &page = {});

} // namespace manual
