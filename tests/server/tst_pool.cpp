#include "support/demoserver.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QtTest>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// On PostgreSQL the client connections share a bounded pool of database connections: however
// many workstations are connected, the server leaves the database's other slots to other
// servers and tools.
class tst_pool : public QObject
{
    Q_OBJECT

    // Client connections open on the test's database, seen from the cluster.
    static int databaseConnections(const TestDatabase &db)
    {
        const QUrl url(db.address());
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("count"));
        const QUrl adminUrl(qEnvironmentVariable("GESTAO_TEST_PG_URL"));
        admin.setHostName(adminUrl.host());
        admin.setPort(adminUrl.port(5432));
        admin.setUserName(adminUrl.userName());
        admin.setPassword(adminUrl.password());
        admin.setDatabaseName(adminUrl.path().mid(1));
        int count = -1;
        if (admin.open()) {
            QSqlQuery q(admin);
            if (q.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = '%1'").arg(url.path().mid(1)))
                && q.next())
                count = q.value(0).toInt();
        }
        admin = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("count"));
        return count;
    }

private slots:
    void shouldServe256WorkstationsWithThePoolAndLeaveRoomForASecondServer()
    {
        TestDatabase db = TestDatabase::postgres();
        if (!db.available())
            QSKIP(qPrintable(db.skipReason()));
        ServerProcess first(db.address(), true,
                            {QStringLiteral("--db-pool"), QStringLiteral("8"), QStringLiteral("--max-connections-per-peer"),
                             QStringLiteral("300")});
        QVERIFY2(first.start(), qPrintable(first.error()));
        db.closeConnections();

        // Given 256 workstations connected to the first server at once, each served, each on
        // a thread of its own that keeps its connection until the end
        std::atomic<int> served{0};
        std::atomic<int> servedAgain{0};
        std::mutex mutex;
        std::condition_variable go;
        bool again = false;
        std::vector<std::thread> threads;
        for (int i = 0; i < 256; ++i)
            threads.emplace_back([&] {
                WireClient c;
                if (!c.connectTo(first.host(), first.port()))
                    return;
                if (!c.call(QStringLiteral("GetTpDesp"), {0}).isFault)
                    ++served;
                std::unique_lock lock(mutex);
                go.wait(lock, [&] { return again; });
                lock.unlock();
                if (!c.call(QStringLiteral("getGeral_qvr")).isFault)
                    ++servedAgain;
            });
        QTRY_COMPARE_WITH_TIMEOUT(served.load(), 256, 60000);

        // Then the database holds at most the pool's connections for them
        const int open = databaseConnections(db);
        qInfo("database connections with 256 workstations: %d (pool 8)", open);
        const bool withinPool = open >= 1 && open <= 8;

        // and a second server on the same database starts and serves
        ServerProcess second(db.address(), false);
        const bool secondStarted = second.start();
        WireClient other;
        // (the session signed in on the first server is known to the second: both keep it in the database)
        const bool secondServes = secondStarted && other.connectAnonymous(second.host(), second.port())
            && !other.resume(first.sessionToken()).isFault && !other.call(QStringLiteral("GetTpDesp"), {0}).isFault;
        // while the first still serves every one of its workstations
        {
            std::lock_guard lock(mutex);
            again = true;
        }
        go.notify_all();
        for (auto &t : threads)
            t.join();
        QVERIFY2(withinPool, qPrintable(QString::number(open)));
        QVERIFY2(secondStarted, qPrintable(second.error()));
        QVERIFY(secondServes);
        QCOMPARE(servedAgain.load(), 256);
    }
};

QTEST_GUILESS_MAIN(tst_pool)
#include "tst_pool.moc"
