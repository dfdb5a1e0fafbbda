/*
 * Counts failed sign-ins by login and by address and turns the counts into a delay. recordFailure
 * raises both counts, recordSuccess drops the login's, and wait sleeps until the longer of the two
 * delays has run out. One mutex guards both tables; the private helpers take no lock themselves
 * and rely on their caller holding it.
 */
#include "server/auth/signinthrottle.h"

#include <algorithm>
#include <thread>

namespace server {

using std::chrono::milliseconds;

SignInThrottle::SignInThrottle(Clock clock) : m_clock(std::move(clock))
{
    if (!m_clock) {
        m_clock = [] {
            return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
        };
    }
}

SignInThrottle &SignInThrottle::shared()
{
    static SignInThrottle throttle;
    return throttle;
}

// Doubles once per failure after the first: 1 gives 250 ms, 2 gives 500 ms, 8 gives 32 s, and 9
// would give 64 s and is cut to 60 s. The loop stops once the limit is reached, so a large count
// cannot overflow the delay.
milliseconds SignInThrottle::delayAfter(int failures)
{
    if (failures <= 0)
        return milliseconds(0);
    milliseconds delay = kFirstDelay;
    for (int i = 1; i < failures && delay < kMaxDelay; ++i)
        delay *= 2;
    return std::min(delay, kMaxDelay);
}

milliseconds SignInThrottle::remaining(const Count &count, milliseconds now) const
{
    const milliseconds due = count.last + delayAfter(count.failures);
    return due > now ? due - now : milliseconds(0);
}

void SignInThrottle::forgetOld(QHash<QString, Count> &counts, milliseconds now)
{
    for (auto it = counts.begin(); it != counts.end();) {
        if (now - it->last > kForgetAfter)
            it = counts.erase(it);
        else
            ++it;
    }
}

milliseconds SignInThrottle::delayFor(const QString &login, const QString &address)
{
    std::lock_guard lock(m_mutex);
    const milliseconds now = m_clock();
    milliseconds delay(0);
    // Only recordFailure erases old entries, so one past its time may still be in the table and
    // its age is tested here.
    if (const auto it = m_logins.constFind(login); it != m_logins.cend() && now - it->last <= kForgetAfter)
        delay = std::max(delay, remaining(*it, now));
    if (const auto it = m_addresses.constFind(address); it != m_addresses.cend() && now - it->last <= kForgetAfter)
        delay = std::max(delay, remaining(*it, now));
    return delay;
}

milliseconds SignInThrottle::wait(const QString &login, const QString &address)
{
    milliseconds waited(0);
    for (;;) {
        milliseconds left(0);
        {
            std::lock_guard lock(m_mutex);
            const milliseconds now = m_clock();
            Count *counts[2] = {nullptr, nullptr};
            if (auto it = m_logins.find(login); it != m_logins.end())
                counts[0] = &*it;
            if (auto it = m_addresses.find(address); it != m_addresses.end())
                counts[1] = &*it;
            for (Count *count : counts) {
                if (count && now - count->last <= kForgetAfter)
                    left = std::max(left, remaining(*count, now));
            }
            if (left <= milliseconds(0)) {
                // This attempt takes the turn: attempts made in parallel wait a full delay each.
                for (Count *count : counts) {
                    if (count && count->failures > 0)
                        count->last = now;
                }
                return waited;
            }
        }
        // Tested after the turn, so an attempt let go by stop() leaves the counts as they were.
        if (m_stopping)
            return waited;
        // The counts are read again after each slice, because a parallel attempt may have taken
        // the turn and moved the due time.
        const milliseconds slice = std::min(left, milliseconds(100));
        std::this_thread::sleep_for(slice);
        waited += slice;
    }
}

void SignInThrottle::recordFailure(const QString &login, const QString &address)
{
    std::lock_guard lock(m_mutex);
    const milliseconds now = m_clock();
    forgetOld(m_logins, now);
    forgetOld(m_addresses, now);
    for (Count *count : {&m_logins[login], &m_addresses[address]}) {
        // The delay is at its limit from the ninth failure on, so stopping at 64 changes no wait
        // and keeps the int from overflowing.
        count->failures = std::min(count->failures + 1, 64);
        count->last = now;
    }
}

void SignInThrottle::recordSuccess(const QString &login)
{
    std::lock_guard lock(m_mutex);
    // The address keeps its count, so one good sign-in does not lift the wait earned there with
    // other logins.
    m_logins.remove(login);
}

} // namespace server
