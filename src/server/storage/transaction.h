#pragma once


namespace server {

class Database;
class WriterQueue;

// One unit of work for a change: begun on construction, committed by commit(), rolled back
// by the destructor otherwise (a refusal or an exception leaves nothing behind).
// SQLite: BEGIN IMMEDIATE, after this process's earlier writers of that file are done.
// PostgreSQL: READ COMMITTED; the rules take row locks where concurrent writers meet.
// Inside a transaction already open on the connection (a group of saves), a savepoint.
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
    WriterQueue *m_queue = nullptr;
    bool m_open = false;
    bool m_savepoint = false;
};

} // namespace server
