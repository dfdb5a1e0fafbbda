#include "server/storage/numbering.h"

#include "server/storage/database.h"
#include "server/storage/storageerror.h"
#include "server/storage/transaction.h"

#include <optional>

namespace server {

namespace {

QString counterName(Numbering::Counter counter)
{
    return counter == Numbering::Counter::Posting ? QStringLiteral("SEQ_LANCDESP")
                                                  : QStringLiteral("SEQ_LANCCONT");
}

} // namespace

qint64 Numbering::next(Counter counter)
{
    if (m_db.isPostgres()) {
        // Sequence names are ours, never outside input.
        return m_db.scalar(counter == Counter::Posting ? QStringLiteral("SELECT nextval('SEQ_LANCDESP')")
                                                       : QStringLiteral("SELECT nextval('SEQ_LANCCONT')"))
            .toLongLong();
    }
    std::optional<WriteTransaction> own;
    if (!m_db.inTransaction())
        own.emplace(m_db);
    if (m_db.exec(QStringLiteral("UPDATE CONTADOR SET NRULTIMO = NRULTIMO + 1 WHERE NMCONTADOR = ?"),
                  {counterName(counter)}) != 1)
        throw StorageError(QStringLiteral("contador %1 ausente").arg(counterName(counter)));
    const qint64 value = m_db.scalar(QStringLiteral("SELECT NRULTIMO FROM CONTADOR WHERE NMCONTADOR = ?"),
                                     {counterName(counter)}).toLongLong();
    if (own)
        own->commit();
    return value;
}

qint64 Numbering::lastIssued(Counter counter)
{
    if (m_db.isPostgres()) {
        return m_db.scalar(counter == Counter::Posting
                               ? QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM SEQ_LANCDESP")
                               : QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM SEQ_LANCCONT"))
            .toLongLong();
    }
    return m_db.scalar(QStringLiteral("SELECT NRULTIMO FROM CONTADOR WHERE NMCONTADOR = ?"),
                       {counterName(counter)}).toLongLong();
}

void Numbering::advanceTo(Counter counter, qint64 value)
{
    if (value < 1 || lastIssued(counter) >= value)
        return;
    if (m_db.isPostgres()) {
        m_db.scalar(counter == Counter::Posting ? QStringLiteral("SELECT setval('SEQ_LANCDESP', ?)")
                                                : QStringLiteral("SELECT setval('SEQ_LANCCONT', ?)"),
                    {value});
        return;
    }
    m_db.exec(QStringLiteral("UPDATE CONTADOR SET NRULTIMO = ? WHERE NMCONTADOR = ? AND NRULTIMO < ?"),
              {value, counterName(counter), value});
}

} // namespace server
