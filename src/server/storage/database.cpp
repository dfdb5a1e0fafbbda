/*
 * Opens a PostgreSQL or SQLite connection through Qt, sets up its session and runs statement
 * templates on it. run() does the central work: it finds or prepares the query for a template,
 * binds the values and executes; exec(), rows() and scalar() read its result and finish it. A
 * failed statement ends in fail(), which decides whether the connection counts as broken before it
 * throws.
 */
#include "server/storage/database.h"

#include "server/storage/storageerror.h"

#include "core/databasehint.h"

#include <QFileInfo>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <map>

#include <sqlite3.h>

namespace server {

namespace {

WriterQueue *sqliteWriterQueue(const QString &path)
{
    static QMutex guard;
    static std::map<QString, std::unique_ptr<WriterQueue>> queues;
    const QString key = QFileInfo(path).absoluteFilePath();
    QMutexLocker locker(&guard);
    auto &slot = queues[key];
    if (!slot)
        slot = std::make_unique<WriterQueue>();
    return slot.get();
}

} // namespace

Database::Database(const core::DatabaseAddress &address, const QString &connectionName)
    : m_address(address), m_dialect(address.isPostgres()), m_connectionName(connectionName)
{
    if (address.isPostgres()) {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        m_db.setHostName(address.host);
        if (address.port > 0)
            m_db.setPort(address.port);
        m_db.setUserName(address.user);
        m_db.setPassword(address.password);
        m_db.setDatabaseName(address.database);
        m_db.setConnectOptions(address.connectOptions);
    } else {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        m_db.setDatabaseName(address.sqlitePath);
        // Another server process on the same file may hold the write lock for a moment.
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
        m_writerQueue = sqliteWriterQueue(address.sqlitePath);
    }
    if (!m_db.open()) {
        // The driver's text names host, port and database, never the password.
        const QString detail = m_db.lastError().text();
        // Qt wants no QSqlDatabase copy left when a name is removed, so the member is emptied
        // first. The destructor does not run after this throw.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw StorageError(core::databaseFailureText(
            QStringLiteral("não foi possível abrir o banco de dados %1").arg(address.redacted()), detail));
    }
    // These settings belong to the session, so each new connection makes them again; ISO, YMD
    // matches the yyyy-MM-dd text of Dialect.
    if (address.isPostgres()) {
        execOnce(QStringLiteral("SET TIME ZONE 'UTC'"));
        execOnce(QStringLiteral("SET DateStyle = 'ISO, YMD'"));
    } else {
        execOnce(QStringLiteral("PRAGMA journal_mode=WAL"));
        // FULL: a save that was answered survives a crash of the machine, not only of the
        // process.
        execOnce(QStringLiteral("PRAGMA synchronous=FULL"));
        execOnce(QStringLiteral("PRAGMA foreign_keys=ON"));
        // Every connection has its own page cache, emptied whenever another one writes; reading
        // through a memory map spares a system call per page.
        execOnce(QStringLiteral("PRAGMA mmap_size=268435456"));
    }
}

Database::~Database()
{
    // Cached queries still use the driver, so they go before the connection is closed and its name
    // removed.
    m_cache.clear();
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void Database::fail(const QString &what, const QString &detail)
{
    m_broken = m_broken || !m_db.isOpen();
    // Inside a failed PostgreSQL transaction every statement is refused until rollback, so a ping
    // there would condemn a healthy connection.
    if (isPostgres() && !m_inTransaction) {
        // A lost server connection shows up as a failed statement; let the owner reopen.
        QSqlQuery ping(m_db);
        if (!ping.exec(QStringLiteral("SELECT 1")))
            m_broken = true;
    }
    throw StorageError(core::databaseFailureText(what, detail));
}

QSqlQuery &Database::run(const QString &sqlTemplate, const QVariantList &values)
{
    // The key is the unexpanded template. A miss may clear or grow the hash, so a reference from
    // an earlier call must not be used after running a new text.
    auto it = m_cache.find(sqlTemplate);
    if (it == m_cache.end()) {
        // Selections make texts of many lengths; keep the cache bounded.
        if (m_cache.size() > 256)
            m_cache.clear();
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.prepare(m_dialect.sql(sqlTemplate)))
            fail(QStringLiteral("falha ao preparar comando SQL"), q.lastError().text());
        it = m_cache.insert(sqlTemplate, q);
    }
    QSqlQuery &q = it.value();
    // The last user may have left rows unread; the statement is reset before new values are bound.
    q.finish();
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec()) {
        const QString detail = q.lastError().text();
        q.finish();
        fail(QStringLiteral("falha ao executar comando SQL"), detail);
    }
    return q;
}

int Database::exec(const QString &sqlTemplate, const QVariantList &values)
{
    QSqlQuery &q = run(sqlTemplate, values);
    // Read before finish(), after which Qt reports -1.
    const int affected = q.numRowsAffected();
    q.finish();
    return affected;
}

QList<QVariantList> Database::rows(const QString &sqlTemplate, const QVariantList &values)
{
    QSqlQuery &q = run(sqlTemplate, values);
    QList<QVariantList> out;
    const int columns = q.record().count();
    while (q.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(q.value(c));
        out.append(std::move(row));
    }
    // An unfinished SELECT would keep SQLite's read transaction open.
    q.finish();
    return out;
}

QVariant Database::scalar(const QString &sqlTemplate, const QVariantList &values)
{
    QSqlQuery &q = run(sqlTemplate, values);
    QVariant value;
    if (q.next())
        value = q.value(0);
    q.finish();
    return value;
}

sqlite3 *Database::sqliteHandle()
{
    if (isPostgres() || !m_db.driver())
        return nullptr;
    const QVariant h = m_db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

bool Database::engineInTransaction()
{
    sqlite3 *handle = sqliteHandle();
    if (!handle)
        return m_inTransaction;
    // SQLite leaves autocommit mode at BEGIN and returns to it when the transaction ends, so 0
    // means one is open.
    return sqlite3_get_autocommit(handle) == 0;
}

// Does not touch m_inTransaction; that flag changes only through setInTransaction().
void Database::control(const QString &statement)
{
    if (isPostgres())
        execOnce(statement);
    else
        exec(statement);
}

void Database::execOnce(const QString &sqlTemplate)
{
    QSqlQuery q(m_db);
    if (!q.exec(m_dialect.sql(sqlTemplate)))
        fail(QStringLiteral("falha ao executar comando SQL"), q.lastError().text());
}

} // namespace server
