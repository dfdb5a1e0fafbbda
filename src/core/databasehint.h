#pragma once

#include <QString>

namespace core {

// What to do about a failure of the database, in Portuguese, read from the text the SQL driver
// gave (SQLite or PostgreSQL): "dê ao usuário do servidor permissão de escrita…". Empty when
// the text is not one of the failures known here.
QString databaseAdvice(const QString &libraryText);

// "<what failed>: <advice> (<library text>)", or "<what failed> (<library text>)" when there
// is no advice: the person reads what to do, the administrator finds the library's own text.
QString databaseFailureText(const QString &whatFailed, const QString &libraryText);

} // namespace core
