#pragma once

#include <QByteArray>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace server {

// Carries the parts of an answer from the thread that reads the list (a thread of the database
// pool) to the connection's thread, the only one that may touch its socket. The reading thread
// waits for each part to be sent, as it would if it sent it itself, so no more than one part is
// held at a time.
class PartRelay
{
public:
    using Send = std::function<bool(quint64 id, const QByteArray &packet)>;

    // The connection's thread: runs work on a thread of its own and sends every part the work
    // relays, until the work ends.
    void serve(const std::function<void()> &work, const Send &sendNow);
    // Any thread, while serve() runs: false when the part could not be sent.
    bool relay(quint64 id, const QByteArray &packet);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<std::pair<quint64, QByteArray>> m_part;
    bool m_sent = false;
    bool m_result = false;
    bool m_workDone = false;
};

} // namespace server
