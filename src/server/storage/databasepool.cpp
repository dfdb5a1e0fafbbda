/*
 * Serves work from many callers on a fixed number of threads, each with its own
 * ConnectionProvider. run() puts a Task from its own stack into the queue and sleeps; serve()
 * takes the oldest, checks a newly opened connection, calls the work and wakes the caller with the
 * outcome. m_mutex guards the queue, the stop flag and done, and is released while the work runs.
 */
#include "server/storage/databasepool.h"

#include "server/app/log.h"
#include "server/storage/connectionprovider.h"
#include "server/storage/database.h"
#include "server/storage/storageerror.h"

#include <exception>

namespace server {

struct DatabasePool::Task
{
    const std::function<void(ConnectionProvider &)> *work;
    std::exception_ptr failure;
    bool refused = false;
    bool done = false;
    std::condition_variable finished;
};

DatabasePool::DatabasePool(core::DatabaseAddress address, int size) : m_address(std::move(address))
{
    for (int i = 0; i < size; ++i)
        m_threads.emplace_back([this, i] { serve(i); });
}

DatabasePool::~DatabasePool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_queued.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

namespace {

// A superuser may take the slots PostgreSQL keeps for its administrators; a connection of the
// pool that landed in one gives it back at once.
bool inOrdinarySlot(Database &db)
{
    if (!db.isPostgres())
        return true;
    // The count includes this connection: with 100 slots and 3 reserved, a superuser passes at 97
    // and is refused at 98.
    return db.scalar(QStringLiteral(
                         "SELECT NOT (SELECT rolsuper FROM pg_roles WHERE rolname = current_user) "
                         "OR (SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend') "
                         "<= current_setting('max_connections')::int "
                         "- current_setting('superuser_reserved_connections')::int"))
        .toBool();
}

} // namespace

// The work must not call run() itself: it would hold one thread while waiting for another, forever
// in a pool of one.
bool DatabasePool::run(const std::function<void(ConnectionProvider &)> &work)
{
    Task task;
    task.work = &work;
    std::unique_lock lock(m_mutex);
    m_tasks.push_back(&task);
    m_queued.notify_one();
    task.finished.wait(lock, [&] { return task.done; });
    if (task.failure)
        std::rethrow_exception(task.failure);
    return !task.refused;
}

void DatabasePool::serve(int index)
{
    ConnectionProvider connection(m_address, QStringLiteral("pool-%1").arg(index + 1));
    int checkedOpen = 0;
    std::unique_lock lock(m_mutex);
    while (true) {
        m_queued.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        if (m_tasks.empty())
            return; // stopping, nothing left
        Task *task = m_tasks.front();
        m_tasks.pop_front();
        lock.unlock();
        try {
            Database &db = connection.get();
            // opens() changes with each new connection, so one that has passed is not checked
            // again for every task.
            if (connection.opens() != checkedOpen) {
                if (inOrdinarySlot(db)) {
                    checkedOpen = connection.opens();
                } else {
                    logLine(QStringLiteral("conexão com o banco devolvida: só restavam as reservadas ao administrador"));
                    connection.reset();
                    task->refused = true;
                }
            }
        } catch (const StorageError &) {
            // Unreachable database: the work meets the same failure and reports it.
        }
        try {
            if (!task->refused)
                (*task->work)(connection);
        } catch (...) {
            task->failure = std::current_exception();
        }
        lock.lock();
        // Setting done and notifying both happen under the lock: as soon as it is released, run()
        // may return and destroy the Task.
        task->done = true;
        task->finished.notify_one();
    }
}

} // namespace server
