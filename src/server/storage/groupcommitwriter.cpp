#include "server/storage/groupcommitwriter.h"

#include "server/storage/database.h"
#include "server/storage/storageerror.h"
#include "server/storage/writerqueue.h"

#include <QScopeGuard>

#include <atomic>

#include <pthread.h>

namespace server {

namespace {

QString writerConnectionName()
{
    static std::atomic<int> next{0};
    return QStringLiteral("gravacao-%1").arg(++next);
}

std::exception_ptr groupLost()
{
    return std::make_exception_ptr(
        StorageError(QStringLiteral("a gravação foi desfeita por uma falha do banco de dados; nada foi gravado")));
}

} // namespace

GroupCommitWriter::GroupCommitWriter(DatabaseAddress address, int maxGroup)
    : m_address(std::move(address)), m_maxGroup(maxGroup)
{
    m_thread = std::thread([this] { loop(); });
    pthread_setname_np(m_thread.native_handle(), "gravacao");
}

GroupCommitWriter::~GroupCommitWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void GroupCommitWriter::run(const std::function<void(Database &)> &work)
{
    Job job;
    job.work = &work;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_stop)
            throw StorageError(QStringLiteral("o servidor está parando"));
        m_pending.push_back(&job);
        m_wake.notify_one();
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
            while (!m_pending.empty() && int(group.size()) < m_maxGroup) {
                group.push_back(m_pending.front());
                m_pending.pop_front();
            }
        }
        writeGroup(db, group);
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

void GroupCommitWriter::writeGroup(std::unique_ptr<Database> &db, const std::vector<Job *> &group)
{
    const auto failAll = [&](const std::exception_ptr &error) {
        for (Job *job : group)
            job->error = error;
    };
    try {
        if (db && db->broken())
            db.reset();
        if (!db)
            db = std::make_unique<Database>(m_address, writerConnectionName());
    } catch (...) {
        failAll(std::current_exception());
        return;
    }

    // Writers of this file elsewhere in the process (the numbering's blocks) take turns with
    // the groups.
    WriterQueue *queue = db->writerQueue();
    if (queue)
        queue->lock();
    const auto releaseQueue = qScopeGuard([queue] {
        if (queue)
            queue->unlock();
    });
    try {
        db->control(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (...) {
        failAll(std::current_exception());
        db->markBroken();
        return;
    }
    db->setInTransaction(true);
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
            abandon();
            for (Job *other : group) {
                if (!other->error)
                    other->error = groupLost();
            }
            return;
        }
    }
    try {
        db->control(QStringLiteral("COMMIT"));
        db->setInTransaction(false);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        abandon();
        failAll(error);
    }
}

} // namespace server
