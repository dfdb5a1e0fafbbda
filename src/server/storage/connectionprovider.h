#pragma once

#include "core/databaseaddress.h"

#include <memory>

namespace server {

class Database;

// The database connection of one thread, opened on first use and opened again after it broke
// (a PostgreSQL restart must not leave a connection thread failing forever).
class ConnectionProvider
{
public:
    ConnectionProvider(core::DatabaseAddress address, QString connectionName);
    ~ConnectionProvider();

    Database &get(); // throws StorageError
    void reset();
    // How many times a connection was opened (a new number: a new connection).
    int opens() const { return m_opens; }

private:
    core::DatabaseAddress m_address;
    QString m_name;
    std::unique_ptr<Database> m_db;
    int m_opens = 0;
};

} // namespace server
