#pragma once

namespace server {

class Database;

// The schema, as a list of numbered steps. The pending steps run in one transaction, each
// recording its number in SCHEMA_VERSION; several servers starting at once on one database take turns
// (an advisory lock on PostgreSQL, the write lock on SQLite).
class Migrations
{
public:
    static int latestVersion();
    // Version found before upgrading (0 for a new database). Throws StorageError; refuses a
    // database whose version is newer than this program knows.
    static int upgrade(Database &db);
    static int currentVersion(Database &db);
};

} // namespace server
