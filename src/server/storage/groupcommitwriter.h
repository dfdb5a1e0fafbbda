#pragma once

#include "server/storage/databaseaddress.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

class Database;

// The saves of one SQLite file in this process pass through one writer thread that commits
// them in groups. SQLite lets one writer in at a time and every commit waits for the log to
// reach the disk; saves that arrive while a group is being written wait together and form the
// next group: one transaction, each save in a savepoint of its own (its WriteTransaction
// becomes that savepoint), one COMMIT, and only then is every save of the group answered.
// A save that is refused or fails rolls back its own savepoint and nothing else.
class GroupCommitWriter
{
public:
    explicit GroupCommitWriter(DatabaseAddress address, int maxGroup = 64);
    // Writes the saves already handed in, then stops.
    ~GroupCommitWriter();
    GroupCommitWriter(const GroupCommitWriter &) = delete;
    GroupCommitWriter &operator=(const GroupCommitWriter &) = delete;

    // Runs work on the writer's connection inside a group's transaction and returns once that
    // group is committed. An exception of work, or a failure of the group, is rethrown here.
    void run(const std::function<void(Database &)> &work);
    // Saves handed in and not yet taken into a group.
    int pending();

private:
    struct Job
    {
        const std::function<void(Database &)> *work = nullptr;
        std::exception_ptr error;
        bool done = false;
    };

    void loop();
    void writeGroup(std::unique_ptr<Database> &db, const std::vector<Job *> &group);

    DatabaseAddress m_address;
    int m_maxGroup;
    std::mutex m_mutex;
    std::condition_variable m_wake;     // the writer: saves arrived, or stop
    std::condition_variable m_finished; // the callers: a group is done
    std::deque<Job *> m_pending;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace server
