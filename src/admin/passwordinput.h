#pragma once

#include <QString>

#include <cstdio>
#include <optional>

namespace admin {

// Reads a new password: from a terminal twice, without echo; from anything else (a pipe, a
// file: scripts) one line. Never from the command line. Nothing when the input ended, or the
// two entries on a terminal differ (error says which).
std::optional<QString> readNewPassword(std::FILE *in, std::FILE *prompt, QString *error);

} // namespace admin
