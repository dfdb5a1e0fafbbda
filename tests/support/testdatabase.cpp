/*
 * Creates a temporary SQLite or PostgreSQL database, opens connections to it and removes it again.
 * The factories fill in either an address or a reason to skip. open() records the name of each
 * connection it makes, and exec() and scalar() share one such connection, opened on first use.
 * drop() closes the recorded connections before it removes the database, and runs both on
 * destruction and before a move assignment takes over another object's database.
 */
#include "testdatabase.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Shared by all TestDatabase objects, because Qt's connection names are global to the process:
// adding a second connection under a used name would replace the first.
QAtomicInt g_connectionCounter;

QString newConnectionName()
{
    return QStringLiteral("testdb-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
}

} // namespace

bool configurePostgres(QSqlDatabase &db, const QString &url, QString *error)
{
    const QUrl u(url);
    if (!u.isValid() || (u.scheme() != u"postgresql" && u.scheme() != u"postgres")) {
        if (error)
            *error = QStringLiteral("not a postgresql:// URL");
        return false;
    }
    QString host = u.host();
    const QUrlQuery query(u);
    if (query.hasQueryItem(QStringLiteral("host")))
        host = query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    db.setHostName(host);
    if (u.port() > 0)
        db.setPort(u.port());
    db.setUserName(u.userName(QUrl::FullyDecoded));
    db.setPassword(u.password(QUrl::FullyDecoded));
    QString name = u.path(QUrl::FullyDecoded);
    if (name.startsWith(u'/'))
        name.remove(0, 1);
    // A URL without a path falls back to the "postgres" database.
    db.setDatabaseName(name.isEmpty() ? QStringLiteral("postgres") : name);
    return true;
}

TestDatabase TestDatabase::sqlite()
{
    TestDatabase t;
    t.m_kind = Kind::Sqlite;
    t.m_dir = std::make_unique<QTemporaryDir>();
    if (!t.m_dir->isValid()) {
        t.m_skipReason = QStringLiteral("no temporary directory");
        return t;
    }
    // Only the path is settled here; SQLite creates the file when something first opens it.
    t.m_address = t.m_dir->filePath(QStringLiteral("gestao.db"));
    t.m_available = true;
    return t;
}

TestDatabase TestDatabase::postgres()
{
    TestDatabase t;
    t.m_kind = Kind::Postgres;
    t.m_adminUrl = qEnvironmentVariable("GESTAO_TEST_PG_URL");
    if (t.m_adminUrl.isEmpty()) {
        t.m_skipReason = QStringLiteral("GESTAO_TEST_PG_URL not set: PostgreSQL tests skipped");
        return t;
    }
    // Process id and random number together keep tests that run at the same time on one cluster
    // apart.
    t.m_pgName = QStringLiteral("gestao_t%1_%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(QRandomGenerator::global()->generate64() % 1000000000000ull);
    {
        // The inner block makes the handle and the query go out of scope before removeDatabase(),
        // which must not be called while either still uses the connection. drop() follows the same
        // pattern.
        const QString name = newConnectionName();
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            QString error;
            if (!configurePostgres(admin, t.m_adminUrl, &error) || !admin.open()) {
                t.m_skipReason = QStringLiteral("cannot connect to GESTAO_TEST_PG_URL: %1")
                                     .arg(error.isEmpty() ? admin.lastError().text() : error);
            } else {
                QSqlQuery q(admin);
                // The name is generated here from digits, never from outside input.
                if (!q.exec(QStringLiteral("CREATE DATABASE %1").arg(t.m_pgName)))
                    t.m_skipReason = QStringLiteral("CREATE DATABASE failed: %1").arg(q.lastError().text());
                else
                    t.m_available = true;
            }
            admin.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    if (t.m_available) {
        QUrl u(t.m_adminUrl);
        // Only the path changes, so user, password, port and a host query item carry over. Full
        // encoding keeps special characters in them intact when the address is parsed again.
        u.setPath(u'/' + t.m_pgName);
        t.m_address = u.toString(QUrl::FullyEncoded);
    }
    return t;
}

// Any name other than "postgres" gives SQLite.
TestDatabase TestDatabase::create(const QString &kindName)
{
    return kindName == u"postgres" ? postgres() : sqlite();
}

TestDatabase::TestDatabase(TestDatabase &&other) noexcept
{
    *this = std::move(other);
}

TestDatabase &TestDatabase::operator=(TestDatabase &&other) noexcept
{
    if (this != &other) {
        // The database this object held so far is removed first; otherwise nothing would be left
        // that knows its name.
        drop();
        m_kind = other.m_kind;
        m_available = other.m_available;
        m_skipReason = std::move(other.m_skipReason);
        m_address = std::move(other.m_address);
        m_adminUrl = std::move(other.m_adminUrl);
        m_pgName = std::move(other.m_pgName);
        m_dir = std::move(other.m_dir);
        m_connections = std::move(other.m_connections);
        m_assertDb = std::move(other.m_assertDb);
        other.m_available = false;
        // Without a name the source's destructor issues no DROP DATABASE, which would remove the
        // database that now belongs to this object.
        other.m_pgName.clear();
        other.m_connections.clear();
    }
    return *this;
}

TestDatabase::~TestDatabase()
{
    drop();
}

// The result of opening is not reported, so callers should check isOpen() on the handle. The name
// is recorded even if opening fails, so closeConnections() clears it up as well.
QSqlDatabase TestDatabase::open() const
{
    const QString name = newConnectionName();
    m_connections << name;
    QSqlDatabase db;
    if (m_kind == Kind::Sqlite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_address);
        // Waits up to ten seconds for a lock held by another connection, such as the server's,
        // instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        configurePostgres(db, m_address, nullptr);
    }
    db.open();
    return db;
}

void TestDatabase::closeConnections()
{
    // This handle is a copy of one of the listed connections, so it has to go before that
    // connection is removed. Handles that callers got from open() must be out of use by now too.
    m_assertDb.reset();
    for (const QString &name : std::as_const(m_connections)) {
        {
            // The false argument looks the connection up without opening it. If the caller has
            // removed it already, the handle is invalid and closing it does nothing.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    m_connections.clear();
}

bool TestDatabase::exec(const QString &sql, const QVariantList &values, QString *error) const
{
    // The connection is kept for later calls; after closeConnections() the next call opens a new
    // one.
    if (!m_assertDb)
        m_assertDb = std::make_unique<QSqlDatabase>(open());
    QSqlQuery q(*m_assertDb);
    if (!q.prepare(sql)) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    // Values are bound by position, so their order must match the placeholders in the statement.
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

QVariant TestDatabase::scalar(const QString &sql, const QVariantList &values) const
{
    if (!m_assertDb)
        m_assertDb = std::make_unique<QSqlDatabase>(open());
    QSqlQuery q(*m_assertDb);
    if (!q.prepare(sql))
        return {};
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

// Can run more than once: the cleared name and the reset folder leave nothing to do the second
// time. Failures to drop are not reported.
void TestDatabase::drop()
{
    closeConnections();
    if (m_kind == Kind::Postgres && !m_pgName.isEmpty()) {
        const QString name = newConnectionName();
        {
            // The cluster's own URL is used here because PostgreSQL does not let a session drop
            // the database it is connected to. FORCE ends sessions that others still have open on
            // it.
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            if (configurePostgres(admin, m_adminUrl, nullptr) && admin.open()) {
                QSqlQuery q(admin);
                q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgName));
            }
            admin.close();
        }
        QSqlDatabase::removeDatabase(name);
        m_pgName.clear();
    }
    // Deletes the folder with the SQLite file in it, which is why the connections are closed
    // first.
    m_dir.reset();
}
