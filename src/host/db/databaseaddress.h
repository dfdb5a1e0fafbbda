#pragma once

#include "host/hostexport.h"
#include "core/expected.h"

#include <QString>

// Where the shared database is: an SQLite file path, or a PostgreSQL URL
// "postgresql://user:password@host:port/database?option=value". The password is kept for the
// connection only; redacted() is the only form that may be shown or logged.
struct GESTAO_HOST_EXPORT DatabaseAddress
{
    enum class Kind { SQLite, PostgreSQL };

    Kind kind = Kind::SQLite;
    QString path;     // SQLite
    QString host;     // PostgreSQL
    int port = 5432;
    QString database;
    QString user;
    QString password;
    QString options;  // QPSQL connect options ("sslmode=require;connect_timeout=5")

    bool isPostgres() const { return kind == Kind::PostgreSQL; }
    QString dialect() const { return isPostgres() ? QStringLiteral("postgres") : QStringLiteral("sqlite"); }
    QString redacted() const;

    static core::Expected<DatabaseAddress> parse(const QString &address);
    // The address as it may be shown, also when it does not parse.
    static QString redact(const QString &address);
};
