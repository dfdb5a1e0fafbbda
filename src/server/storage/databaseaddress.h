#pragma once

#include "core/expected.h"

#include <QString>

namespace server {

// What --database names: an SQLite file path (the embedded default) or a postgresql:// URL.
// The URL may carry a password; only redacted() is ever shown or logged.
struct DatabaseAddress
{
    enum class Kind { Sqlite, Postgres };

    Kind kind = Kind::Sqlite;
    QString sqlitePath;
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString database;
    QString connectOptions; // QPSQL options from the URL's query (a known, harmless subset)

    bool isPostgres() const { return kind == Kind::Postgres; }
    QString redacted() const;

    static core::Expected<DatabaseAddress> parse(const QString &text);
};

} // namespace server
