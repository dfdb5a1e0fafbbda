/*
 * Checks that rows decoded through a PacketLoader leave a ClientDataSet as SetData would. A test
 * encodes a DataPacket into answer bytes, gives the loader to decodePacketResponse as the sink for
 * the rows, then passes the response's packet to finish(). The rowsInSink flag tells the two paths
 * apart: true when the loader took the rows, false when the layout did not fit and SetData has to
 * judge the packet. The dataset must not change before finish(), so a loader that goes away early
 * leaves the old rows.
 */
#include "host/data/clientdataset.h"
#include "host/data/datasettablemodel.h"
#include "host/data/packetloader.h"
#include "core/packetstream.h"
#include "core/rpcmessage.h"
#include "core/serverresult.h"
#include "support/zonescope.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using core::FieldType;

namespace {

// Names, types and order match the fields of packet(), so the loader can take its rows directly.
// The tests address columns by position: 1 is the text cut at 10 characters, 2 the Float, 4 the
// Integer.
void declare(ClientDataSet &ds)
{
    ds.AddField("CDFILIAL", FieldType::String, 4, "Filial");
    ds.AddField("DSLANCDESP", FieldType::String, 10, "Descrição");
    ds.AddField("VRLANCDESP", FieldType::Float, 0, "Valor", true, "#,##0.00");
    ds.AddField("DTLANCDESP", FieldType::DateTime, 0, "Data");
    ds.AddField("NRSEQLANCDESP", FieldType::Integer, 0, "Número");
}

core::DataPacket packet(int rows)
{
    core::DataPacket p;
    p.fields = {{"CDFILIAL", FieldType::String, 4}, {"DSLANCDESP", FieldType::String, 10},
                {"VRLANCDESP", FieldType::Float}, {"DTLANCDESP", FieldType::DateTime},
                {"NRSEQLANCDESP", FieldType::Integer}};
    // Row 0 is "0001", null, 0.0, 1 January, 1000; row 2 is "0003", a text, 25.0, 3 January, 1002.
    // Every third description is null, the others are longer than the declared 10 characters, and
    // i % 28 keeps the day between 1 and 28.
    for (int i = 0; i < rows; ++i)
        p.rows.append(core::Row{QString("%1").arg(i + 1, 4, 10, QChar('0')),
                                i % 3 == 0 ? QVariant() : QVariant(QStringLiteral("Descrição número %1 ção").arg(i)),
                                12.5 * i, QDateTime(QDate(2026, 1, 1 + i % 28), QTime(0, 0), Qt::LocalTime),
                                QVariant::fromValue<qint64>(1000 + i)});
    return p;
}

// The packet is nested in a server result and that in a successful response, so a decoder has to
// pass both wrappers before it reaches the rows.
QByteArray answerBytes(const core::DataPacket &p)
{
    return core::RpcResponse::success(5, core::ServerResult::ok(p.toCbor()).toCbor()).toCbor().toCbor();
}

} // namespace

class tst_packetloader : public QObject
{
    Q_OBJECT

private slots:
    // The default locale belongs to the whole process, so it is set once before the first test
    // builds a dataset or model.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void shouldLoadTheRowsStraightFromTheAnswerAsSetDataWould()
    {
        // Given a dataset shown in a grid and an answer in its layout
        ClientDataSet loaded;
        declare(loaded);
        loaded.CreateDataSet();
        DataSetTableModel model(&loaded);
        // The tester is attached before the load, so it also checks the signals the model sends
        // while the rows arrive.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const core::DataPacket p = packet(300);
        // When the answer is decoded into it through the loader
        PacketLoader loader(loaded);
        auto response = core::decodePacketResponse(answerBytes(p), &loader);
        QVERIFY(response.ok());
        QVERIFY(response->rowsInSink);
        // The rows are already with the loader, but finish() is still needed to put them into the
        // dataset.
        loader.finish(std::move(response.value().packet));
        // Then it holds what SetData of the same packet holds, texts cut to their fields' sizes
        ClientDataSet expected;
        declare(expected);
        expected.SetData(p);
        QCOMPARE(loaded.RecordCount(), 300);
        QCOMPARE(model.rowCount(), 300);
        for (int r = 0; r < 300; ++r)
            for (int c = 0; c < expected.FieldCount(); ++c)
                QCOMPARE(loaded.ValueAt(r, c), expected.ValueAt(r, c));
        // Row 0 is null here, so row 1 shows the cut: "Descrição número 1 ção" keeps nine letters
        // and the space. The size counts characters; in UTF-8 these ten take 12 bytes.
        QCOMPARE(loaded.ValueAt(1, 1).toString(), QStringLiteral("Descrição "));
        // A load ends on the first row, outside any edit, and is not itself logged as a change.
        QCOMPARE(loaded.RecNo(), 0);
        QCOMPARE(loaded.GetState(), ClientDataSet::State::Browse);
        QCOMPARE(loaded.ChangeCount(), 0);
        // and edits and the change log work on the loaded rows
        loaded.SetRecNo(2);
        loaded.Edit();
        loaded.FieldByName("VRLANCDESP").SetValue(99.0);
        loaded.Post();
        loaded.Delete();
        QCOMPARE(loaded.ChangeCount(), 1);
        // Row 2 was loaded with 12.5 * 2 = 25.0 and edited to 99.0 before its deletion. The two
        // steps leave one change, and it carries the loaded value, not the edited one.
        QCOMPARE(loaded.Delta().changes.at(0).values.at(2), QVariant(25.0));
    }

    void shouldHandAnotherLayoutToSetDataWithItsMessage()
    {
        // Given a dataset and an answer lacking one of its fields
        ClientDataSet ds;
        declare(ds);
        ds.SetData(packet(2));
        core::DataPacket p = packet(3);
        // The field and its value go from the same position, so the packet stays consistent in
        // itself and differs only from the dataset's layout.
        p.fields.removeAt(4);
        for (core::Row &r : p.rows)
            r.removeAt(4);
        PacketLoader loader(ds);
        auto response = core::decodePacketResponse(answerBytes(p), &loader);
        // A layout that does not fit is no decoding error: the response is good, and the refusal
        // comes only from finish().
        QVERIFY(response.ok());
        QVERIFY(!response->rowsInSink);
        // When it is finished, SetData refuses it naming the field and the rows stay
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, loader.finish(std::move(response.value().packet)));
        QCOMPARE(ds.RecordCount(), 2);
    }

    void shouldLoadDatesAsTheGeneralDecodingsDoInAnyZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        for (const QByteArray zone : {QByteArray("America/Sao_Paulo"), QByteArray()})
            QTest::newRow(zone.isEmpty() ? "TZ unset" : zone.constData()) << zone;
    }
    void shouldLoadDatesAsTheGeneralDecodingsDoInAnyZone()
    {
        // Given a process in a zone and an answer with dates around Brazil's old summer time
        // (it began at midnight: the local clock skipped 00:00-00:59), midnights and leap days
        QFETCH(QByteArray, zone);
        // Stays alive to the end of the test, because both the decoding and the comparisons below
        // depend on the local zone.
        ZoneScope scope(zone);
        // In São Paulo the first two readings fall in the skipped hour, and the next two are its
        // edges. 23:30 on 16 February 2019 happened twice, as the clock went back at midnight.
        const std::pair<QDate, QTime> readings[] = {
            {QDate(2018, 11, 4), QTime(0, 0)},        {QDate(2018, 11, 4), QTime(0, 30, 0, 500)},
            {QDate(2018, 11, 4), QTime(1, 0)},        {QDate(2018, 11, 3), QTime(23, 59, 59, 999)},
            {QDate(2019, 2, 16), QTime(23, 30)},      {QDate(2019, 2, 17), QTime(0, 0)},
            {QDate(2008, 10, 19), QTime(0, 0)},       {QDate(2016, 2, 29), QTime(0, 0)},
            {QDate(2000, 2, 29), QTime(12, 0)},       {QDate(2026, 12, 18), QTime(0, 0)},
            {QDate(1899, 12, 30), QTime(13, 45, 7)},  {QDate(9999, 12, 31), QTime(23, 59, 59, 999)}};
        core::DataPacket p;
        p.fields = {{"NRSEQLANCDESP", FieldType::Integer}, {"DTLANCDESP", FieldType::DateTime}};
        qint64 n = 0;
        for (const auto &[date, time] : readings) {
            // UTC has no skipped hours, so any reading can be built; as local time, 00:30 on 4
            // November 2018 would not exist in São Paulo.
            p.rows.append(core::Row{QVariant::fromValue(++n), QDateTime(date, time, Qt::UTC)}); // the text carries the reading
            p.rows.append(core::Row{QVariant::fromValue(++n), QVariant()});
        }
        const QByteArray body = answerBytes(p);
        // When it is loaded straight into a dataset, and through the general decodings and SetData
        ClientDataSet loaded;
        loaded.AddField("NRSEQLANCDESP", FieldType::Integer);
        loaded.AddField("DTLANCDESP", FieldType::DateTime);
        PacketLoader loader(loaded);
        auto response = core::decodePacketResponse(body, &loader);
        QVERIFY(response.ok());
        QVERIFY(response->rowsInSink);
        loader.finish(std::move(response.value().packet));
        auto general = core::decodePacketResponseGeneral(body);
        QVERIFY2(general.ok() && general->packetError.isEmpty(), qPrintable(general.error() + general->packetError));
        // A third decoding, whose rows are compared as they come, without a dataset between.
        const auto fastRows = core::decodePacketResponseFast(body);
        QVERIFY(fastRows);
        ClientDataSet expected;
        expected.AddField("NRSEQLANCDESP", FieldType::Integer);
        expected.AddField("DTLANCDESP", FieldType::DateTime);
        expected.SetData(std::move(general.value().packet));
        // Then every date is the same valid value down to its zone, and it shows its own reading
        QCOMPARE(loaded.RecordCount(), int(2 * std::size(readings)));
        QCOMPARE(expected.RecordCount(), loaded.RecordCount());
        for (int r = 0; r < loaded.RecordCount(); ++r) {
            const QVariant v = loaded.ValueAt(r, 1);
            const QVariant w = expected.ValueAt(r, 1);
            const QVariant x = fastRows->packet.rows.at(r).at(1);
            // Dates sit in even rows and nulls in odd ones: row 6 belongs to readings[3], row 7 is
            // the null after it.
            if (r % 2) {
                QVERIFY(!v.isValid() && !w.isValid() && !x.isValid());
                continue;
            }
            const auto &[date, time] = readings[r / 2];
            for (const QVariant &got : {v, w, x}) {
                QCOMPARE(got.typeId(), QMetaType::QDateTime);
                const QDateTime dt = got.toDateTime();
                QVERIFY(dt.isValid());
                QCOMPARE(dt.date(), date);
                QCOMPARE(dt.time(), time);
                // Local time is expected wherever the zone has the reading. Where QDateTime calls
                // the local reading invalid, the value must be in UTC, which keeps date and time
                // as written.
                QCOMPARE(dt.timeSpec(), QDateTime(date, time, Qt::LocalTime).isValid() ? Qt::LocalTime : Qt::UTC);
            }
            RowStore::CellView cell;
            QVERIFY(loaded.ViewAt(r, 1, cell));
            // The view gives the day without a QDateTime, so a shift between zones would show here
            // as a neighbouring day.
            QCOMPARE(cell.julianDay, date.toJulianDay());
        }
    }

    void shouldLeaveTheDataSetAsItWasUntilFinished()
    {
        ClientDataSet ds;
        declare(ds);
        ds.SetData(packet(2));
        QSignalSpy resets(&ds, &ClientDataSet::rowsReset);
        {
            // The inner block destroys the loader before the checks that follow it.
            PacketLoader loader(ds);
            // A packet without rows still carries its fields, which is all beginRows() needs to
            // accept the layout.
            QVERIFY(loader.beginRows(packet(0).fields));
            // Two cells of a row of five, so the loader goes while a row is still incomplete.
            loader.text("0009");
            loader.null();
            // the call fails here: the loader goes without finishing
        }
        QCOMPARE(ds.RecordCount(), 2);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(ds.ValueAt(1, 0).toString(), QStringLiteral("0002"));
    }
};

QTEST_MAIN(tst_packetloader)
#include "tst_packetloader.moc"
