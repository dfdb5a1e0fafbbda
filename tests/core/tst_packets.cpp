/*
 * Sends packets, change lists and server results through their encoded CBOR bytes and back, and
 * checks that maps with a missing, mistyped or malformed part are refused. The round trips go from
 * toCbor() through throughBytes() into fromCbor(), whose result has to be tested with ok() before
 * its content is read. Slots ending in _data build the tables from which Qt Test runs the slot of
 * the same name, once per row. Rows are positional: value i belongs to field i of allTypes(), so
 * the two change together.
 */
#include "core/changepacket.h"
#include "core/datapacket.h"
#include "core/framing.h"
#include "core/serverresult.h"
#include "core/wirevalue.h"

#include <QCborArray>
#include <QCborMap>
#include <QtTest>

using namespace core;

class tst_packets : public QObject
{
    Q_OBJECT

private:
    // The order is part of the contract with the tests: index 2 is the float column, which
    // shouldRoundTripChangePackets() reads as values[2].
    static FieldList allTypes()
    {
        return {{QStringLiteral("DSLANCDESP"), FieldType::String, 4000, false},
                {QStringLiteral("IDMARCADO"), FieldType::String, 1, true},
                {QStringLiteral("VRLANCDESP"), FieldType::Float},
                {QStringLiteral("QTDIA"), FieldType::Integer},
                {QStringLiteral("IDATIVO"), FieldType::Boolean},
                {QStringLiteral("DTLANCDESP"), FieldType::DateTime}};
    }
    // Through the wire bytes, not just the CBOR tree, so encoding faults show.
    static QCborValue throughBytes(const QCborValue &v)
    {
        QCborValue out;
        QString error;
        // QVERIFY returns from the enclosing function without a value, which this function cannot
        // do, so a failed decoding ends the whole test program through qFatal().
        if (!decodeSingleItem(v.toCbor(), &out, &error))
            qFatal("%s", qPrintable(error));
        return out;
    }

private slots:
    void shouldRoundTripEveryFieldType_data()
    {
        QTest::addColumn<Row>("row");
        const QDateTime earliest(QDate(1899, 12, 30), QTime(0, 0), Qt::LocalTime);
        const QDateTime farFuture(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::LocalTime);
        QTest::newRow("typical") << Row{QStringLiteral("Combustível"), QStringLiteral("S"), 1234567.89,
                                        QVariant::fromValue<qint64>(30), true,
                                        QVariant(QDateTime(QDate(2026, 12, 18), QTime(0, 0), Qt::LocalTime))};
        // QString() gives a valid variant holding an empty text, while the QVariant() of the next
        // row is invalid. The isValid() comparison keeps the two apart.
        QTest::newRow("cent") << Row{QString(), QString(), 0.01, QVariant::fromValue<qint64>(-1), false,
                                     QVariant(earliest)};
        QTest::newRow("nulls") << Row{QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
        // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold: a trip
        // through double would return 9007199254740992. The 4000 characters equal the 4000 given
        // with DSLANCDESP and take 8000 bytes as UTF-8.
        QTest::newRow("long text, far future")
            << Row{QString(4000, u'ç'), QStringLiteral(" "), 999999999.99,
                   QVariant::fromValue<qint64>(Q_INT64_C(9007199254740993)), true, QVariant(farFuture)};
        QTest::newRow("time of day kept")
            << Row{QStringLiteral("x"), QStringLiteral("X"), -0.5, QVariant::fromValue<qint64>(0), false,
                   QVariant(QDateTime(QDate(2026, 3, 1), QTime(13, 45, 7, 120), Qt::LocalTime))};
    }
    void shouldRoundTripEveryFieldType()
    {
        // Given a packet with one row of every field type
        QFETCH(Row, row);
        DataPacket packet{allTypes(), {row, row}};
        // When it crosses the wire
        auto back = DataPacket::fromCbor(throughBytes(packet.toCbor()));
        // Then fields and values come back unchanged, nulls as nulls
        QVERIFY2(back.ok(), qPrintable(back.error()));
        // Reached only with a decoded packet, as QVERIFY2 leaves the slot on failure.
        QCOMPARE(back->fields, packet.fields);
        QCOMPARE(back->rows.size(), 2);
        for (int i = 0; i < row.size(); ++i) {
            const QVariant got = back->rows[0][i];
            QCOMPARE(got.isValid(), row[i].isValid());
            if (!row[i].isValid())
                continue;
            // QDateTime equality compares instants, whatever the time spec; what has to survive
            // here is the wall clock, so date and time are compared apart.
            if (row[i].typeId() == QMetaType::QDateTime) {
                QCOMPARE(got.toDateTime().date(), row[i].toDateTime().date());
                QCOMPARE(got.toDateTime().time(), row[i].toDateTime().time());
            } else {
                QCOMPARE(got, row[i]);
            }
        }
    }

    // The digits of the local time are kept and marked Z, not converted: midnight at UTC-3 goes
    // out as 00:00:00Z, where a conversion would give 03:00:00Z. The reader has to undo it the
    // same way, or times would shift by the zone's offset.
    void shouldSendDateTimesAsUtcWallClockText()
    {
        const QDateTime local(QDate(2026, 12, 18), QTime(0, 0), Qt::LocalTime);
        const QCborValue wire = dateTimeToWire(local);
        QVERIFY(isWireDateTime(wire));
        // UTC form of the same wall clock (QCborValue always writes the milliseconds).
        const QString text = wire.taggedValue().toString();
        QVERIFY2(text.startsWith(QStringLiteral("2026-12-18T00:00:00")) && text.endsWith(u'Z'), qPrintable(text));
        QCOMPARE(dateTimeFromWire(throughBytes(wire)).date(), QDate(2026, 12, 18));
        QCOMPARE(dateTimeFromWire(throughBytes(wire)).time(), QTime(0, 0));
        // A QDate argument is sent as midnight of that day.
        QVERIFY(variantToWire(QDate(1899, 12, 30)).taggedValue().toString().startsWith(QStringLiteral("1899-12-30T00:00:00")));
    }

    void shouldRoundTripChangePackets()
    {
        ChangePacket cp;
        cp.fields = allTypes();
        const Row row{QStringLiteral("a"), QString(), 150.0, QVariant::fromValue<qint64>(1), true,
                      QVariant(QDateTime(QDate(2026, 1, 2), QTime(0, 0), Qt::LocalTime))};
        // One row under three kinds, checked by index below, so a decoder that reorders the
        // changes fails. The 150.0 read from changes[1] shows that a Delete carries its values
        // too.
        cp.changes = {{ChangeKind::Insert, row}, {ChangeKind::Delete, row}, {ChangeKind::Modify, row}};
        auto back = ChangePacket::fromCbor(throughBytes(cp.toCbor()));
        QVERIFY2(back.ok(), qPrintable(back.error()));
        QCOMPARE(back->changes.size(), 3);
        QCOMPARE(back->changes[0].kind, ChangeKind::Insert);
        QCOMPARE(back->changes[1].kind, ChangeKind::Delete);
        QCOMPARE(back->changes[2].kind, ChangeKind::Modify);
        QCOMPARE(back->changes[1].values[2].toDouble(), 150.0);
    }

    // Two levels of success are kept apart: ok() says that the bytes held a server result, failed
    // that the result itself is a refusal. A refusal therefore decodes with ok() true and its text
    // in error.
    void shouldRoundTripServerResults()
    {
        auto ok = ServerResult::fromCbor(throughBytes(ServerResult::ok(QCborValue(true)).toCbor()));
        QVERIFY(ok.ok());
        QVERIFY(!ok->failed);
        QCOMPARE(ok->data.toBool(), true);
        auto bad = ServerResult::fromCbor(throughBytes(ServerResult::fail(QStringLiteral("Filial inválida.")).toCbor()));
        QVERIFY(bad.ok());
        QVERIFY(bad->failed);
        QCOMPARE(bad->error, QStringLiteral("Filial inválida."));
    }

    void shouldRefuseMalformedPackets_data()
    {
        QTest::addColumn<QCborValue>("value");
        // Builds a map with fields alone; a case adds rows itself, except the one that tests their
        // absence.
        auto fields = [](QCborArray f) {
            QCborMap m;
            m.insert(QStringLiteral("fields"), f);
            return m;
        };
        QCborMap nameOnly;
        nameOnly.insert(QStringLiteral("name"), QStringLiteral("A"));
        QCborMap good;
        good.insert(QStringLiteral("name"), QStringLiteral("A"));
        good.insert(QStringLiteral("type"), QStringLiteral("float"));
        // insert() on a key already present replaces its value, so the copy still has one type
        // entry.
        QCborMap unknownType = good;
        unknownType.insert(QStringLiteral("type"), QStringLiteral("money"));

        QTest::newRow("not a map") << QCborValue(QCborArray{1, 2});
        QTest::newRow("no fields") << QCborValue(QCborMap{{QStringLiteral("rows"), QCborArray()}});
        QCborMap noRows = fields({good});
        QTest::newRow("no rows") << QCborValue(noRows);
        QCborMap missingType = fields({nameOnly});
        missingType.insert(QStringLiteral("rows"), QCborArray());
        QTest::newRow("field without type") << QCborValue(missingType);
        QCborMap badType = fields({unknownType});
        badType.insert(QStringLiteral("rows"), QCborArray());
        QTest::newRow("unknown type") << QCborValue(badType);
        QCborMap wrongValue = fields({good});
        wrongValue.insert(QStringLiteral("rows"), QCborArray{QCborArray{QStringLiteral("12,5")}});
        QTest::newRow("text in a float") << QCborValue(wrongValue);
        QCborMap shortRow = fields({good, good});
        shortRow.insert(QStringLiteral("rows"), QCborArray{QCborArray{1.0}});
        QTest::newRow("short row") << QCborValue(shortRow);
        QCborMap rowNotArray = fields({good});
        rowNotArray.insert(QStringLiteral("rows"), QCborArray{QStringLiteral("x")});
        QTest::newRow("row not an array") << QCborValue(rowNotArray);
    }
    void shouldRefuseMalformedPackets()
    {
        QFETCH(QCborValue, value);
        auto packet = DataPacket::fromCbor(value);
        QVERIFY(!packet.ok());
        QVERIFY(!packet.error().isEmpty());
    }

    void shouldRefuseWrongDateValues()
    {
        FieldList f{{QStringLiteral("D"), FieldType::DateTime}};
        QCborMap m;
        m.insert(QStringLiteral("fields"), fieldsToCbor(f));
        m.insert(QStringLiteral("rows"), QCborArray{QCborArray{QStringLiteral("2026-12-18")}});
        QVERIFY(!DataPacket::fromCbor(m).ok());
        // Replaces the rows of the first check. The tag is now right, but the text names a day
        // February does not have.
        m.insert(QStringLiteral("rows"),
                 QCborArray{QCborArray{QCborValue(QCborKnownTags::DateTimeString, QStringLiteral("31/02/2026"))}});
        QVERIFY(!DataPacket::fromCbor(m).ok());
    }
};

QTEST_GUILESS_MAIN(tst_packets)
#include "tst_packets.moc"
