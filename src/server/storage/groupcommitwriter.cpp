/*
 * Callers block in run() while a job on their own stack travels by pointer through m_pending to
 * the writer thread, which runs a group of jobs between one BEGIN IMMEDIATE and one COMMIT. The
 * group is then answered at once or passes through m_syncing to the second thread, which answers
 * it after fdatasync. m_mutex guards both queues, the stop flags and each job's done flag. A job's
 * error is filled in before done is set, so a woken caller can read it without the lock.
 */
#include "server/storage/groupcommitwriter.h"

#include "server/storage/database.h"
#include "server/storage/storageerror.h"
#include "server/storage/writerqueue.h"

#include <QScopeGuard>

#include <atomic>

#include <fcntl.h>
#include <pthread.h>
#include <sqlite3.h>
#include <unistd.h>

namespace server {

namespace {

// Numbers each connection so that a reopened one does not reuse a name: first gravacao-1, then
// gravacao-2.
QString writerConnectionName()
{
    static std::atomic<int> next{0};
    return QStringLiteral("gravacao-%1").arg(++next);
}

// The error for saves that did not fail themselves but whose shared transaction is gone.
std::exception_ptr groupLost()
{
    return std::make_exception_ptr(
        StorageError(QStringLiteral("a gravação foi desfeita por uma falha do banco de dados; nada foi gravado")));
}

} // namespace

GroupCommitWriter::GroupCommitWriter(core::DatabaseAddress address, int maxGroup)
    : m_address(std::move(address)), m_maxGroup(maxGroup)
{
    // Threads start in the body, once every member is initialized, because both loops use the
    // mutex and the queues immediately.
    m_thread = std::thread([this] { loop(); });
    pthread_setname_np(m_thread.native_handle(), "gravacao");
    m_syncer = std::thread([this] { syncLoop(); });
    pthread_setname_np(m_syncer.native_handle(), "sincronia");
}

GroupCommitWriter::~GroupCommitWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    // The writer is joined before m_syncStop is set: while draining m_pending it can still add
    // groups to m_syncing, and their callers would wait forever if the syncing thread had already
    // left.
    m_thread.join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_syncStop = true;
    }
    m_syncWake.notify_one();
    m_syncer.join();
    if (m_logFd >= 0)
        ::close(m_logFd);
}

void GroupCommitWriter::run(const std::function<void(Database &)> &work)
{
    Job job;
    // The queue holds bare pointers to this frame's job and to work; both stay valid because
    // nothing returns from here until done is true.
    job.work = &work;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_stop)
            throw StorageError(QStringLiteral("o servidor está parando"));
        m_pending.push_back(&job);
        m_wake.notify_one();
        // All callers share this condition, so each wakes for any finished group and checks its
        // own job.
        m_finished.wait(lock, [&] { return job.done; });
    }
    if (job.error)
        std::rethrow_exception(job.error);
}

int GroupCommitWriter::pending()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_pending.size());
}

void GroupCommitWriter::loop()
{
    std::unique_ptr<Database> db;
    for (;;) {
        std::vector<Job *> group;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || !m_pending.empty(); });
            if (m_pending.empty())
                break; // stopping, and every save handed in is answered
            // Oldest first, up to the limit: with 100 saves waiting and a limit of 64, this group
            // takes 64 and the other 36 are taken on the next pass without sleeping.
            while (!m_pending.empty() && int(group.size()) < m_maxGroup) {
                group.push_back(m_pending.front());
                m_pending.pop_front();
            }
        }
        // After the move the group belongs to the syncing thread. The writer must not touch its
        // jobs again, since a caller may return and destroy its job at any moment.
        if (writeGroup(db, group) == Written::SyncFirst) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_syncing.push_back(std::move(group));
            }
            m_syncWake.notify_one();
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (Job *job : group)
                job->done = true;
        }
        m_finished.notify_all();
    }
    // The connection is closed by the thread that opened it.
    db.reset();
}

// Any early return leaves m_logFd at -1, and writeGroup() then has its groups answered right after
// COMMIT.
void GroupCommitWriter::openLog(Database &db)
{
    // The log file the library itself writes (named by the library: the database's path may
    // be relative or reached through a link).
    sqlite3 *handle = db.sqliteHandle();
    const char *name = handle ? sqlite3_db_filename(handle, "main") : nullptr;
    const char *log = name && *name ? sqlite3_filename_wal(name) : nullptr;
    if (!log || !*log)
        return;
    // Reading rights are enough, as the descriptor serves only for fdatasync.
    const int fd = ::open(log, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    try {
        db.execOnce(QStringLiteral("PRAGMA synchronous=NORMAL"));
    } catch (const StorageError &) {
        ::close(fd);
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logFd = fd;
}

void GroupCommitWriter::syncLoop()
{
    for (;;) {
        std::vector<std::vector<Job *>> groups;
        int fd = -1;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_syncWake.wait(lock, [&] { return m_syncStop || !m_syncing.empty(); });
            if (m_syncing.empty())
                break;
            // Takes all waiting groups and lets go of the mutex before the sync, so the writer can
            // queue more meanwhile; those wait for the next round.
            groups.swap(m_syncing);
            fd = m_logFd;
        }
        // One sync covers every group committed before it began.
        const bool synced = ::fdatasync(fd) == 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const auto &group : groups) {
                for (Job *job : group) {
                    // A save that had already failed keeps its own, more precise error.
                    if (!synced && !job->error)
                        job->error = std::make_exception_ptr(StorageError(
                            QStringLiteral("falha ao gravar o registro do banco de dados no disco")));
                    job->done = true;
                }
            }
        }
        m_finished.notify_all();
    }
}

GroupCommitWriter::Written GroupCommitWriter::writeGroup(std::unique_ptr<Database> &db, const std::vector<Job *> &group)
{
    const auto failAll = [&](const std::exception_ptr &error) {
        for (Job *job : group)
            job->error = error;
    };
    try {
        // A connection marked broken by an earlier group is replaced here, before any job of this
        // group has run. The synchronous setting belongs to a connection, so a reopened one needs
        // it again.
        if (db && db->broken())
            db.reset();
        if (!db) {
            db = std::make_unique<Database>(m_address, writerConnectionName());
            if (m_logFd < 0)
                openLog(*db);
            else
                db->execOnce(QStringLiteral("PRAGMA synchronous=NORMAL"));
        }
    } catch (...) {
        failAll(std::current_exception());
        return Written::Answer;
    }

    // Writers of this file elsewhere in the process (the numbering's blocks) take turns with
    // the groups.
    WriterQueue *queue = db->writerQueue();
    if (queue)
        queue->lock();
    // Unlocks on every return below, so the turn covers the transaction but not the later sync of
    // the log.
    const auto releaseQueue = qScopeGuard([queue] {
        if (queue)
            queue->unlock();
    });
    try {
        // IMMEDIATE takes the write lock now, so waiting for it or failing to get it happens
        // before any job has run.
        db->control(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (...) {
        failAll(std::current_exception());
        db->markBroken();
        return Written::Answer;
    }
    db->setInTransaction(true);
    // ROLLBACK may fail because the engine has already rolled back, so that error is dropped.
    // Marking the connection broken makes the next group open a new one.
    const auto abandon = [&] {
        try {
            db->control(QStringLiteral("ROLLBACK"));
        } catch (const StorageError &) {
        }
        db->setInTransaction(false);
        db->markBroken();
    };

    for (Job *job : group) {
        try {
            (*job->work)(*db);
        } catch (...) {
            job->error = std::current_exception();
        }
        // A failure that took the whole transaction with it (the engine rolls back by itself
        // on some errors) undoes the saves before this one too: none of them may be answered
        // as stored.
        if (db->broken() || !db->engineInTransaction()) {
            // If the third of five jobs ends the transaction, it keeps its own error; the two
            // before it and the two that never ran get groupLost().
            abandon();
            for (Job *other : group) {
                if (!other->error)
                    other->error = groupLost();
            }
            return Written::Answer;
        }
    }
    try {
        db->control(QStringLiteral("COMMIT"));
        db->setInTransaction(false);
    } catch (...) {
        // Nothing was stored, so this failure goes to every job and replaces any error a job had
        // of its own.
        const std::exception_ptr error = std::current_exception();
        abandon();
        failAll(error);
        return Written::Answer;
    }
    return m_logFd >= 0 ? Written::SyncFirst : Written::Answer;
}

} // namespace server
