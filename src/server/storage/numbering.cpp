#include "server/storage/numbering.h"

#include "server/storage/database.h"
#include "server/storage/groupcommitwriter.h"
#include "server/storage/storageerror.h"
#include "server/storage/transaction.h"

#include <QFileInfo>
#include <QMutex>
#include <QWaitCondition>

#include <map>
#include <optional>
#include <utility>

namespace server {

namespace {

QString counterName(Numbering::Counter counter)
{
    return counter == Numbering::Counter::Posting ? QStringLiteral("SEQ_LANCDESP")
                                                  : QStringLiteral("SEQ_LANCCONT");
}

// Posting numbers on SQLite are reserved in blocks, so a save does not need a write transaction
// of its own just for its number. A block is committed before any of its numbers is handed out;
// the numbers a stopped server did not hand out are skipped. The next block is reserved while
// half of the current one is left, by the caller that crossed that line, so the others never
// queue behind a reservation.
constexpr qint64 kBlock = 64;

struct Block
{
    QMutex mutex;
    qint64 next = 0;
    qint64 end = 0; // exclusive
    qint64 spareNext = 0;
    qint64 spareEnd = 0;
    bool reserving = false;
    QWaitCondition reserved; // a reservation in flight has ended
};

Block &blockFor(const QString &path, Numbering::Counter counter)
{
    static QMutex guard;
    static std::map<QString, std::unique_ptr<Block>> blocks;
    const QString key = QFileInfo(path).absoluteFilePath() + u'|' + counterName(counter);
    QMutexLocker locker(&guard);
    auto &slot = blocks[key];
    if (!slot)
        slot = std::make_unique<Block>();
    return *slot;
}

} // namespace

qint64 Numbering::next(Counter counter)
{
    if (!m_db.isPostgres() && !m_db.inTransaction() && counter == Counter::Posting) {
        Block &block = blockFor(m_db.address().sqlitePath, counter);
        const auto reserve = [&] {
            qint64 last = 0;
            if (m_writer)
                m_writer->run([&](Database &db) { last = reserveBlock(db); });
            else
                last = reserveBlock(m_db);
            return last;
        };
        QMutexLocker locker(&block.mutex);
        // Numbers go up: a caller that runs out while the next block is being reserved waits
        // for it rather than reserving one after it.
        while (block.next >= block.end && block.reserving)
            block.reserved.wait(&block.mutex);
        if (block.next >= block.end) {
            if (block.spareEnd > block.spareNext) {
                block.next = std::exchange(block.spareNext, 0);
                block.end = std::exchange(block.spareEnd, 0);
            } else {
                const qint64 last = reserve();
                block.next = last - kBlock + 1;
                block.end = last + 1;
            }
        }
        const qint64 number = block.next++;
        const bool refill = !block.reserving && block.spareEnd == 0 && block.end - block.next <= kBlock / 2;
        if (!refill)
            return number;
        block.reserving = true;
        locker.unlock();
        qint64 last = 0;
        try {
            last = reserve();
        } catch (...) {
            // The number already taken stays good; the next caller tries the reservation again.
            QMutexLocker again(&block.mutex);
            block.reserving = false;
            block.reserved.wakeAll();
            return number;
        }
        QMutexLocker again(&block.mutex);
        block.reserving = false;
        block.spareNext = last - kBlock + 1;
        block.spareEnd = last + 1;
        block.reserved.wakeAll();
        return number;
    }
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

qint64 Numbering::reserveBlock(Database &db)
{
    const QString name = counterName(Counter::Posting);
    WriteTransaction tx(db);
    if (db.exec(QStringLiteral("UPDATE CONTADOR SET NRULTIMO = NRULTIMO + ? WHERE NMCONTADOR = ?"), {kBlock, name}) != 1)
        throw StorageError(QStringLiteral("contador %1 ausente").arg(name));
    const qint64 last = db.scalar(QStringLiteral("SELECT NRULTIMO FROM CONTADOR WHERE NMCONTADOR = ?"), {name}).toLongLong();
    tx.commit();
    return last;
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
