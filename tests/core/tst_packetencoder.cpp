#include "core/packetencoder.h"

#include <QCborArray>
#include <QCborMap>
#include <QtTest>

using core::FieldType;

// The list's encoder writes what a CBOR reader reads back: texts as they are or repaired,
// days as the wire's midnight texts, however they repeat.
class tst_packetencoder : public QObject
{
    Q_OBJECT

private:
    static QCborArray rowsOf(core::PacketEncoder &out)
    {
        const QCborValue result = QCborValue::fromCbor(out.finish());
        return result.toMap().value(QStringLiteral("data")).toMap().value(QStringLiteral("rows")).toArray();
    }

private slots:
    void shouldWriteTextsAsTheyAreAndRepairWhatIsNotUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("code") << QByteArray("0001") << QStringLiteral("0001");
        QTest::newRow("long ASCII") << QByteArray("000000005001-ABCDEFGHIJ") << QStringLiteral("000000005001-ABCDEFGHIJ");
        QTest::newRow("accented") << QStringLiteral("Despesa número 7 — descrição").toUtf8()
                                  << QStringLiteral("Despesa número 7 — descrição");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("a stray byte after eight ASCII") << QByteArray("ABCDEFGH\xff") << QString::fromUtf8("ABCDEFGH\xff");
        QTest::newRow("a stray byte first") << QByteArray("\x80xyz") << QString::fromUtf8("\x80xyz");
        QTest::newRow("a cut sequence") << QByteArray("caf\xc3") << QString::fromUtf8("caf\xc3");
    }
    void shouldWriteTextsAsTheyAreAndRepairWhatIsNotUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        core::PacketEncoder out({{"S", FieldType::String}});
        out.beginRow(1);
        out.utf8Text(bytes);
        out.endRow();
        const QCborArray rows = rowsOf(out);
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows.at(0).toArray().at(0).isString());
        QCOMPARE(rows.at(0).toArray().at(0).toString(), expected);
    }

    void shouldWriteEachDayAsItsOwnMidnightHoweverDaysRepeat()
    {
        const QList<QDate> days{QDate(2026, 12, 18), QDate(2026, 12, 18), QDate(2016, 2, 29), QDate(2026, 12, 18),
                                QDate(), QDate(2018, 11, 4), QDate(2018, 11, 4)};
        core::PacketEncoder out({{"D", FieldType::DateTime}, {"N", FieldType::String}});
        for (const QDate &d : days) {
            out.beginRow(2);
            out.day(d);
            out.checkedText(QStringLiteral("Administração").toUtf8());
            out.endRow();
        }
        const QCborArray rows = rowsOf(out);
        QCOMPARE(rows.size(), days.size());
        for (qsizetype i = 0; i < days.size(); ++i) {
            const QCborValue v = rows.at(i).toArray().at(0);
            if (!days[i].isValid()) {
                QVERIFY(v.isNull());
                continue;
            }
            QCOMPARE(v.taggedValue().toString().left(10), days[i].toString(u"yyyy-MM-dd"));
            QCOMPARE(rows.at(i).toArray().at(1).toString(), QStringLiteral("Administração"));
        }
    }
};

QTEST_GUILESS_MAIN(tst_packetencoder)
#include "tst_packetencoder.moc"
