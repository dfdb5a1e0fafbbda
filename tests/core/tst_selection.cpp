/*
 * Table-driven checks of parseSelection, which turns a comma-separated text into either an "all"
 * flag or a list of codes, or into an error. Qt Test pairs the test slot with its _data slot by
 * name and runs it once per row. The QFETCH names and types must match the columns added there.
 */
#include "core/selection.h"

#include <QtTest>

using namespace core;

class tst_selection : public QObject
{
    Q_OBJECT

private slots:
    void shouldParseSelections_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("all") << "T" << true << true << QStringList{};
        QTest::newRow("one") << "0001" << true << false << QStringList{"0001"};
        QTest::newRow("two") << "0001,0003" << true << false << QStringList{"0001", "0003"};
        // A repeat is dropped rather than rejected: "1,1,2" gives the codes 1 and 2.
        QTest::newRow("repeated kept once") << "1,1,2" << true << false << QStringList{"1", "2"};
        QTest::newRow("quote is plain data") << "0001'--" << true << false << QStringList{"0001'--"};
        QTest::newRow("empty") << "" << false << false << QStringList{};
        QTest::newRow("empty item") << "0001,,0002" << false << false << QStringList{};
        QTest::newRow("trailing comma") << "0001," << false << false << QStringList{};
        QTest::newRow("blank") << " " << false << false << QStringList{};
        // Spaces are not trimmed, so one after a comma rejects the whole text.
        QTest::newRow("blank inside") << "0001, 0002" << false << false << QStringList{};
        QTest::newRow("T mixed") << "T,0001" << false << false << QStringList{};
        QTest::newRow("lower t is a code") << "t" << true << false << QStringList{"t"};
    }
    void shouldParseSelections()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(bool, all);
        QFETCH(QStringList, codes);
        auto s = parseSelection(text);
        QCOMPARE(s.ok(), ok);
        // A rejected row must carry an error message and stops here, so its all and codes columns
        // are never compared.
        if (!ok) {
            QVERIFY(!s.error().isEmpty());
            return;
        }
        QCOMPARE(s->all, all);
        QCOMPARE(s->codes, codes);
    }
};

QTEST_GUILESS_MAIN(tst_selection)
#include "tst_selection.moc"
