/*
 * Runs one demo server and feeds it malformed, oversized, unfinished and back-to-back frames. A
 * frame is a 4-byte big-endian length followed by one CBOR item, and the tests either build it by
 * hand with header() or take it from core::encodeFrame. The server and one bystander connection
 * live from initTestCase to cleanupTestCase and are shared by the test functions, while each
 * function opens its own client for the bad traffic. A broken frame must end in a fault and a
 * close; a well-formed item that is no request gets only the fault.
 */
#include "serverfixture.h"

#include <QtEndian>
#include <QtTest>

// Bad input on the wire: the guilty connection gets a fault (and, for framing errors, is
// closed); everybody else goes on being served.
class tst_protocol : public QObject
{
    Q_OBJECT

private:
    // The length need not match what a test puts after it; header(5) gives the bytes 00 00 00 05.
    static QByteArray header(quint32 length)
    {
        QByteArray h(4, Qt::Uninitialized);
        qToBigEndian(length, h.data());
        return h;
    }

    // A failing QVERIFY returns from this helper only, not from the calling test, so call it as
    // the last statement of a test. The fault must be read before waiting for the close.
    static void expectFaultAndClose(WireClient &c)
    {
        const auto item = c.readItem();
        QVERIFY2(item.has_value(), "a fault before closing");
        const auto response = core::RpcResponse::fromCbor(*item);
        QVERIFY(response.ok());
        QVERIFY(response->isFault);
        QVERIFY2(response->fault.startsWith(QStringLiteral("Erro de protocolo")), qPrintable(response->fault));
        QVERIFY(c.waitForClosed());
    }

    std::unique_ptr<DemoServer> m_server;
    std::unique_ptr<WireClient> m_bystander;

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<DemoServer>(QStringLiteral("sqlite"));
        QVERIFY2(m_server->start(), qPrintable(m_server->server->error()));
        // A client connected all along, which must keep being served.
        m_bystander = std::make_unique<WireClient>();
        QVERIFY(m_server->connect(*m_bystander));
    }
    void cleanupTestCase()
    {
        m_bystander.reset();
        m_server.reset();
    }
    // Qt Test runs this after each test function and each data row, so damage to the shared server
    // shows up at the row that caused it. It checks both the old connection and the server's
    // ability to accept a new one.
    void cleanup()
    {
        QVERIFY(m_server->server->isRunning());
        QVERIFY2(!resultOf(m_bystander->call(QStringLiteral("getGeral_qvr"))).failed, "bystander still served");
        WireClient fresh;
        QVERIFY(m_server->connect(fresh));
        QVERIFY(!resultOf(fresh.call(QStringLiteral("GetTpDesp"), {0})).failed);
    }

    void shouldCloseAConnectionThatSendsBytesThatAreNotCbor_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The letter h is 0x68, which in CBOR opens a text of 8 bytes, but only the 4 bytes of
        // "ello" follow.
        QTest::newRow("truncated text") << header(5) + QByteArray("hello");
        QTest::newRow("reserved additional info") << header(1) + QByteArray("\x1c", 1);
        QTest::newRow("two items in one frame") << header(2) + QByteArray("\x01\x02", 2);
        QTest::newRow("break outside indefinite") << header(1) + QByteArray("\xff", 1);
        // 0x9a opens an array with a 32-bit count, here 4294967295, and no item follows. A decoder
        // that reserved room on the strength of such a count would run out of memory.
        QTest::newRow("array claims 4 billion items") << header(5) + QByteArray("\x9a\xff\xff\xff\xff", 5);
        QTest::newRow("map claims a huge length") << header(9) + QByteArray("\xbb\x7f\xff\xff\xff\xff\xff\xff\xff", 9);
        QTest::newRow("text claims 2 GiB") << header(5) + QByteArray("\x7a\x7f\xff\xff\xff", 5);
        // Each 0x81 opens a one-item array inside the previous one, so a decoder that recursed
        // without a limit would overflow its stack.
        QTest::newRow("deep nesting") << header(200000) + QByteArray(200000, '\x81');
        QTest::newRow("invalid utf-8 text") << header(3) + QByteArray("\x62\xff\xfe", 3);
    }
    void shouldCloseAConnectionThatSendsBytesThatAreNotCbor()
    {
        QFETCH(QByteArray, bytes);
        WireClient c;
        QVERIFY(m_server->connect(c));
        QVERIFY(c.sendRaw(bytes));
        expectFaultAndClose(c);
    }

    void shouldCloseAConnectionThatAnnouncesAnOversizedFrame_data()
    {
        QTest::addColumn<quint32>("length");
        QTest::newRow("request limit + 1") << quint32(1024 * 1024 + 1);
        QTest::newRow("64 MiB + 1") << quint32(64u * 1024 * 1024 + 1);
        QTest::newRow("4 GiB") << quint32(0xffffffffu);
    }
    void shouldCloseAConnectionThatAnnouncesAnOversizedFrame()
    {
        QFETCH(quint32, length);
        WireClient c;
        QVERIFY(m_server->connect(c));
        // the header alone is enough: the server does not wait for the body
        QVERIFY(c.sendRaw(header(length) + QByteArray(100, 'x')));
        expectFaultAndClose(c);
    }

    void shouldAnswerAWellFormedItemThatIsNoRequestAndStayOpen_data()
    {
        QTest::addColumn<QCborValue>("item");
        QTest::newRow("a number") << QCborValue(5);
        QTest::newRow("an empty map") << QCborValue(QCborMap());
        QCborMap noMethod;
        noMethod.insert(QStringLiteral("id"), 9);
        noMethod.insert(QStringLiteral("object"), QStringLiteral("QVR56200.rdmLancDesp"));
        QTest::newRow("no method") << QCborValue(noMethod);
        QCborMap badArgs = noMethod;
        badArgs.insert(QStringLiteral("method"), QStringLiteral("getGeral_qvr"));
        badArgs.insert(QStringLiteral("args"), QStringLiteral("not an array"));
        QTest::newRow("args not an array") << QCborValue(badArgs);
        // as big as a request may be (1 MiB by default; answers may reach 64 MiB)
        QTest::newRow("a big byte string") << QCborValue(QByteArray(1024 * 1024 - 16, 'z'));
    }
    void shouldAnswerAWellFormedItemThatIsNoRequestAndStayOpen()
    {
        QFETCH(QCborValue, item);
        WireClient c;
        QVERIFY(m_server->connect(c));
        QVERIFY(c.sendRaw(core::encodeFrame(item)));
        const auto answer = c.readItem();
        QVERIFY(answer.has_value());
        const auto response = core::RpcResponse::fromCbor(*answer);
        QVERIFY(response.ok() && response->isFault);
        // the connection still serves
        QVERIFY(!resultOf(c.call(QStringLiteral("getGeral_qvr"))).failed);
    }

    void shouldSurviveClientsThatVanishMidFrame()
    {
        for (int i = 0; i < 20; ++i) {
            WireClient c;
            QVERIFY(m_server->connect(c));
            const QByteArray frame = core::encodeFrame(
                core::RpcRequest{1, QStringLiteral("QVR56200.rdmLancDesp"), QStringLiteral("GetTpDesp"), {0}}.toCbor());
            // The remainder is always shorter than the frame, so no request is ever completed. The
            // cuts run from nothing sent at i = 0, through a partial length at 1 to 3, into the
            // body from 5 on.
            QVERIFY(c.sendRaw(frame.left(i % frame.size())));
            c.close();
        }
    }

    void shouldAnswerRequestsSentBackToBackInOrder()
    {
        WireClient c;
        QVERIFY(m_server->connect(c));
        QByteArray burst;
        for (quint64 id = 1; id <= 50; ++id)
            burst += core::encodeFrame(
                core::RpcRequest{id, QStringLiteral("QVR56200.rdmLancDesp"), QStringLiteral("GetTpDesp"), {double(id % 11)}}
                    .toCbor());
        QVERIFY(c.sendRaw(burst));
        for (quint64 id = 1; id <= 50; ++id) {
            const auto item = c.readItem();
            QVERIFY(item.has_value());
            QCOMPARE(core::RpcResponse::fromCbor(*item)->id, id);
        }
    }
};

QTEST_GUILESS_MAIN(tst_protocol)
#include "tst_protocol.moc"
