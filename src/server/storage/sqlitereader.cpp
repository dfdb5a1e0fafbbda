/*
 * Runs one SELECT on the SQLite handle that Qt's driver already holds, so it shares the SQL
 * module's connection and transaction. open() prepares and binds, next() steps, and the column
 * methods read the row that next() last stopped on, so they mean something only after it has
 * returned true.
 */
#include "server/storage/sqlitereader.h"

#include "core/databasehint.h"

#include "server/storage/database.h"
#include "server/storage/storageerror.h"

#include <QSqlDriver>

#include <sqlite3.h>

namespace server {

namespace {

[[noreturn]] void failWith(sqlite3 *handle, const QString &what)
{
    throw StorageError(core::databaseFailureText(what, QString::fromUtf8(sqlite3_errmsg(handle))));
}

} // namespace

std::unique_ptr<SqliteReader> SqliteReader::open(Database &db, const QString &sqlTemplate, const QVariantList &values)
{
    if (db.isPostgres() || !db.handle().driver())
        return nullptr;
    const QVariant h = db.handle().driver()->handle();
    // The cast below is valid only for a variant that holds exactly this pointer type, hence the
    // comparison by name.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    sqlite3 *handle = *static_cast<sqlite3 *const *>(h.constData());
    if (!handle)
        return nullptr;
    for (const QVariant &v : values) {
        const int t = v.typeId();
        if (!v.isNull() && t != QMetaType::QString && t != QMetaType::LongLong && t != QMetaType::Int
            && t != QMetaType::Double)
            return nullptr;
    }
    const QByteArray sql = db.dialect().sql(sqlTemplate).toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        failWith(handle, QStringLiteral("falha ao preparar comando SQL"));
    }
    // Owned from here on, so a bind that fails and throws still has its statement finalized by the
    // destructor.
    std::unique_ptr<SqliteReader> reader(new SqliteReader(statement));
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        int rc = SQLITE_OK;
        // Markers count from 1, hence i + 1, whereas result columns count from 0.
        if (v.isNull())
            rc = sqlite3_bind_null(statement, i + 1);
        else if (v.typeId() == QMetaType::QString) {
            const QByteArray text = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because text is destroyed at the end
            // of this block, before the first step.
            rc = sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        } else if (v.typeId() == QMetaType::Double)
            rc = sqlite3_bind_double(statement, i + 1, v.toDouble());
        else
            rc = sqlite3_bind_int64(statement, i + 1, v.toLongLong());
        if (rc != SQLITE_OK)
            failWith(handle, QStringLiteral("falha ao executar comando SQL"));
    }
    return reader;
}

SqliteReader::~SqliteReader()
{
    sqlite3_finalize(m_statement);
}

bool SqliteReader::next()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    failWith(sqlite3_db_handle(m_statement), QStringLiteral("falha ao executar comando SQL"));
}

bool SqliteReader::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

qint64 SqliteReader::integer(int column) const
{
    // sqlite3_column_int64 would cut a real towards zero: 1250.6 becomes 1251 here, not 1250.
    if (sqlite3_column_type(m_statement, column) == SQLITE_FLOAT)
        return qRound64(sqlite3_column_double(m_statement, column)); // as QVariant reads a real
    return sqlite3_column_int64(m_statement, column);
}

QByteArrayView SqliteReader::utf8(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    if (!text)
        return {};
    // The length is asked for after the text, so that it counts the UTF-8 bytes just produced.
    return QByteArrayView(text, sqlite3_column_bytes(m_statement, column));
}

} // namespace server
