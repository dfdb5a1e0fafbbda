#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace server {

// The writers of one SQLite file inside this process take turns in arrival order. SQLite lets
// one writer in at a time anyway; queueing here instead of in its busy handler (which sleeps
// and retries) keeps the wait of the unluckiest save short and predictable.
class WriterQueue
{
public:
    void lock()
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        const std::uint64_t ticket = m_next++;
        m_turn.wait(guard, [&] { return m_serving == ticket; });
    }
    void unlock()
    {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            ++m_serving;
        }
        m_turn.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_turn;
    std::uint64_t m_next = 0;
    std::uint64_t m_serving = 0;
};

} // namespace server
