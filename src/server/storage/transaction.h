#pragma once

#include <QMutexLocker>

#include <optional>

namespace server {

class Database;

// One unit of work for a change: begun on construction, committed by commit(), rolled back
// by the destructor otherwise (a refusal or an exception leaves nothing behind).
// SQLite: BEGIN IMMEDIATE, after taking the process's writer mutex for that file.
// PostgreSQL: READ COMMITTED; the rules take row locks where concurrent writers meet.
class WriteTransaction
{
public:
    explicit WriteTransaction(Database &db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    void commit();

private:
    Database &m_db;
    std::optional<QMutexLocker<QMutex>> m_writer;
    bool m_open = false;
};

} // namespace server
