#pragma once

#include <QtGlobal>

namespace server {

class Database;

// Numbers that are never handed out twice, across connections, processes and restarts.
class Numbering
{
public:
    enum class Counter { Posting, AccountingEntry };

    explicit Numbering(Database &db) : m_db(db) {}

    // Inside the caller's transaction when there is one (SQLite), else in its own.
    qint64 next(Counter counter);
    // The highest number handed out so far (0 when none).
    qint64 lastIssued(Counter counter);
    // Moves the counter forward so that the next number is above value (demo data).
    void advanceTo(Counter counter, qint64 value);

private:
    Database &m_db;
};

} // namespace server
