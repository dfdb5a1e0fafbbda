/*
 * Runs sixteen client threads at once against one or two server processes that share a database,
 * to show that neither the balance check nor the numbering of postings breaks under simultaneous
 * calls. Threads only collect answers; the assertions run after they are joined, first on the
 * collected answers and then on the database or a restarted server. The first test races for a
 * balance that covers part of the postings, the second draws numbers alone.
 */
#include "serverfixture.h"

#include <QMutex>
#include <QSet>
#include <QtTest>

#include <atomic>
#include <thread>

// Many connections at once, on one or two server processes sharing one database.
class tst_concurrency : public QObject
{
    Q_OBJECT

private:
    // Holds the server with the database and, for two-process rows, a second server on the same
    // database. Members are destroyed in reverse order, so the second server goes before the
    // primary and its database.
    struct Servers
    {
        DemoServer primary;
        std::unique_ptr<ServerProcess> second;
        explicit Servers(const QString &kind) : primary(kind) {}
        // Odd thread numbers go to the second server when there is one, so 16 threads split 8 and
        // 8; otherwise all use the primary.
        const ServerProcess &at(int i) const { return (i % 2 == 1 && second) ? *second : *primary.server; }
    };

    static void kinds()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("processes");
        QTest::newRow("sqlite, one server") << QStringLiteral("sqlite") << 1;
        QTest::newRow("sqlite, two servers") << QStringLiteral("sqlite") << 2;
        QTest::newRow("postgres, one server") << QStringLiteral("postgres") << 1;
        QTest::newRow("postgres, two servers") << QStringLiteral("postgres") << 2;
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void shouldStoreExactlyThePostingsTheBalanceAllows_data() { kinds(); }
    void shouldStoreExactlyThePostingsTheBalanceAllows()
    {
        QFETCH(QString, kind);
        QFETCH(int, processes);
        Servers s(kind);
        if (!s.primary.db.available())
            QSKIP(qPrintable(s.primary.db.skipReason()));
        // Comes after the availability check, so a missing database skips the row instead of
        // failing it.
        QVERIFY2(s.primary.start(), qPrintable(s.primary.server->error()));
        if (processes == 2) {
            s.second = std::make_unique<ServerProcess>(s.primary.db.address(), true);
            QVERIFY2(s.second->start(), qPrintable(s.second->error()));
        }
        // Given R$ 150,00 on branch 0002, cost centre 0004: room for exactly 15 postings of R$ 10,00
        constexpr int kConnections = 16;
        // 16 connections with 3 attempts each make 48 postings worth 480 against a balance of 150,
        // so 15 fit and 33 must be refused.
        constexpr int kAttemptsEach = 3;
        std::atomic<int> stored{0};
        std::atomic<int> refusedForBalance{0};
        QMutex mutex;
        QStringList unexpected;
        QList<double> storedNumbers;
        std::vector<std::thread> threads;
        std::atomic<int> ready{0};
        for (int t = 0; t < kConnections; ++t) {
            // The thread number is captured by value because the loop goes on changing it.
            // Everything else is captured by reference, which holds only because the threads are
            // joined before these locals go out of scope.
            threads.emplace_back([&, t] {
                WireClient c;
                const ServerProcess &server = s.at(t);
                const bool connected = c.connectTo(server.host(), server.port());
                // Counted even when the connection failed; otherwise the other threads would wait
                // forever for the count to reach 16. The wait makes the threads start their calls
                // together.
                ++ready;
                while (ready < kConnections)
                    std::this_thread::yield();
                if (!connected) {
                    QMutexLocker l(&mutex);
                    unexpected << QStringLiteral("no connection");
                    return;
                }
                for (int a = 0; a < kAttemptsEach; ++a) {
                    NewPosting n;
                    n.type = 6;
                    n.branch = QStringLiteral("0002");
                    n.costCentre = QStringLiteral("0004");
                    n.value = 10.0;
                    n.description = QStringLiteral("Reparo %1/%2").arg(t).arg(a);
                    // Drawn here so that the number can be recorded if the posting is stored;
                    // insertPacket asks for one only when the sequence is 0. A refused posting has
                    // used up its number, so the stored numbers may have gaps.
                    n.sequence = nextSequence(c);
                    const core::RpcResponse r = c.call(QStringLiteral("SetLancDesp"), {insertPacket(c, n)});
                    const auto result = core::ServerResult::fromCbor(r.result);
                    // Taken after the server has answered, so the calls themselves still overlap.
                    // It guards the two lists, which several threads append to.
                    QMutexLocker l(&mutex);
                    if (r.isFault || !result.ok())
                        unexpected << r.fault;
                    else if (!result->failed) {
                        ++stored;
                        storedNumbers << n.sequence;
                    } else if (result->error.startsWith(QStringLiteral("Filial possui saldo")))
                        ++refusedForBalance;
                    else
                        unexpected << result->error;
                }
            });
        }
        // No assertion may come between starting the threads and this loop: a failed one returns
        // from the function, and destroying a thread that is still joinable ends the whole
        // program.
        for (auto &t : threads)
            t.join();
        // Then exactly 15 are stored, the rest refused for the balance
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
        QCOMPARE(stored.load(), 15);
        QCOMPARE(refusedForBalance.load(), kConnections * kAttemptsEach - 15);
        const TestDatabase &db = s.primary.db;
        // Numbers above 38 mark the postings made by this test, which separates them from the demo
        // data.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM LANCDESP WHERE NRSEQLANCDESP > 38")).toInt(), 15);
        // the balance never goes below zero, on any day
        QCOMPARE(db.scalar(QStringLiteral("SELECT COALESCE(SUM(VRSUPR), 0) FROM SUPRCAIXA WHERE CDFILIAL = '0002' AND CDCENTCUST = '0004'")).toLongLong()
                     - db.scalar(QStringLiteral("SELECT SUM(VRLANCDESP) FROM LANCDESP WHERE CDFILIAL = '0002' AND CDCENTCUST = '0004'")).toLongLong(),
                 0);
        // no number twice (the key would refuse it; the answers agree)
        QCOMPARE(QSet<double>(storedNumbers.begin(), storedNumbers.end()).size(), 15);
        // COUNT(DISTINCT) ignores NULL, so 15 here for 15 rows means that each posting has an
        // accounting number and shares it with no other.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT NRLANCCONT) FROM LANCDESP WHERE NRSEQLANCDESP > 38")).toInt(), 15);
        // every stored posting has its accounting
        QCOMPARE(db.scalar(QStringLiteral(
                               "SELECT COUNT(*) FROM LANCDESP L WHERE L.NRSEQLANCDESP > 38 AND"
                               " (SELECT COUNT(*) FROM LANCCONTITEM I WHERE I.NRLANCCONT = L.NRLANCCONT) = 2 AND"
                               " (SELECT COUNT(*) FROM RATEIO R WHERE R.NRLANCCONT = L.NRLANCCONT) = 1 AND"
                               " (SELECT COUNT(*) FROM LANCCONT C WHERE C.NRLANCCONT = L.NRLANCCONT AND C.NRSEQLANCDESP = L.NRSEQLANCDESP) = 1"))
                     .toInt(),
                 15);
    }

    // Draws 960 numbers without storing a posting, so the numbering is tested apart from the
    // balance and the accounting.
    void shouldNeverHandOutANumberTwice_data() { kinds(); }
    void shouldNeverHandOutANumberTwice()
    {
        QFETCH(QString, kind);
        QFETCH(int, processes);
        Servers s(kind);
        if (!s.primary.db.available())
            QSKIP(qPrintable(s.primary.db.skipReason()));
        QVERIFY2(s.primary.start(), qPrintable(s.primary.server->error()));
        if (processes == 2) {
            s.second = std::make_unique<ServerProcess>(s.primary.db.address(), true);
            QVERIFY2(s.second->start(), qPrintable(s.second->error()));
        }
        constexpr int kConnections = 16;
        constexpr int kEach = 60;
        QMutex mutex;
        QList<double> numbers;
        std::vector<std::thread> threads;
        for (int t = 0; t < kConnections; ++t) {
            threads.emplace_back([&, t] {
                WireClient c;
                // A thread that cannot connect adds nothing, which leaves the total 60 short and
                // fails the size check after the join.
                if (!c.connectTo(s.at(t).host(), s.at(t).port()))
                    return;
                // Collected locally and merged under a single lock, so the threads do not wait for
                // each other between calls.
                QList<double> mine;
                for (int i = 0; i < kEach; ++i)
                    mine << nextSequence(c);
                QMutexLocker l(&mutex);
                numbers << mine;
            });
        }
        for (auto &t : threads)
            t.join();
        QCOMPARE(numbers.size(), kConnections * kEach);
        const QSet<double> distinct(numbers.begin(), numbers.end());
        QCOMPARE(distinct.size(), numbers.size());
        // nextSequence answers -1 for a fault, and a single -1 would pass the check for
        // duplicates.
        QVERIFY(!distinct.contains(-1));
        QVERIFY(*std::min_element(numbers.begin(), numbers.end()) > 38);
        // and after a restart the counter goes on from where it was
        const double highest = *std::max_element(numbers.begin(), numbers.end());
        // Both processes lose what they held in memory. As no posting was stored here, a counter
        // worked out again from the stored postings would repeat numbers already handed out.
        s.second.reset();
        QVERIFY(s.primary.server->restart());
        WireClient c;
        QVERIFY(s.primary.connect(c));
        QVERIFY(nextSequence(c) > highest);
    }
};

QTEST_GUILESS_MAIN(tst_concurrency)
#include "tst_concurrency.moc"
