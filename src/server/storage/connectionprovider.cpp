/*
 * Keeps one lazily opened connection, handed out again until it breaks or is reset.
 */
#include "server/storage/connectionprovider.h"

#include "server/storage/database.h"

namespace server {

ConnectionProvider::ConnectionProvider(core::DatabaseAddress address, QString connectionName)
    : m_address(std::move(address)), m_name(std::move(connectionName))
{
}

ConnectionProvider::~ConnectionProvider() = default;

Database &ConnectionProvider::get()
{
    // The broken one goes first, because both would register under the same name.
    if (m_db && m_db->broken())
        m_db.reset();
    if (!m_db) {
        m_db = std::make_unique<Database>(m_address, m_name);
        // A failed open throws before this and leaves the count unchanged.
        ++m_opens;
    }
    return *m_db;
}

void ConnectionProvider::reset()
{
    m_db.reset();
}

} // namespace server
