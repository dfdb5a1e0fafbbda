#include "support/demoserver.h"

#include "core/framing.h"
#include "core/serverresult.h"
#include "core/wirevalue.h"

#include <QCborMap>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>
#include <QtTest>

#include <memory>
#include <vector>

// The server against peers that do not play by the protocol: they connect and say nothing,
// stop in the middle of a frame, announce frames they never send, send requests built to cost
// memory, or never read their answers. The server closes them and keeps serving the others.
class tst_hostile : public QObject
{
    Q_OBJECT

    static QByteArray header(quint32 length)
    {
        QByteArray h(4, Qt::Uninitialized);
        qToBigEndian<quint32>(length, h.data());
        return h;
    }

    // A field of /proc/<pid>/status in KiB (VmRSS, VmHWM).
    static qint64 statusKiB(qint64 pid, const char *field)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB").arg(QLatin1String(field)),
                                      QRegularExpression::MultilineOption);
        const auto match = line.match(QString::fromLatin1(status.readAll()));
        return match.hasMatch() ? match.captured(1).toLongLong() : -1;
    }

    static bool served(const ServerProcess &server, const QHostAddress &from = QHostAddress(QStringLiteral("127.0.0.1")))
    {
        WireClient c;
        if (!c.connectFrom(from, server.host(), server.port()))
            return false;
        const core::RpcResponse r = c.call(QStringLiteral("getGeral_qvr"), {}, 10000);
        return !r.isFault && r.result.isMap();
    }

    static std::unique_ptr<QTcpSocket> rawPeer(const ServerProcess &server)
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(server.host(), server.port());
        if (!socket->waitForConnected(5000))
            return nullptr;
        return socket;
    }

    static void writeAll(QTcpSocket &socket, const QByteArray &bytes)
    {
        socket.write(bytes);
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5000)) {
        }
    }

    // Whether the server closed the peer within the time (what it sent before is dropped).
    static bool closedWithin(QTcpSocket &socket, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < ms) {
            if (socket.waitForReadyRead(int(ms - timer.elapsed())))
                socket.readAll();
        }
        return socket.state() != QAbstractSocket::ConnectedState;
    }

    static QCborArray wideDates()
    {
        return {core::dateTimeToWire(QDateTime(QDate(2000, 1, 1), QTime(0, 0))),
                core::dateTimeToWire(QDateTime(QDate(2100, 1, 1), QTime(0, 0))),
                -0.001, 0.001, QStringLiteral("T"), QStringLiteral("T"), QString()};
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void shouldCloseSilentAndHalfSentConnectionsAndServeTheOthersMeanwhile_data() { addDatabaseKinds(); }
    void shouldCloseSilentAndHalfSentConnectionsAndServeTheOthersMeanwhile()
    {
        QFETCH(QString, kind);
        TestDatabase db = TestDatabase::create(kind);
        if (!db.available())
            QSKIP(qPrintable(db.skipReason()));
        ServerProcess server(db.address(), true,
                             {QStringLiteral("--signin-timeout"), QStringLiteral("2"), QStringLiteral("--read-timeout"),
                              QStringLiteral("2.5")});
        QVERIFY2(server.start(), qPrintable(server.error()));

        // Given a peer that says nothing, one that calls without ever signing in, one that stops
        // in the middle of a frame, and a signed-in workstation that stays idle
        const auto silent = rawPeer(server);
        QVERIFY(silent);
        WireClient anonymous;
        QVERIFY(anonymous.connectAnonymous(server.host(), server.port()));
        QVERIFY(anonymous.call(QStringLiteral("getGeral_qvr")).isFault);
        WireClient halfSent;
        QVERIFY(halfSent.connectTo(server.host(), server.port()));
        QVERIFY(!halfSent.call(QStringLiteral("getGeral_qvr")).isFault);
        QVERIFY(halfSent.sendRaw(header(200) + QByteArray(20, '\x00')));
        WireClient idleWorkstation;
        QVERIFY(idleWorkstation.connectTo(server.host(), server.port()));
        QVERIFY(!idleWorkstation.call(QStringLiteral("getGeral_qvr")).isFault);

        // Then a workstation is served meanwhile, the two peers are closed after their time-outs
        QVERIFY(served(server));
        QVERIFY(closedWithin(*silent, 10000));
        QVERIFY(anonymous.waitForClosed(10000));
        QVERIFY(halfSent.waitForClosed(10000));
        QVERIFY(served(server));
        // and the idle workstation, which has shown it is one, stays connected and is served
        QVERIFY(idleWorkstation.isConnected());
        QVERIFY(!idleWorkstation.call(QStringLiteral("getGeral_qvr")).isFault);
        QVERIFY(server.log().contains(QStringLiteral("conexão que não entrou em 2 s encerrada")));
        QVERIFY(server.log().contains(QStringLiteral("quadro incompleto após 2.5 s")));
    }

    void shouldServeAnotherMachineWhileOneAddressHoldsThreeHundredConnections()
    {
        TestDatabase db = TestDatabase::sqlite();
        ServerProcess server(db.address(), true, {QStringLiteral("--signin-timeout"), QStringLiteral("120")});
        QVERIFY2(server.start(), qPrintable(server.error()));
        // Given 300 peers from 127.0.0.1 that connect and send nothing
        std::vector<std::unique_ptr<QTcpSocket>> peers;
        for (int i = 0; i < 300; ++i) {
            auto peer = rawPeer(server);
            QVERIFY(peer);
            peers.push_back(std::move(peer));
        }
        // Then one more from that address is told the server is busy
        WireClient sameMachine;
        QVERIFY(sameMachine.connectAnonymous(server.host(), server.port()));
        const auto refusal = sameMachine.readItem();
        QVERIFY(refusal.has_value());
        QVERIFY(core::RpcResponse::fromCbor(*refusal)->fault.contains(QStringLiteral("ocupado")));
        // and a workstation from another address (127.0.0.2) is served
        QVERIFY(served(server, QHostAddress(QStringLiteral("127.0.0.2"))));
        QVERIFY(server.log().contains(QStringLiteral("limite de 32 conexões de 127.0.0.1 atingido")));
    }

    void shouldKeepItsMemoryBoundedAgainstAnnouncedAndCostlyRequests()
    {
        TestDatabase db = TestDatabase::sqlite();
        ServerProcess server(db.address(), true,
                             {QStringLiteral("--memory-budget"), QStringLiteral("64"),
                              QStringLiteral("--max-connections-per-peer"), QStringLiteral("250")});
        QVERIFY2(server.start(), qPrintable(server.error()));
        QVERIFY(served(server));
        const qint64 baseline = statusKiB(server.pid(), "VmRSS");
        QVERIFY(baseline > 0);

        // Given 64 peers that announce 64 MiB and 64 that announce almost the request limit,
        // each sending a little and then nothing
        std::vector<std::unique_ptr<QTcpSocket>> peers;
        for (int i = 0; i < 128; ++i) {
            auto peer = rawPeer(server);
            QVERIFY(peer);
            writeAll(*peer, header(i < 64 ? 64u * 1024 * 1024 : 1024 * 1024 - 1) + QByteArray(4096, '\x00'));
            peers.push_back(std::move(peer));
        }
        for (int i = 0; i < 64; ++i)
            QVERIFY(closedWithin(*peers[size_t(i)], 5000)); // beyond the request limit: closed at once
        QVERIFY(served(server));

        // And 96 peers that send requests built to cost memory once decoded: a million-item
        // array, a million levels of nesting, and an array just under the item limit
        QByteArray hugeArray("\x9a\x00\x0f\xfe\x00", 5);
        hugeArray += QByteArray(0x000ffe00, '\x00');
        QByteArray deep(1000000, '\x81');
        deep += '\x00';
        QByteArray wide("\x99\x4e\x20", 3); // 20000 items, the whole item limit with the array
        for (int i = 0; i < 19999; ++i)
            wide += QByteArray("\x58\x20", 2) + QByteArray(32, 'w');
        wide += '\x00';
        const QList<QByteArray> costly{header(quint32(hugeArray.size())) + hugeArray,
                                       header(quint32(deep.size())) + deep, header(quint32(wide.size())) + wide};
        std::vector<std::unique_ptr<QTcpSocket>> attackers;
        for (int i = 0; i < 96; ++i) {
            auto peer = rawPeer(server);
            QVERIFY(peer);
            peer->write(costly.at(i % 3));
            attackers.push_back(std::move(peer));
        }
        for (auto &peer : attackers) {
            while (peer->bytesToWrite() > 0 && peer->waitForBytesWritten(5000)) {
            }
        }
        // Then every one of them is answered with a fault (the costly shapes also closed)
        for (size_t i = 0; i < attackers.size(); ++i) {
            QTcpSocket &peer = *attackers[i];
            QElapsedTimer timer;
            timer.start();
            while (peer.bytesAvailable() < 4 && peer.state() == QAbstractSocket::ConnectedState && timer.elapsed() < 10000)
                peer.waitForReadyRead(200);
            QVERIFY2(peer.bytesAvailable() >= 4, qPrintable(QString::number(i)));
        }
        QVERIFY(served(server));
        // and the server's resident memory never went beyond its start plus the request and
        // answer budget (64 MiB) plus 32 MiB for threads and allocator slack
        const qint64 peak = statusKiB(server.pid(), "VmHWM");
        qInfo("resident at start %lld KiB, peak %lld KiB, bound %lld KiB", baseline, peak, baseline + 96 * 1024);
        QVERIFY2(peak <= baseline + 96 * 1024, qPrintable(QStringLiteral("%1 KiB > %2 KiB").arg(peak).arg(baseline + 96 * 1024)));
        QVERIFY(server.log().contains(QStringLiteral("excede o limite de 1 MiB")));
        QVERIFY(server.log().contains(QStringLiteral("níveis de aninhamento")));
        QVERIFY(server.log().contains(QStringLiteral("mais de 20000 itens")));
    }

    void shouldRefuseWorkBeyondItsMemoryBudgetWithAClearFault()
    {
        TestDatabase db = TestDatabase::sqlite();
        ServerProcess server(db.address(), true, {QStringLiteral("--memory-budget"), QStringLiteral("1")});
        QVERIFY2(server.start(), qPrintable(server.error()));
        // Given a budget of 1 MiB and a request that, decoded, would cost more than that
        QByteArray wide("\x99\x3a\x98", 3); // 15000 items of 40 bytes
        for (int i = 0; i < 15000; ++i)
            wide += QByteArray("\x58\x26", 2) + QByteArray(38, 'w');
        WireClient greedy;
        QVERIFY(greedy.connectTo(server.host(), server.port()));
        QVERIFY(greedy.sendRaw(header(quint32(wide.size())) + wide));
        // Then it is refused with the fault that says so, and the others are served
        const auto answer = greedy.readItem();
        QVERIFY(answer.has_value());
        QCOMPARE(core::RpcResponse::fromCbor(*answer)->fault,
                 QStringLiteral("Servidor de aplicação sem memória disponível no momento para esta operação; tente "
                                "novamente em instantes."));
        QVERIFY(greedy.waitForClosed());
        QVERIFY(served(server));
    }

    void shouldDropAPeerThatNeverReadsItsAnswersAndFreeWhatItHeld()
    {
        TestDatabase db = TestDatabase::sqlite();
        ServerProcess server(db.address(), true, {QStringLiteral("--write-timeout"), QStringLiteral("1")});
        QVERIFY2(server.start(), qPrintable(server.error()));
        QVERIFY(served(server));
        const qint64 baseline = statusKiB(server.pid(), "VmRSS");
        // Given a peer that asks for the whole list thousands of times and reads nothing
        QTcpSocket reader;
        reader.setReadBufferSize(4096);
        reader.connectToHost(server.host(), server.port());
        QVERIFY(reader.waitForConnected(5000));
        reader.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        // (signed in, so each answer is the whole list)
        QByteArray requests = core::encodeFrame(
            core::RpcRequest{0, QStringLiteral("session"), QStringLiteral("resume"), {server.sessionToken()}}.toCbor());
        for (quint64 id = 1; id <= 4000; ++id)
            requests += core::encodeFrame(
                core::RpcRequest{id, QStringLiteral("QVR56200.rdmLancDesp"), QStringLiteral("GetLancamentos"), wideDates()}
                    .toCbor());
        reader.write(requests);
        // Then the server drops it after the write time-out, serving the others meanwhile
        QElapsedTimer timer;
        timer.start();
        while (!server.log().contains(QStringLiteral("resposta não lida pelo cliente")) && timer.elapsed() < 30000) {
            reader.waitForBytesWritten(100);
            QVERIFY(served(server));
        }
        QVERIFY(server.log().contains(QStringLiteral("resposta não lida pelo cliente em 1 s")));
        QVERIFY(served(server));
        // and what it held for the peer is given back
        const qint64 after = statusKiB(server.pid(), "VmRSS");
        qInfo("resident at start %lld KiB, after the drop %lld KiB", baseline, after);
        QVERIFY(after <= baseline + 32 * 1024);
    }
};

QTEST_GUILESS_MAIN(tst_hostile)
#include "tst_hostile.moc"
