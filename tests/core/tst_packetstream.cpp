#include "core/datapacket.h"
#include "core/framing.h"
#include "core/packetstream.h"
#include "core/rpcmessage.h"
#include "core/serverresult.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamWriter>
#include <QtTest>

using namespace core;

// Decoding packets straight from bytes gives what the QCborValue path gives, and refuses what
// it refuses.
class tst_packetstream : public QObject
{
    Q_OBJECT

private:
    static FieldList allTypes()
    {
        return {{QStringLiteral("DSLANCDESP"), FieldType::String, 4000, false},
                {QStringLiteral("VRLANCDESP"), FieldType::Float},
                {QStringLiteral("QTDIA"), FieldType::Integer},
                {QStringLiteral("IDATIVO"), FieldType::Boolean},
                {QStringLiteral("DTLANCDESP"), FieldType::DateTime}};
    }
    static QCborValue packetMap(const QCborValue &fields, const QCborValue &rows)
    {
        QCborMap m;
        m.insert(QStringLiteral("fields"), fields);
        m.insert(QStringLiteral("rows"), rows);
        return m;
    }
    static QByteArray answer(quint64 id, const QCborValue &result)
    {
        return RpcResponse::success(id, result).toCbor().toCbor();
    }

private slots:
    void shouldDecodeBytesAsTheTreeDoes_data()
    {
        QTest::addColumn<Row>("row");
        QTest::newRow("typical") << Row{QStringLiteral("Combustível ç ã"), 1234567.89, QVariant::fromValue<qint64>(30),
                                        true, QVariant(QDateTime(QDate(2026, 12, 18), QTime(0, 0), Qt::LocalTime))};
        QTest::newRow("nulls") << Row{QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
        QTest::newRow("extremes") << Row{QString(5000, u'é'), -0.01, QVariant::fromValue<qint64>(-Q_INT64_C(9007199254740993)),
                                         false, QVariant(QDateTime(QDate(1899, 12, 30), QTime(13, 45, 7, 120), Qt::LocalTime))};
        QTest::newRow("empty text, whole float") << Row{QStringLiteral(""), 3.0, QVariant::fromValue<qint64>(0), true,
                                                        QVariant(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::LocalTime))};
    }
    void shouldDecodeBytesAsTheTreeDoes()
    {
        // Given a packet of several equal rows and one other
        QFETCH(Row, row);
        const Row other{QStringLiteral("outra"), 1.5, QVariant::fromValue<qint64>(7), false,
                        QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::LocalTime))};
        const DataPacket packet{allTypes(), {row, other, row, row}};
        const QByteArray bytes = packet.toCbor().toCbor();
        // When it is decoded from its bytes
        auto streamed = DataPacket::fromCborBytes(bytes);
        // Then it is what the tree decoding gives
        QVERIFY2(streamed.ok(), qPrintable(streamed.error()));
        auto tree = DataPacket::fromCbor(QCborValue::fromCbor(bytes));
        QVERIFY(tree.ok());
        QCOMPARE(streamed->fields, tree->fields);
        QCOMPARE(streamed->rows, tree->rows);
        for (qsizetype i = 0; i < row.size(); ++i)
            QCOMPARE(streamed->rows.at(0).at(i).typeId(), tree->rows.at(0).at(i).typeId());
    }

    void shouldShareEqualStringsOfAColumn()
    {
        const FieldList f{{QStringLiteral("NMFILIAL"), FieldType::String, 30}};
        QCborArray rows;
        for (int i = 0; i < 10; ++i)
            rows.append(QCborArray{i % 2 ? QStringLiteral("Filial Centro") : QStringLiteral("Filial Norte")});
        auto p = DataPacket::fromCborBytes(packetMap(fieldsToCbor(f), rows).toCbor());
        QVERIFY(p.ok());
        QCOMPARE(p->rows.at(3).at(0).toString(), QStringLiteral("Filial Centro"));
        // one buffer per distinct text, not per row
        QCOMPARE(p->rows.at(1).at(0).toString().constData(), p->rows.at(9).at(0).toString().constData());
        QCOMPARE(p->rows.at(0).at(0).toString().constData(), p->rows.at(8).at(0).toString().constData());
    }

    void shouldTakeRowsSentBeforeFieldsAndIgnoreOtherKeys()
    {
        const FieldList f{{QStringLiteral("A"), FieldType::Float}, {QStringLiteral("B"), FieldType::String}};
        QByteArray bytes;
        QCborStreamWriter w(&bytes);
        w.startMap(3);
        w.append(QStringLiteral("rows"));
        QCborArray{QCborArray{2, QStringLiteral("x")}}.toCborValue().toCbor(w);
        w.append(QStringLiteral("extra"));
        w.append(42);
        w.append(QStringLiteral("fields"));
        fieldsToCbor(f).toCbor(w);
        w.endMap();
        auto p = DataPacket::fromCborBytes(bytes);
        QVERIFY2(p.ok(), qPrintable(p.error()));
        QCOMPARE(p->rows, (QList<Row>{Row{2.0, QStringLiteral("x")}}));
    }

    void shouldRefuseWhatTheTreeRefuses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const FieldList two{{QStringLiteral("A"), FieldType::Float}, {QStringLiteral("B"), FieldType::Integer}};
        const FieldList dt{{QStringLiteral("D"), FieldType::DateTime}};
        const FieldList text{{QStringLiteral("S"), FieldType::String}};
        const QCborValue f2 = fieldsToCbor(two);
        const QByteArray good = packetMap(f2, QCborArray{QCborArray{1.0, 2}}).toCbor();
        QTest::newRow("not a map") << QCborValue(QCborArray{1, 2}).toCbor();
        QTest::newRow("no fields") << QCborMap{{QStringLiteral("rows"), QCborArray()}}.toCborValue().toCbor();
        QTest::newRow("no rows") << QCborMap{{QStringLiteral("fields"), f2}}.toCborValue().toCbor();
        QTest::newRow("rows not an array") << packetMap(f2, QStringLiteral("x")).toCbor();
        QTest::newRow("unknown field type")
            << packetMap(QCborArray{QCborMap{{QStringLiteral("name"), QStringLiteral("A")},
                                             {QStringLiteral("type"), QStringLiteral("money")}}},
                         QCborArray())
                   .toCbor();
        QTest::newRow("row not an array") << packetMap(f2, QCborArray{QStringLiteral("x")}).toCbor();
        QTest::newRow("short row") << packetMap(f2, QCborArray{QCborArray{1.0}}).toCbor();
        QTest::newRow("long row") << packetMap(f2, QCborArray{QCborArray{1.0, 2, 3}}).toCbor();
        QTest::newRow("text in a float") << packetMap(f2, QCborArray{QCborArray{QStringLiteral("12,5"), 2}}).toCbor();
        QTest::newRow("fraction in an integer") << packetMap(f2, QCborArray{QCborArray{1.0, 2.5}}).toCbor();
        QTest::newRow("number in a text") << packetMap(fieldsToCbor(text), QCborArray{QCborArray{5}}).toCbor();
        QTest::newRow("bytes in a text")
            << packetMap(fieldsToCbor(text), QCborArray{QCborArray{QByteArray("ab")}}).toCbor();
        QTest::newRow("untagged date")
            << packetMap(fieldsToCbor(dt), QCborArray{QCborArray{QStringLiteral("2026-12-18T00:00:00Z")}}).toCbor();
        QTest::newRow("impossible date")
            << packetMap(fieldsToCbor(dt),
                         QCborArray{QCborArray{QCborValue(QCborKnownTags::DateTimeString, QStringLiteral("31/02/2026"))}})
                   .toCbor();
        QTest::newRow("truncated") << good.left(good.size() - 3);
        QTest::newRow("trailing bytes") << good + QByteArray(1, '\x01');
        QTest::newRow("empty") << QByteArray();
        QByteArray badUtf8 = packetMap(fieldsToCbor(text), QCborArray{QCborArray{QStringLiteral("ab")}}).toCbor();
        badUtf8[badUtf8.size() - 1] = char(0xff);
        QTest::newRow("invalid utf-8") << badUtf8;
    }
    void shouldRefuseWhatTheTreeRefuses()
    {
        QFETCH(QByteArray, bytes);
        auto streamed = DataPacket::fromCborBytes(bytes);
        QVERIFY(!streamed.ok());
        QVERIFY(!streamed.error().isEmpty());
        // the general path agrees that it is no packet
        QCborValue tree;
        QString error;
        QVERIFY(!decodeSingleItem(bytes, &tree, &error) || !DataPacket::fromCbor(tree).ok());
    }

    void shouldRefuseEveryCutOfAPacketWithoutCrashing()
    {
        const DataPacket packet{allTypes(),
                                {Row{QStringLiteral("Café"), 1.25, QVariant::fromValue<qint64>(3), true,
                                     QVariant(QDateTime(QDate(2026, 12, 18), QTime(0, 0), Qt::LocalTime))}}};
        const QByteArray bytes = packet.toCbor().toCbor();
        for (qsizetype n = 0; n < bytes.size(); ++n)
            QVERIFY2(!DataPacket::fromCborBytes(bytes.left(n)).ok(), qPrintable(QString::number(n)));
        QVERIFY(DataPacket::fromCborBytes(bytes).ok());
    }

    void shouldDecodeAnswersCarryingPackets()
    {
        const DataPacket packet{allTypes(),
                                {Row{QStringLiteral("x"), 2.0, QVariant::fromValue<qint64>(1), false, QVariant()}}};
        // a list
        auto ok = decodePacketResponse(answer(7, ServerResult::ok(packet.toCbor()).toCbor()));
        QVERIFY2(ok.ok(), qPrintable(ok.error()));
        QCOMPARE(ok->id, quint64(7));
        QVERIFY(!ok->isFault && !ok->failed && ok->packetError.isEmpty());
        QCOMPARE(ok->packet.rows, packet.rows);
        // a business refusal
        auto refused = decodePacketResponse(answer(8, ServerResult::fail(QStringLiteral("Filial inválida.")).toCbor()));
        QVERIFY(refused.ok());
        QVERIFY(refused->failed);
        QCOMPARE(refused->error, QStringLiteral("Filial inválida."));
        // a fault
        auto fault = decodePacketResponse(RpcResponse::failure(9, QStringLiteral("método desconhecido")).toCbor().toCbor());
        QVERIFY(fault.ok());
        QVERIFY(fault->isFault);
        QCOMPARE(fault->id, quint64(9));
        QCOMPARE(fault->fault, QStringLiteral("método desconhecido"));
        // an answer without a packet (the hello's) keeps its id and says why
        auto other = decodePacketResponse(answer(1, ServerResult::ok(QCborValue(true)).toCbor()));
        QVERIFY(other.ok());
        QCOMPARE(other->id, quint64(1));
        QVERIFY(!other->packetError.isEmpty());
        auto plain = decodePacketResponse(answer(2, QCborValue(12.0)));
        QVERIFY(plain.ok());
        QVERIFY(!plain->packetError.isEmpty());
        // a broken packet inside a well-formed answer
        auto broken = decodePacketResponse(
            answer(3, ServerResult::ok(packetMap(fieldsToCbor(allTypes()), QCborArray{QCborArray{1}})).toCbor()));
        QVERIFY(broken.ok());
        QCOMPARE(broken->id, quint64(3));
        QVERIFY(!broken->packetError.isEmpty());
        // not an answer at all
        QVERIFY(!decodePacketResponse(QCborValue(QCborArray{1}).toCbor()).ok());
        QVERIFY(!decodePacketResponse(QByteArray("\xa1", 1)).ok());
        QVERIFY(!decodePacketResponse(QCborMap{{QStringLiteral("result"), 1}}.toCborValue().toCbor()).ok());
    }

    void shouldHandFramesOverAsBytes()
    {
        FrameReader reader;
        const QCborValue a(QStringLiteral("um"));
        const QCborValue b(QCborArray{1, 2});
        const QByteArray both = encodeFrame(a) + encodeFrame(b);
        reader.append(both.left(3));
        QByteArray body;
        QCOMPARE(reader.nextBody(&body), FrameReader::Status::NeedMore);
        reader.append(both.mid(3));
        QCOMPARE(reader.nextBody(&body), FrameReader::Status::Item);
        QCOMPARE(body, a.toCbor());
        QCOMPARE(reader.nextBody(&body), FrameReader::Status::Item);
        QCOMPARE(body, b.toCbor());
        QCOMPARE(reader.nextBody(&body), FrameReader::Status::NeedMore);
        reader.append(encodeFrame(a));
        QCOMPARE(reader.nextBody(&body), FrameReader::Status::Item);
        QCOMPARE(body, a.toCbor());
        QCOMPARE(reader.buffered(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_packetstream)
#include "tst_packetstream.moc"
