#pragma once

#include <QString>

namespace server {

// One line on standard error, prefixed with the program name and the time; safe from any
// thread. Never give it a database address except core::DatabaseAddress::redacted().
void logLine(const QString &text);
// Silences logLine (in-process benchmarks and tests).
void setLogEnabled(bool enabled);

} // namespace server
