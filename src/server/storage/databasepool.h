#pragma once

#include "core/databaseaddress.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

class ConnectionProvider;

// A bounded set of database connections shared by every client connection of the server. Each
// database connection lives on a thread of its own (a Qt SQL connection belongs to the thread
// that opened it); a client connection hands its request to the pool and waits for it to be
// served. However many workstations are connected, at most size() database connections are
// open, so other servers and tools on the same database still find free slots.
class DatabasePool
{
public:
    DatabasePool(core::DatabaseAddress address, int size);
    ~DatabasePool(); // finishes the work queued, then closes the connections
    DatabasePool(const DatabasePool &) = delete;
    DatabasePool &operator=(const DatabasePool &) = delete;

    // Runs work with one of the pool's connections (opened on first use, reopened after it
    // broke) and returns when it is done; true. Exceptions of work reach the caller. False
    // (work not run) when a new connection could only be had in a slot PostgreSQL reserves
    // for its administrators (the server's role is a superuser and the others are taken).
    bool run(const std::function<void(ConnectionProvider &)> &work);
    int size() const { return int(m_threads.size()); }

private:
    struct Task;
    void serve(int index);

    core::DatabaseAddress m_address;
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<Task *> m_tasks;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace server
