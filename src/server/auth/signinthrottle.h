#pragma once

#include <QHash>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

namespace server {

// Slows down guessing: every failed sign-in for a login, and every one from an address, makes
// the next attempt for that login or from that address wait longer (doubling from a quarter of
// a second up to a minute). The wait is spent by the connection thread that asks, never while
// holding the lock, so other connections are not held up. Failures are forgotten a quarter of
// an hour after the last one; a success clears its login's count.
class SignInThrottle
{
public:
    using Clock = std::function<std::chrono::milliseconds()>;

    // The clock gives "now" (tests pass their own); the default is a steady clock.
    explicit SignInThrottle(Clock clock = {});

    // The one every connection of this process shares.
    static SignInThrottle &shared();

    static constexpr std::chrono::milliseconds kFirstDelay{250};
    static constexpr std::chrono::milliseconds kMaxDelay{60000};
    static constexpr std::chrono::milliseconds kForgetAfter{15 * 60 * 1000};

    // How long the next attempt for this login from this address must wait.
    std::chrono::milliseconds delayFor(const QString &login, const QString &address);
    // Waits that long (in short slices, so a stopping server is not held up), takes the turn
    // (an attempt made meanwhile waits a full delay after this one) and returns how long it
    // waited.
    std::chrono::milliseconds wait(const QString &login, const QString &address);
    void recordFailure(const QString &login, const QString &address);
    void recordSuccess(const QString &login);
    // Wakes every waiting attempt (the server is stopping).
    void stop() { m_stopping = true; }
    bool stopping() const { return m_stopping; }

    // The delay after n failures in a row.
    static std::chrono::milliseconds delayAfter(int failures);

private:
    struct Count
    {
        int failures = 0;
        std::chrono::milliseconds last{0};
    };
    std::chrono::milliseconds remaining(const Count &count, std::chrono::milliseconds now) const;
    void forgetOld(QHash<QString, Count> &counts, std::chrono::milliseconds now);

    Clock m_clock;
    std::mutex m_mutex;
    QHash<QString, Count> m_logins;
    QHash<QString, Count> m_addresses;
    std::atomic<bool> m_stopping{false};
};

} // namespace server
