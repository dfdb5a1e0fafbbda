#include "server/storage/transaction.h"

#include "server/storage/database.h"
#include "server/storage/storageerror.h"

namespace server {

WriteTransaction::WriteTransaction(Database &db) : m_db(db)
{
    m_queue = db.writerQueue();
    if (m_queue)
        m_queue->lock();
    try {
        db.control(db.isPostgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    } catch (...) {
        if (m_queue)
            m_queue->unlock();
        throw;
    }
    db.setInTransaction(true);
    m_open = true;
}

WriteTransaction::~WriteTransaction()
{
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
    m_db.control(QStringLiteral("COMMIT"));
    m_open = false;
    m_db.setInTransaction(false);
}

} // namespace server
