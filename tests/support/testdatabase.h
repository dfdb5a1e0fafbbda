#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A throw-away database for one test: an SQLite file in a temporary folder, or a freshly
// created, uniquely named PostgreSQL database on the cluster named by GESTAO_TEST_PG_URL.
// Both are removed when the object goes (stop the server that uses it first).
class TestDatabase
{
public:
    enum class Kind { Sqlite, Postgres };

    static TestDatabase sqlite();
    // available() is false (see skipReason()) when GESTAO_TEST_PG_URL is not set or the
    // database cannot be created.
    static TestDatabase postgres();
    static TestDatabase create(Kind kind) { return kind == Kind::Sqlite ? sqlite() : postgres(); }
    static TestDatabase create(const QString &kindName); // "sqlite" or "postgres"

    TestDatabase(TestDatabase &&other) noexcept;
    TestDatabase &operator=(TestDatabase &&other) noexcept;
    ~TestDatabase();

    bool available() const { return m_available; }
    QString skipReason() const { return m_skipReason; }
    Kind kind() const { return m_kind; }
    bool isPostgres() const { return m_kind == Kind::Postgres; }
    // What gestao-appserver --database takes.
    QString address() const { return m_address; }

    // A new connection to this database for assertions and test set-up (each call opens a
    // connection of its own; close it with QSqlDatabase::removeDatabase(db.connectionName())
    // or let closeConnections() do it).
    QSqlDatabase open() const;
    void closeConnections();

    // Runs one statement with bound values; fails the caller's expectations by returning false.
    bool exec(const QString &sql, const QVariantList &values = {}, QString *error = nullptr) const;
    // First column of the first row (null QVariant when no row or on error).
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const;

private:
    TestDatabase() = default;
    void drop();

    Kind m_kind = Kind::Sqlite;
    bool m_available = false;
    QString m_skipReason;
    QString m_address;
    QString m_adminUrl;  // postgres: the cluster's URL
    QString m_pgName;    // postgres: the database created for this test
    std::unique_ptr<QTemporaryDir> m_dir;
    mutable QStringList m_connections;
    mutable std::unique_ptr<QSqlDatabase> m_assertDb;
};

// Configures a QSqlDatabase (not yet opened) from a postgresql:// URL.
bool configurePostgres(QSqlDatabase &db, const QString &url, QString *error);
