#include "host/db/dbgeral.h"

#include "core/databasehint.h"

#include "host/data/edatabaseerror.h"
#include "host/session.h"

#include <QFileInfo>
#include <QSqlError>
#include <QThread>
#include <QThreadStorage>

#include <atomic>

namespace {

// Closes the thread's connection when the thread ends.
struct ThreadConnection
{
    QString name;
    QString address;
    ~ThreadConnection() { drop(); }
    void drop()
    {
        if (name.isEmpty())
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
        name.clear();
        address.clear();
    }
};

QThreadStorage<ThreadConnection *> g_connections;
std::atomic<int> g_serial{0};

ThreadConnection &threadConnection()
{
    if (!g_connections.hasLocalData())
        g_connections.setLocalData(new ThreadConnection);
    return *g_connections.localData();
}

core::DatabaseAddress sessionAddress()
{
    const auto parsed = core::DatabaseAddress::parse(Session::instance().databaseAddress);
    if (!parsed)
        throw EDatabaseError(QStringLiteral("Banco de dados compartilhado: %1.").arg(parsed.error()));
    return parsed.value();
}

QSqlDatabase open(const core::DatabaseAddress &a, const QString &name)
{
    if (!a.isPostgres()) {
        if (!QFileInfo(a.sqlitePath).isFile())
            throw EDatabaseError(
                QStringLiteral("Banco de dados compartilhado não encontrado: '%1'.").arg(a.sqlitePath));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(a.sqlitePath);
        // The workstation only reads the shared file: opened read-only, it works where the
        // file is not writable for it (a WAL database needs the server's -wal and -shm files
        // beside it, as they are while the server runs).
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_READONLY"));
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(a.host);
    if (a.port > 0)
        db.setPort(a.port);
    db.setDatabaseName(a.database);
    db.setUserName(a.user);
    db.setPassword(a.password);
    if (!a.connectOptions.isEmpty())
        db.setConnectOptions(a.connectOptions);
    return db;
}

} // namespace

TdtmDBGeral &TdtmDBGeral::instance()
{
    static TdtmDBGeral module;
    return module;
}

QSqlDatabase TdtmDBGeral::adcGeral()
{
    const QString address = Session::instance().databaseAddress;
    ThreadConnection &tc = threadConnection();
    if (!tc.name.isEmpty() && tc.address == address) {
        QSqlDatabase db = QSqlDatabase::database(tc.name, false);
        if (db.isOpen())
            return db;
    }
    tc.drop();

    const core::DatabaseAddress a = sessionAddress();
    // Named after the thread and a serial, never after the address (it may hold a password).
    const QString name = QStringLiteral("dtmDBGeral_%1_%2")
                             .arg(quintptr(QThread::currentThreadId()), 0, 16)
                             .arg(++g_serial);
    QSqlDatabase db = open(a, name);
    if (!db.open()) {
        const QString why = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw EDatabaseError(core::databaseFailureText(
                                 QStringLiteral("Não foi possível abrir o banco de dados compartilhado %1").arg(a.redacted()),
                                 why) + QLatin1Char('.'));
    }
    tc.name = name;
    tc.address = address;
    return db;
}

bool TdtmDBGeral::isPostgres() const
{
    const auto parsed = core::DatabaseAddress::parse(Session::instance().databaseAddress);
    return parsed && parsed->isPostgres();
}

QString TdtmDBGeral::dialect() const
{
    return isPostgres() ? QStringLiteral("postgres") : QStringLiteral("sqlite");
}

QString TdtmDBGeral::redactedAddress() const
{
    return core::DatabaseAddress::redact(Session::instance().databaseAddress);
}

void TdtmDBGeral::closeConnection()
{
    threadConnection().drop();
}
