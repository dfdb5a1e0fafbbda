#include "core/datapacket.h"
#include "core/fielddef.h"
#include "core/listanswer.h"
#include "core/packetencoder.h"
#include "core/rpcmessage.h"
#include "core/serverresult.h"

#include <QCborMap>
#include <QtTest>

namespace {

using core::FieldType;

core::FieldList fields()
{
    return {{"NAME", FieldType::String, 20}, {"VALUE", FieldType::Float}, {"DAY", FieldType::DateTime}};
}

// A sink that keeps its rows as texts, and takes rows back as a list loader does.
class KeepingSink final : public core::RowSink
{
public:
    explicit KeepingSink(bool canTakeBack = true) : m_canTakeBack(canTakeBack) {}

    bool beginRows(const core::FieldList &f) override
    {
        ++begun;
        cells.clear();
        width = std::max(1, int(f.size())); // rows without columns take no cells
        return true;
    }
    void null() override { cells << QStringLiteral("<null>"); }
    void text(QByteArrayView utf8) override { cells << QString::fromUtf8(utf8); }
    void value(const QVariant &v) override { cells << v.toString(); }
    void discard() override
    {
        ++discarded;
        cells.clear();
    }
    qsizetype rowsTaken() const override { return m_canTakeBack ? cells.size() / width : -1; }
    void dropRowsAfter(qsizetype rows) override
    {
        ++takenBack;
        cells.resize(rows * width);
    }

    QStringList rows() const
    {
        QStringList out;
        for (qsizetype i = 0; i + width <= cells.size(); i += width)
            out << cells.mid(i, width).join(u'|');
        return out;
    }

    QStringList cells;
    int width = 1;
    int begun = 0;
    int discarded = 0;
    int takenBack = 0;

private:
    bool m_canTakeBack;
};

void encodeRow(core::PacketEncoder &out, int i)
{
    out.beginRow(3);
    out.text(QStringLiteral("linha %1").arg(i));
    out.number(i + 0.5);
    out.day(QDate(2026, 1, 1).addDays(i));
    out.endRow();
}

QString expectedRow(int i)
{
    return QStringLiteral("linha %1|%2|%3").arg(i).arg(QVariant(i + 0.5).toString(),
                                                         QVariant(QDateTime(QDate(2026, 1, 1).addDays(i), QTime(0, 0))).toString());
}

QByteArray partFrame(quint64 id, const QByteArray &packet)
{
    return core::encodedPartPrefix(id) + packet;
}

QByteArray closingFrame(quint64 id, const QByteArray &result)
{
    return core::encodedResponsePrefix(id) + result;
}

// The frames a server sends for rows [0, count) in parts of partRows.
QList<QByteArray> answerInParts(quint64 id, int count, int partRows)
{
    QList<QByteArray> frames;
    core::PacketEncoder out(fields());
    for (int i = 0; i < count; ++i) {
        encodeRow(out, i);
        if (out.rowCount() == partRows)
            frames << partFrame(id, out.takePart());
    }
    frames << closingFrame(id, out.finish());
    return frames;
}

QStringList expectedRows(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << expectedRow(i);
    return out;
}

// A part the byte cursor declines half-way: its third row's name is an indefinite-length text.
QByteArray partDeclinedHalfWay(quint64 id, int first)
{
    QByteArray bytes = core::encodedPartPrefix(id);
    bytes += char(0xa2); // {"fields": [...], "rows": [...]}
    bytes += QCborValue(QStringLiteral("fields")).toCbor();
    bytes += core::fieldsToCbor(fields()).toCbor();
    bytes += QCborValue(QStringLiteral("rows")).toCbor();
    bytes += char(0x84); // four rows
    for (int i = first; i < first + 4; ++i) {
        bytes += char(0x83);
        if (i == first + 2) {
            const QByteArray name = QStringLiteral("linha %1").arg(i).toUtf8();
            bytes += char(0x7f);
            bytes += QCborValue(QString::fromUtf8(name.left(3))).toCbor();
            bytes += QCborValue(QString::fromUtf8(name.mid(3))).toCbor();
            bytes += char(0xff);
        } else {
            bytes += QCborValue(QStringLiteral("linha %1").arg(i)).toCbor();
        }
        bytes += QCborValue(i + 0.5).toCbor();
        bytes += QCborValue(QCborKnownTags::DateTimeString,
                            QDate(2026, 1, 1).addDays(i).toString(u"yyyy-MM-dd") + QStringLiteral("T00:00:00Z"))
                     .toCbor();
    }
    return bytes;
}

} // namespace

class tst_listanswer : public QObject
{
    Q_OBJECT

private slots:
    void shouldPutThePartsTogetherInOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("partRows");
        QTest::addColumn<bool>("intoSink");
        QTest::addColumn<int>("parts");
        for (bool sink : {true, false}) {
            const char *where = sink ? "sink" : "rows";
            QTest::addRow("no part, %s", where) << 5 << 10 << sink << 0;
            QTest::addRow("parts and a last few, %s", where) << 23 << 5 << sink << 4;
            QTest::addRow("parts and an empty closing, %s", where) << 20 << 5 << sink << 4;
            QTest::addRow("nothing, %s", where) << 0 << 5 << sink << 0;
        }
    }
    void shouldPutThePartsTogetherInOrder()
    {
        QFETCH(int, count);
        QFETCH(int, partRows);
        QFETCH(bool, intoSink);
        QFETCH(int, parts);
        KeepingSink sink;
        core::ListAnswerReader answer(9, intoSink ? &sink : nullptr);
        const QList<QByteArray> frames = answerInParts(9, count, partRows);
        QCOMPARE(frames.size(), parts + 1);
        for (int i = 0; i < frames.size(); ++i) {
            const auto step = answer.take(frames.at(i));
            QCOMPARE(step, i + 1 < frames.size() ? core::ListAnswerReader::Step::Part : core::ListAnswerReader::Step::Done);
        }
        QCOMPARE(answer.parts(), parts);
        const core::PacketResponse &r = answer.response();
        QVERIFY(!r.failed && !r.isFault && r.packetError.isEmpty());
        QCOMPARE(r.packet.fields, fields());
        QCOMPARE(r.rowsInSink, intoSink);
        QStringList rows;
        if (intoSink) {
            QCOMPARE(sink.begun, 1);
            rows = sink.rows();
            QVERIFY(r.packet.rows.isEmpty());
        } else {
            for (const core::Row &row : r.packet.rows)
                rows << QStringList{row.at(0).toString(), row.at(1).toString(), row.at(2).toString()}.join(u'|');
        }
        QCOMPARE(rows, expectedRows(count));
    }

    void shouldDropWhatThePartsGaveWhenTheCallEndsWithoutAList_data()
    {
        QTest::addColumn<QByteArray>("closing");
        QTest::addColumn<bool>("fault");
        QTest::newRow("business error") << closingFrame(3, core::ServerResult::fail(QStringLiteral("Demais.")).toCbor().toCbor())
                                        << false;
        QTest::newRow("fault") << core::RpcResponse::failure(3, QStringLiteral("Falha.")).toCbor().toCbor() << true;
    }
    void shouldDropWhatThePartsGaveWhenTheCallEndsWithoutAList()
    {
        QFETCH(QByteArray, closing);
        QFETCH(bool, fault);
        KeepingSink sink;
        core::ListAnswerReader answer(3, &sink);
        QList<QByteArray> frames = answerInParts(3, 12, 5);
        frames.last() = closing;
        for (int i = 0; i < 2; ++i)
            QCOMPARE(answer.take(frames.at(i)), core::ListAnswerReader::Step::Part);
        QCOMPARE(sink.rows().size(), 10);
        QCOMPARE(answer.take(frames.last()), core::ListAnswerReader::Step::Done);
        QCOMPARE(answer.response().isFault, fault);
        QCOMPARE(answer.response().failed, !fault);
        QVERIFY(sink.cells.isEmpty());
        QVERIFY(sink.discarded > 0);
    }

    void shouldTakeBackAPartTheFastDecodingDeclinedHalfWay()
    {
        // Given two parts, the second in a form the byte cursor declines after two rows
        KeepingSink sink;
        core::ListAnswerReader answer(5, &sink);
        core::PacketEncoder out(fields());
        for (int i = 0; i < 4; ++i)
            encodeRow(out, i);
        QCOMPARE(answer.take(partFrame(5, out.takePart())), core::ListAnswerReader::Step::Part);
        // When it is read
        QCOMPARE(answer.take(partDeclinedHalfWay(5, 4)), core::ListAnswerReader::Step::Part);
        for (int i = 8; i < 10; ++i)
            encodeRow(out, i);
        QCOMPARE(answer.take(closingFrame(5, out.finish())), core::ListAnswerReader::Step::Done);
        // Then the two rows the byte cursor gave were taken back, and every row is there once, in order
        QCOMPARE(sink.takenBack, 1);
        QCOMPARE(sink.rows(), expectedRows(10));
        QVERIFY(answer.response().rowsInSink);
    }

    void shouldFailAPartDeclinedHalfWayIntoASinkThatCannotTakeRowsBack()
    {
        KeepingSink sink(false);
        core::ListAnswerReader answer(5, &sink);
        core::PacketEncoder out(fields());
        encodeRow(out, 0);
        QCOMPARE(answer.take(partFrame(5, out.takePart())), core::ListAnswerReader::Step::Part);
        QCOMPARE(answer.take(partDeclinedHalfWay(5, 1)), core::ListAnswerReader::Step::Malformed);
        QVERIFY(!answer.error().isEmpty());
        QVERIFY(sink.cells.isEmpty());
    }

    void shouldPassOverFramesOfOtherCalls()
    {
        // Given the hello's answer before the list, and a list of another call
        KeepingSink sink;
        core::ListAnswerReader answer(8, &sink);
        QCOMPARE(answer.take(core::RpcResponse::success(1, core::ServerResult::ok(true).toCbor()).toCbor().toCbor()),
                 core::ListAnswerReader::Step::Foreign);
        QCOMPARE(answer.response().id, 1u);
        const QList<QByteArray> other = answerInParts(7, 3, 2);
        QCOMPARE(answer.take(other.first()), core::ListAnswerReader::Step::Foreign);
        QVERIFY(sink.cells.isEmpty());
        // Then this call's answer is read whole
        for (const QByteArray &frame : answerInParts(8, 7, 3))
            answer.take(frame);
        QCOMPARE(sink.rows(), expectedRows(7));
    }

    void shouldRefuseMalformedParts_data()
    {
        QTest::addColumn<QByteArray>("frame");
        core::PacketEncoder other({{"OTHER", FieldType::String}});
        other.beginRow(1);
        other.text(QStringLiteral("x"));
        QTest::newRow("other fields") << partFrame(4, other.takePart());
        QTest::newRow("cut short") << answerInParts(4, 6, 3).first().chopped(5);
        QTest::newRow("not a packet") << partFrame(4, QCborValue(QStringLiteral("linhas")).toCbor());
    }
    void shouldRefuseMalformedParts()
    {
        QFETCH(QByteArray, frame);
        KeepingSink sink;
        core::ListAnswerReader answer(4, &sink);
        QCOMPARE(answer.take(answerInParts(4, 6, 3).first()), core::ListAnswerReader::Step::Part);
        QCOMPARE(answer.take(frame), core::ListAnswerReader::Step::Malformed);
        QVERIFY(!answer.error().isEmpty());
        QVERIFY(sink.cells.isEmpty());
    }

    // Answers in forms the server does not write, which must still come out whole and in order
    // whether or not the rows go into a sink.
    void shouldGiveEveryRowWithOrWithoutASink_data()
    {
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::addColumn<int>("rowCount");
        core::DataPacket noColumns;
        noColumns.rows = {core::Row(), core::Row()};
        const QByteArray part = partFrame(2, noColumns.toCbor().toCbor());
        noColumns.rows.removeLast();
        const QByteArray closing = closingFrame(2, core::ServerResult::ok(noColumns.toCbor()).toCbor().toCbor());
        QTest::newRow("rows without columns") << QList<QByteArray>{part, part, closing} << 5;
    }
    void shouldGiveEveryRowWithOrWithoutASink()
    {
        QFETCH(QList<QByteArray>, frames);
        QFETCH(int, rowCount);
        QList<QStringList> lists;
        for (bool intoSink : {false, true}) {
            KeepingSink sink;
            core::ListAnswerReader answer(2, intoSink ? &sink : nullptr);
            for (int i = 0; i < frames.size(); ++i) {
                QCOMPARE(answer.take(frames.at(i)),
                         i + 1 < frames.size() ? core::ListAnswerReader::Step::Part : core::ListAnswerReader::Step::Done);
            }
            const core::PacketResponse &r = answer.response();
            QStringList rows;
            if (r.rowsInSink) {
                rows = sink.rows();
            } else {
                QVERIFY(sink.cells.isEmpty());
                for (const core::Row &row : r.packet.rows) {
                    QStringList cells;
                    for (const QVariant &v : row)
                        cells << (v.isValid() ? v.toString() : QStringLiteral("<null>"));
                    rows << cells.join(u'|');
                }
            }
            QCOMPARE(rows.size(), rowCount);
            lists << rows;
        }
        QCOMPARE(lists.at(1), lists.at(0));
    }

    void shouldAskForPartsOnlyWhenTold()
    {
        core::RpcRequest r{1, QStringLiteral("o"), QStringLiteral("m"), {}};
        QVERIFY(!r.toCbor().toMap().contains(QStringLiteral("parts")));
        QVERIFY(!core::RpcRequest::fromCbor(r.toCbor())->parts);
        r.parts = true;
        QVERIFY(core::RpcRequest::fromCbor(r.toCbor())->parts);
    }
};

QTEST_GUILESS_MAIN(tst_listanswer)
#include "tst_listanswer.moc"
