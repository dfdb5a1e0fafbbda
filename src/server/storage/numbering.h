#pragma once

#include <QtGlobal>

namespace server {

class Database;
class GroupCommitWriter;

// Numbers that are never handed out twice, across connections, processes and restarts.
class Numbering
{
public:
    enum class Counter { Posting, AccountingEntry };

    // With a writer, SQLite's blocks of posting numbers are reserved in one of its groups of
    // saves instead of a transaction of their own.
    explicit Numbering(Database &db, GroupCommitWriter *writer = nullptr) : m_db(db), m_writer(writer) {}

    // Inside the caller's transaction when there is one (SQLite), else in its own.
    qint64 next(Counter counter);
    // The highest number handed out so far (0 when none).
    qint64 lastIssued(Counter counter);
    // Moves the counter forward so that the next number is above value (demo data).
    void advanceTo(Counter counter, qint64 value);

private:
    // Reserves the next block of posting numbers; the last number of the block.
    static qint64 reserveBlock(Database &db);

    Database &m_db;
    GroupCommitWriter *m_writer;
};

} // namespace server
