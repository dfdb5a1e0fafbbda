/*
 * Opens either a real transaction or a savepoint, and the destructor undoes whichever commit() has
 * not closed. For a real one on a connection with a writer queue, the lock is held from before
 * BEGIN until the destructor, past COMMIT.
 */
#include "server/storage/transaction.h"

#include "server/storage/database.h"
#include "server/storage/storageerror.h"

namespace server {

namespace {
// Savepoint names are ours, never outside input.
const QString kSavepoint = QStringLiteral("UNIDADE");
} // namespace

WriteTransaction::WriteTransaction(Database &db) : m_db(db)
{
    if (db.inTransaction()) {
        // Inside a group of saves: this unit is a savepoint of the group's transaction.
        db.control(QStringLiteral("SAVEPOINT ") + kSavepoint);
        m_savepoint = true;
        m_open = true;
        return;
    }
    m_queue = db.writerQueue();
    if (m_queue)
        m_queue->lock();
    try {
        db.control(db.isPostgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    } catch (...) {
        // A constructor that throws gets no destructor call, so the queue has to be released here.
        if (m_queue)
            m_queue->unlock();
        throw;
    }
    db.setInTransaction(true);
    m_open = true;
}

WriteTransaction::~WriteTransaction()
{
    if (m_savepoint) {
        if (m_open) {
            try {
                m_db.control(QStringLiteral("ROLLBACK TO ") + kSavepoint);
                // ROLLBACK TO undoes the work but leaves the savepoint on the stack; RELEASE
                // removes it.
                m_db.control(QStringLiteral("RELEASE ") + kSavepoint);
            } catch (const StorageError &) {
                m_db.markBroken();
            }
        }
        return;
    }
    if (m_open) {
        try {
            m_db.control(QStringLiteral("ROLLBACK"));
        } catch (const StorageError &) {
            m_db.markBroken();
        }
        m_db.setInTransaction(false);
    }
    if (m_queue)
        m_queue->unlock();
}

void WriteTransaction::commit()
{
    if (m_savepoint) {
        m_db.control(QStringLiteral("RELEASE ") + kSavepoint);
        m_open = false;
        return;
    }
    m_db.control(QStringLiteral("COMMIT"));
    // Reached only if COMMIT did not throw; otherwise the destructor still rolls back.
    m_open = false;
    m_db.setInTransaction(false);
}

} // namespace server
