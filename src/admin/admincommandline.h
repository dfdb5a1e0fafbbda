#pragma once

#include <QStringList>

#include <cstdio>

namespace admin {

// gestao-admin's whole run: arguments (without the program name), the password input and the
// output streams. Returns the exit code: 0 done, 1 refused or failed, 2 wrong usage.
int runAdmin(const QStringList &arguments, std::FILE *in, std::FILE *out, std::FILE *err);

QString adminHelpText();

} // namespace admin
