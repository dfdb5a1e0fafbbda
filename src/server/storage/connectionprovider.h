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

private:
    core::DatabaseAddress m_address;
    QString m_name;
    std::unique_ptr<Database> m_db;
};

} // namespace server
