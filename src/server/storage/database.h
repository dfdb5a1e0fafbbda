#pragma once

#include "core/databaseaddress.h"
#include "server/storage/dialect.h"
#include "server/storage/writerqueue.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>

#include <memory>

struct sqlite3;

namespace server {

// One database connection, used by one thread only. Statements are prepared once per
// connection and reused; every value is bound, never pasted into the text.
class Database
{
public:
    // Throws StorageError when the database cannot be opened.
    Database(const core::DatabaseAddress &address, const QString &connectionName);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const Dialect &dialect() const { return m_dialect; }
    const core::DatabaseAddress &address() const { return m_address; }
    bool isPostgres() const { return m_dialect.isPostgres(); }
    QSqlDatabase &handle() { return m_db; }

    // Runs a statement (markers of Dialect expanded) with the values bound in order and
    // returns the executed query, positioned before its first row. The query belongs to the
    // connection's cache: read it before running the same text again. Throws StorageError.
    QSqlQuery &run(const QString &sqlTemplate, const QVariantList &values = {});
    // Rows affected by an INSERT/UPDATE/DELETE.
    int exec(const QString &sqlTemplate, const QVariantList &values = {});
    // Every row, read and the statement finished (for small results).
    QList<QVariantList> rows(const QString &sqlTemplate, const QVariantList &values = {});
    // First column of the first row; null QVariant when there is no row.
    QVariant scalar(const QString &sqlTemplate, const QVariantList &values = {});
    // Transaction control (BEGIN, COMMIT, ROLLBACK): PostgreSQL cannot prepare these.
    void control(const QString &statement);
    // A statement run once (DDL): not cached.
    void execOnce(const QString &sqlTemplate);

    // The queue of the writers of this SQLite file in this process; null for PostgreSQL.
    WriterQueue *writerQueue() const { return m_writerQueue; }

    // After a failure the connection may be broken; the owner reopens it.
    bool broken() const { return m_broken; }
    void markBroken() { m_broken = true; }
    bool inTransaction() const { return m_inTransaction; }
    // Whether the engine itself still has a transaction open (SQLite ends one by itself on
    // some errors); for PostgreSQL, what inTransaction() says.
    bool engineInTransaction();
    // The SQLite library's own handle of this connection; null for PostgreSQL.
    sqlite3 *sqliteHandle();
    void setInTransaction(bool on) { m_inTransaction = on; }

private:
    [[noreturn]] void fail(const QString &what, const QString &detail);

    core::DatabaseAddress m_address;
    Dialect m_dialect;
    QString m_connectionName;
    QSqlDatabase m_db;
    QHash<QString, QSqlQuery> m_cache;
    WriterQueue *m_writerQueue = nullptr;
    bool m_broken = false;
    bool m_inTransaction = false;
};

} // namespace server
