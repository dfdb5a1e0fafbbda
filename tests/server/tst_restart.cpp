#include "serverfixture.h"

#include <QMutex>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <thread>

// The server is killed in the middle of a run of saves: whatever was answered with success is
// there after a restart, with its accounting, and no posting is left without accounting.
class tst_restart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void shouldKeepEveryAnsweredSaveAcrossAKill_data() { addDatabaseKinds(); }
    void shouldKeepEveryAnsweredSaveAcrossAKill()
    {
        QFETCH(QString, kind);
        GESTAO_DEMO_SERVER(s, kind);
        constexpr int kWriters = 4;
        std::atomic<bool> stop{false};
        std::atomic<int> answered{0};
        QMutex mutex;
        QList<double> confirmed;
        std::vector<std::thread> writers;
        const QString host = s.server->host();
        const quint16 port = s.server->port();
        for (int w = 0; w < kWriters; ++w) {
            writers.emplace_back([&, w] {
                WireClient c;
                if (!c.connectTo(host, port))
                    return;
                const QStringList centres{QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0003")};
                for (int i = 0; !stop; ++i) {
                    NewPosting n;
                    n.type = 1 + (i % 8);
                    n.costCentre = centres.at((w + i) % 3);
                    n.value = 0.5 + (i % 7) * 0.25;
                    n.description = QStringLiteral("Salvamento %1.%2").arg(w).arg(i);
                    n.sequence = nextSequence(c);
                    if (n.sequence < 0)
                        return; // the server is gone
                    const core::RpcResponse r = c.call(QStringLiteral("SetLancDesp"), {insertPacket(c, n)}, 10000);
                    if (r.isFault)
                        return;
                    const auto result = core::ServerResult::fromCbor(r.result);
                    if (result.ok() && !result->failed) {
                        QMutexLocker l(&mutex);
                        confirmed << n.sequence;
                        ++answered;
                    }
                }
            });
        }
        // When the server is killed while the writers are busy
        QTRY_VERIFY_WITH_TIMEOUT(answered >= 40, 30000);
        s.server->kill();
        stop = true;
        for (auto &t : writers)
            t.join();
        // Then, after a restart, every confirmed save is there with its accounting
        QVERIFY2(s.server->restart(), qPrintable(s.server->error()));
        WireClient c;
        QVERIFY(s.connect(c));
        const QCborValue list = listAll(c);
        for (double seq : std::as_const(confirmed)) {
            const QCborArray row = rowOf(list, seq);
            QVERIFY2(!row.isEmpty(), qPrintable(QStringLiteral("posting %1 lost").arg(seq)));
            const QString entry = row.at(5).toString();
            QVERIFY(!entry.isEmpty());
            QCOMPARE(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM LANCCONTITEM WHERE NRLANCCONT = ?"), {entry}).toInt(), 2);
        }
        // and nothing is half stored: no accounted posting without its entry, no entry without its posting
        QCOMPARE(s.db.scalar(QStringLiteral(
                                 "SELECT COUNT(*) FROM LANCDESP L JOIN TIPODESP T ON T.CDTIPODESP = L.CDTIPODESP"
                                 " WHERE T.IDCTBLDESP = 'S' AND ((SELECT COUNT(*) FROM LANCCONTITEM I WHERE I.NRLANCCONT = L.NRLANCCONT) <> 2"
                                 " OR (SELECT COUNT(*) FROM RATEIO R WHERE R.NRLANCCONT = L.NRLANCCONT) <> 1)"))
                     .toInt(),
                 0);
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT COUNT(*) FROM LANCCONT C WHERE NOT EXISTS"
                                            " (SELECT 1 FROM LANCDESP L WHERE L.NRSEQLANCDESP = C.NRSEQLANCDESP)"))
                     .toInt(),
                 0);
        // and saving goes on, with numbers above everything handed out before
        NewPosting n;
        n.sequence = nextSequence(c);
        QVERIFY(n.sequence > *std::max_element(confirmed.begin(), confirmed.end()));
        QVERIFY(!resultOf(c.call(QStringLiteral("SetLancDesp"), {insertPacket(c, n)})).failed);
    }
};

QTEST_GUILESS_MAIN(tst_restart)
#include "tst_restart.moc"
