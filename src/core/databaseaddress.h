#pragma once

#include "core/expected.h"

#include <QString>

namespace core {

// Where a database is, as the workstation (its shared database) and the application server
// (--database) are both given it, read one way for both:
// - an SQLite file: a plain path, optionally written "sqlite:<path>";
// - PostgreSQL: "postgresql://[user[:password]@][host][:port][/database][?name=value&...]"
//   ("postgres://" too). The query may name host (a host name or a socket directory), port, user,
//   password and the libpq connection options listed in databaseaddress.cpp; anything else is
//   refused. Left out, host and port are libpq's defaults (local socket, 5432) and the database
//   is the user's name, as libpq does.
// The password is kept for the connection only: redacted() and redact() are the only forms that
// may be shown or logged.
struct DatabaseAddress
{
    enum class Kind { SQLite, PostgreSQL };

    Kind kind = Kind::SQLite;
    QString sqlitePath;     // SQLite
    QString host;           // PostgreSQL: "" for libpq's default; a socket directory starts with '/'
    int port = 0;           // 0 for libpq's default
    QString database;
    QString user;
    QString password;
    QString connectOptions; // QPSQL connect options ("sslmode=require;connect_timeout=5")

    bool isPostgres() const { return kind == Kind::PostgreSQL; }
    QString dialect() const { return isPostgres() ? QStringLiteral("postgres") : QStringLiteral("sqlite"); }
    // The address without its password: the SQLite path, or the URL with "***" for the password
    // and without connection options.
    QString redacted() const;

    static Expected<DatabaseAddress> parse(const QString &address);
    // The address as it may be shown, also when it does not parse.
    static QString redact(const QString &address);
};

} // namespace core
