#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariantList>

#include <memory>

struct sqlite3_stmt;

namespace server {

class Database;

// A read of an SQLite connection through the library itself, for the one answer big enough
// for the SQL module's per-value conversions to show (the list): texts come out as the UTF-8
// the wire wants, with no trip through QString. Every value is bound, never pasted. Throws
// StorageError.
class SqliteReader
{
public:
    // Null when the connection is not an SQLite one this build can reach, or a value has a
    // type this reader does not bind: the caller then reads through the SQL module.
    static std::unique_ptr<SqliteReader> open(Database &db, const QString &sqlTemplate, const QVariantList &values);
    ~SqliteReader();
    SqliteReader(const SqliteReader &) = delete;
    SqliteReader &operator=(const SqliteReader &) = delete;

    bool next(); // false after the last row
    bool isNull(int column) const;
    qint64 integer(int column) const;
    // The text of a column (empty for null), valid until the next row.
    QByteArrayView utf8(int column) const;

private:
    explicit SqliteReader(sqlite3_stmt *statement) : m_statement(statement) {}
    sqlite3_stmt *m_statement = nullptr;
};

} // namespace server
