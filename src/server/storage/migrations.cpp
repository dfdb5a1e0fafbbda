/*
 * Brings a database's schema up to the newest step, doing the version check, the pending steps and
 * their version rows inside one WriteTransaction. On PostgreSQL an advisory lock is taken before
 * that transaction and released after it, on success and on failure alike. The highest NRVERSAO in
 * SCHEMA_VERSION decides which steps are still pending.
 */
#include "server/storage/migrations.h"

#include "server/storage/database.h"
#include "server/storage/schemasteps.h"
#include "server/storage/storageerror.h"
#include "server/storage/transaction.h"

#include <QDateTime>

namespace server {

namespace {

// Any fixed number: all our servers agree on it.
constexpr qint64 kMigrationLockKey = 5620001;

// The spelling differs on purpose: PostgreSQL folds unquoted names to lower case, while
// sqlite_master keeps the name as the CREATE TABLE wrote it.
bool versionTableExists(Database &db)
{
    const QVariant n = db.isPostgres()
        ? db.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables"
                                   " WHERE table_schema = current_schema() AND table_name = 'schema_version'"))
        : db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"
                                   " WHERE type = 'table' AND name = 'SCHEMA_VERSION'"));
    return n.toLongLong() > 0;
}

// A missing table and an empty one both count as version 0.
int readVersion(Database &db)
{
    if (!versionTableExists(db))
        return 0;
    return db.scalar(QStringLiteral("SELECT COALESCE(MAX(NRVERSAO), 0) FROM SCHEMA_VERSION")).toInt();
}

// Common statements run before the engine's own, so the latter can build on them. The version row
// comes last, in the caller's transaction.
void applyStep(Database &db, const MigrationStep &step, bool createVersionTable)
{
    if (createVersionTable)
        db.execOnce(QStringLiteral("CREATE TABLE SCHEMA_VERSION ("
                                   " NRVERSAO INTEGER NOT NULL PRIMARY KEY,"
                                   " DTAPLICACAO {TS} NOT NULL)"));
    for (const QString &sql : step.common)
        db.execOnce(sql);
    for (const QString &sql : db.isPostgres() ? step.postgresOnly : step.sqliteOnly)
        db.execOnce(sql);
    db.exec(QStringLiteral("INSERT INTO SCHEMA_VERSION (NRVERSAO, DTAPLICACAO) VALUES (?, {ts})"),
            {step.version, Dialect::timestampText(QDateTime::currentDateTime())});
}

} // namespace

// Relies on the step list being non-empty and in ascending order.
int Migrations::latestVersion()
{
    return allMigrationSteps().constLast().version;
}

int Migrations::currentVersion(Database &db)
{
    return readVersion(db);
}

int Migrations::upgrade(Database &db)
{
    // This lock belongs to the session, not to a transaction, so ending the transaction does not
    // release it.
    if (db.isPostgres())
        db.scalar(QStringLiteral("SELECT pg_advisory_lock(?)"), {kMigrationLockKey});
    int before = 0;
    try {
        {
            // Holding the write lock while reading the version keeps a second SQLite server
            // from running the same step.
            WriteTransaction tx(db);
            before = readVersion(db);
            if (before > latestVersion())
                throw StorageError(QStringLiteral("o banco de dados está na versão %1 do esquema,"
                                                  " mais nova que a deste servidor (%2)")
                                       .arg(before).arg(latestVersion()));
            int version = before;
            // From version 3 with steps 1 to 5, only 4 and 5 run. On a new database version is 0
            // just for the first step, so the version table is created once.
            for (const MigrationStep &step : allMigrationSteps()) {
                if (step.version <= version)
                    continue;
                applyStep(db, step, version == 0);
                version = step.version;
            }
            tx.commit();
        }
    } catch (...) {
        // Unwinding has already destroyed tx, so the next server gets the lock only after this
        // transaction has ended.
        if (db.isPostgres())
            db.scalar(QStringLiteral("SELECT pg_advisory_unlock(?)"), {kMigrationLockKey});
        throw;
    }
    if (db.isPostgres())
        db.scalar(QStringLiteral("SELECT pg_advisory_unlock(?)"), {kMigrationLockKey});
    return before;
}

} // namespace server
