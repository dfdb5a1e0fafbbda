#pragma once

#include "core/databaseaddress.h"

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
//
// The sync of the log is taken out of the write itself: the writer's connection commits without
// waiting for the disk, and a second thread syncs the log file and only then answers the saves
// of the groups committed so far. The next group is written meanwhile, so the disk's wait no
// longer holds every writer up, and an answered save is on the disk as surely as with a sync in
// every commit. (Other connections may read a group in the millisecond before its sync; only a
// power cut in that moment could take away what they saw, and its saves were never answered.)
class GroupCommitWriter
{
public:
    explicit GroupCommitWriter(core::DatabaseAddress address, int maxGroup = 64);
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

    enum class Written { Answer, SyncFirst };

    void loop();
    Written writeGroup(std::unique_ptr<Database> &db, const std::vector<Job *> &group);
    void openLog(Database &db);
    void syncLoop();

    core::DatabaseAddress m_address;
    int m_maxGroup;
    std::mutex m_mutex;
    std::condition_variable m_wake;     // the writer: saves arrived, or stop
    std::condition_variable m_finished; // the callers: a group is done
    std::deque<Job *> m_pending;
    bool m_stop = false;
    // Committed groups waiting for the sync of the log; the log file's descriptor, or -1 while
    // commits sync by themselves.
    std::vector<std::vector<Job *>> m_syncing;
    std::condition_variable m_syncWake;
    bool m_syncStop = false;
    int m_logFd = -1;
    std::thread m_thread;
    std::thread m_syncer;
};

} // namespace server
