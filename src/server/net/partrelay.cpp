/*
 * Hands packets from a worker thread to the thread that called serve(), one at a time, over one
 * mutex and condition variable. relay() fills the slot and blocks until serve() has sent the part
 * and stored the result. serve() leaves its loop once the work is done and no part is unsent.
 */
#include "server/net/partrelay.h"

#include <exception>
#include <thread>

namespace server {

void PartRelay::serve(const std::function<void()> &work, const Send &sendNow)
{
    {
        std::lock_guard lock(m_mutex);
        m_workDone = false;
        m_part.reset();
        m_sent = false;
    }
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            // An exception leaving a thread's function would terminate the program, so it is kept
            // here and rethrown after the join.
            failure = std::current_exception();
        }
        std::lock_guard lock(m_mutex);
        m_workDone = true;
        m_changed.notify_all();
    });
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [&] { return (m_part && !m_sent) || m_workDone; });
        if (m_part && !m_sent) {
            const auto [id, packet] = *m_part;
            // Sending happens unlocked, so a slow send does not hold the mutex; the relaying
            // thread still waits on m_sent.
            lock.unlock();
            const bool ok = sendNow(id, packet);
            lock.lock();
            m_result = ok;
            m_sent = true;
            m_changed.notify_all();
            continue;
        }
        break;
    }
    lock.unlock();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

bool PartRelay::relay(quint64 id, const QByteArray &packet)
{
    std::unique_lock lock(m_mutex);
    m_part.emplace(id, packet);
    m_sent = false;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_sent; });
    m_part.reset();
    m_sent = false;
    return m_result;
}

} // namespace server
