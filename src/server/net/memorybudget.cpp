/*
 * Reserves bytes against a shared limit with a lock-free counter, and turns each resize of a share
 * into a take or give-back of the difference alone.
 */
#include "server/net/memorybudget.h"

namespace server {

bool MemoryBudget::tryTake(qint64 bytes)
{
    qint64 used = m_used.load(std::memory_order_relaxed);
    // A failed exchange reloads used, so the limit is tested again against the newest count.
    do {
        if (used + bytes > m_limit)
            return false;
    } while (!m_used.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
}

bool BudgetShare::resize(qint64 bytes)
{
    if (!m_budget || bytes == m_size)
        return true;
    if (bytes > m_size) {
        if (!m_budget->tryTake(bytes - m_size))
            return false;
    } else {
        m_budget->giveBack(m_size - bytes);
    }
    m_size = bytes;
    return true;
}

} // namespace server
