#include "core/framing.h"
#include "core/rpcmessage.h"

#include <QCborMap>
#include <QtEndian>
#include <QtTest>

using namespace core;

class tst_framing : public QObject
{
    Q_OBJECT

private slots:
    void shouldReassembleFramesFedByteByByte()
    {
        RpcRequest req{7, QString::fromLatin1(kExpenseObject), QStringLiteral("getGeral_qvr"), {}};
        const QByteArray bytes = encodeFrame(req.toCbor()) + encodeFrame(req.toCbor());
        FrameReader reader;
        int items = 0;
        for (char c : bytes) {
            reader.append(QByteArray(1, c));
            QCborValue item;
            while (true) {
                const auto s = reader.next(&item);
                if (s == FrameReader::Status::NeedMore)
                    break;
                QCOMPARE(s, FrameReader::Status::Item);
                auto back = RpcRequest::fromCbor(item);
                QVERIFY(back.ok());
                QCOMPARE(back->id, quint64(7));
                QCOMPARE(back->method, QStringLiteral("getGeral_qvr"));
                ++items;
            }
        }
        QCOMPARE(items, 2);
        QCOMPARE(reader.buffered(), 0);
    }

    void shouldHandOverLargeFramesWithoutGrowingPastThem_data()
    {
        QTest::addColumn<int>("piece");
        QTest::newRow("small pieces") << 1000;
        QTest::newRow("socket-sized pieces") << 65536;
        QTest::newRow("a piece with the end of one frame and the next two") << 300001;
        QTest::newRow("everything at once") << 10000000;
    }
    void shouldHandOverLargeFramesWithoutGrowingPastThem()
    {
        // Given the parts of a list answer and its closing frame, as a trusted server sends them
        QFETCH(int, piece);
        const QByteArray parts[] = {QByteArray(400000, 'a'), QByteArray(400000, 'b'), QByteArray(5, 'c'),
                                    QByteArray(300000, 'd')};
        QByteArray stream;
        for (const QByteArray &p : parts)
            stream += encodeFrame(QCborValue(p));
        FrameReader reader(kMaxFrameSize, true);
        // When they arrive in pieces and each whole frame is taken as soon as it is there
        QList<QByteArray> bodies;
        qsizetype mostHeld = 0;
        for (qsizetype at = 0; at < stream.size(); at += piece) {
            reader.append(QByteArray(stream.constData() + at, std::min<qsizetype>(piece, stream.size() - at))); // as a socket reads it
            mostHeld = std::max(mostHeld, reader.held());
            QByteArray body;
            while (reader.nextBody(&body) == FrameReader::Status::Item)
                bodies.append(body);
        }
        // Then every frame comes whole and in order
        QCOMPARE(bodies.size(), qsizetype(std::size(parts)));
        for (qsizetype i = 0; i < bodies.size(); ++i)
            QCOMPARE(QCborValue::fromCbor(bodies[i]).toByteArray(), parts[i]);
        QCOMPARE(reader.buffered(), 0);
        // and the reader never held much more than a frame and a piece
        QVERIFY2(mostHeld <= 400016 + std::min<qsizetype>(piece, stream.size()), qPrintable(QString::number(mostHeld)));
    }

    void shouldWaitForATruncatedFrame()
    {
        QByteArray frame = encodeFrame(QCborValue(QStringLiteral("abc")));
        frame.chop(1);
        FrameReader reader;
        reader.append(frame);
        QCborValue item;
        QCOMPARE(reader.next(&item), FrameReader::Status::NeedMore);
    }

    void shouldRefuseBadFrames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray huge(4, 0);
        qToBigEndian<quint32>(kMaxFrameSize + 1, huge.data());
        QTest::newRow("over 64 MiB") << huge;
        QByteArray garbage(4, 0);
        qToBigEndian<quint32>(3, garbage.data());
        garbage.append("\xff\xff\xff", 3);
        QTest::newRow("not CBOR") << garbage;
        QByteArray truncatedItem(4, 0);
        qToBigEndian<quint32>(2, truncatedItem.data());
        truncatedItem.append("\x82\x01", 2); // array of 2 with one element
        QTest::newRow("truncated item") << truncatedItem;
        QByteArray twoItems(4, 0);
        qToBigEndian<quint32>(2, twoItems.data());
        twoItems.append("\x01\x02", 2);
        QTest::newRow("two items in one frame") << twoItems;
    }
    void shouldRefuseBadFrames()
    {
        QFETCH(QByteArray, bytes);
        FrameReader reader;
        reader.append(bytes);
        QCborValue item;
        QCOMPARE(reader.next(&item), FrameReader::Status::Error);
        QVERIFY(!reader.error().isEmpty());
        // It stays in error: the connection is to be closed.
        reader.append(encodeFrame(QCborValue(1)));
        QCOMPARE(reader.next(&item), FrameReader::Status::Error);
    }

    void shouldAcceptAFrameOfExactlyTheLimitHeader()
    {
        QByteArray header(4, 0);
        qToBigEndian<quint32>(kMaxFrameSize, header.data());
        FrameReader reader;
        reader.append(header);
        QCborValue item;
        QCOMPARE(reader.next(&item), FrameReader::Status::NeedMore);
    }

    void shouldRefuseMalformedMessages_data()
    {
        QTest::addColumn<QCborValue>("value");
        QTest::newRow("not a map") << QCborValue(42);
        QTest::newRow("no id") << QCborValue(QCborMap{{QStringLiteral("object"), QStringLiteral("x")},
                                                      {QStringLiteral("method"), QStringLiteral("m")},
                                                      {QStringLiteral("args"), QCborArray()}});
        QTest::newRow("negative id") << QCborValue(QCborMap{{QStringLiteral("id"), -1},
                                                            {QStringLiteral("object"), QStringLiteral("x")},
                                                            {QStringLiteral("method"), QStringLiteral("m")},
                                                            {QStringLiteral("args"), QCborArray()}});
        QTest::newRow("args not array") << QCborValue(QCborMap{{QStringLiteral("id"), 1},
                                                               {QStringLiteral("object"), QStringLiteral("x")},
                                                               {QStringLiteral("method"), QStringLiteral("m")},
                                                               {QStringLiteral("args"), 3}});
        QTest::newRow("method not text") << QCborValue(QCborMap{{QStringLiteral("id"), 1},
                                                                {QStringLiteral("object"), QStringLiteral("x")},
                                                                {QStringLiteral("method"), 5},
                                                                {QStringLiteral("args"), QCborArray()}});
    }
    void shouldRefuseMalformedMessages()
    {
        QFETCH(QCborValue, value);
        QVERIFY(!RpcRequest::fromCbor(value).ok());
    }

    void shouldRoundTripResponses()
    {
        auto ok = RpcResponse::fromCbor(RpcResponse::success(3, QCborValue(12.5)).toCbor());
        QVERIFY(ok.ok());
        QVERIFY(!ok->isFault);
        QCOMPARE(ok->result.toDouble(), 12.5);
        auto fault = RpcResponse::fromCbor(RpcResponse::failure(4, QStringLiteral("método desconhecido")).toCbor());
        QVERIFY(fault.ok());
        QVERIFY(fault->isFault);
        QCOMPARE(fault->id, quint64(4));
        QVERIFY(!RpcResponse::fromCbor(QCborMap{{QStringLiteral("id"), 1}}).ok());
    }
};

QTEST_GUILESS_MAIN(tst_framing)
#include "tst_framing.moc"
