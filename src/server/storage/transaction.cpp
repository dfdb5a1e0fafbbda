#include "server/storage/transaction.h"

#include "server/storage/database.h"
#include "server/storage/storageerror.h"

namespace server {

WriteTransaction::WriteTransaction(Database &db) : m_db(db)
{
    if (QMutex *mutex = db.writerMutex())
        m_writer.emplace(mutex);
    db.control(db.isPostgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    db.setInTransaction(true);
    m_open = true;
}

WriteTransaction::~WriteTransaction()
{
    if (!m_open)
        return;
    try {
        m_db.control(QStringLiteral("ROLLBACK"));
    } catch (const StorageError &) {
        m_db.markBroken();
    }
    m_db.setInTransaction(false);
}

void WriteTransaction::commit()
{
    m_db.control(QStringLiteral("COMMIT"));
    m_open = false;
    m_db.setInTransaction(false);
}

} // namespace server
