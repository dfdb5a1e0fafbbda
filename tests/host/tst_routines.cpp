#include "host/routines.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QtTest>

class tst_routines : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void shouldTellBlankTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("empty");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("spaces") << "   " << true;
        QTest::newRow("tab") << "\t" << true;
        QTest::newRow("text") << " a " << false;
        QTest::newRow("zero") << "0" << false;
    }
    void shouldTellBlankTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, empty);
        QCOMPARE(EmptyString(text), empty);
    }

    void shouldAdjustCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("adjusted");
        QTest::newRow("one digit") << "1" << 4 << "0001";
        QTest::newRow("two digits") << "12" << 4 << "0012";
        QTest::newRow("full") << "1234" << 4 << "1234";
        QTest::newRow("longer kept") << "12345" << 4 << "12345";
        QTest::newRow("trimmed first") << " 7 " << 4 << "0007";
        QTest::newRow("blank stays empty") << "  " << 4 << "";
        QTest::newRow("company") << "1" << 2 << "01";
        QTest::newRow("letters padded too") << "AB" << 4 << "00AB";
    }
    void shouldAdjustCodes()
    {
        QFETCH(QString, code);
        QFETCH(int, size);
        QFETCH(QString, adjusted);
        QCOMPARE(Ajusta(code, size), adjusted);
    }

    void shouldLimitDigitsAroundTheDecimalSeparator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("digits");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("selection");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("digit in room") << "12" << 9 << 2 << "3" << 2 << 0 << true;
        QTest::newRow("tenth integer digit") << "123456789" << 9 << 2 << "1" << 9 << 0 << false;
        QTest::newRow("tenth digit before comma") << "123456789,5" << 9 << 2 << "1" << 0 << 0 << false;
        QTest::newRow("decimal after nine") << "123456789" << 9 << 2 << "," << 9 << 0 << true;
        QTest::newRow("decimal digit in room") << "12,3" << 9 << 2 << "4" << 4 << 0 << true;
        QTest::newRow("third decimal") << "12,34" << 9 << 2 << "5" << 5 << 0 << false;
        QTest::newRow("integer digit with full decimals") << "12,34" << 9 << 2 << "5" << 0 << 0 << true;
        QTest::newRow("selection replaced") << "12,34" << 9 << 2 << "5" << 3 << 2 << true;
        QTest::newRow("whole text selected") << "123456789" << 9 << 2 << "1" << 0 << 9 << true;
        QTest::newRow("second separator") << "12,3" << 9 << 2 << "," << 1 << 0 << false;
        QTest::newRow("separator replacing separator") << "12,3" << 9 << 2 << "," << 2 << 1 << true;
        QTest::newRow("comma splitting too many decimals") << "12345" << 9 << 2 << "," << 1 << 0 << false;
        QTest::newRow("no decimals allowed") << "12" << 9 << 0 << "," << 2 << 0 << false;
        QTest::newRow("group separators are not digits") << "123.456.789" << 9 << 2 << "," << 11 << 0 << true;
        QTest::newRow("backspace passes") << "123456789,12" << 9 << 2 << "\b" << 12 << 0 << true;
        QTest::newRow("null key passes") << "123456789,12" << 9 << 2 << QString(QChar(0)) << 0 << 0 << true;
        QTest::newRow("ten digits for the filter") << "123456789" << 10 << 2 << "0" << 9 << 0 << true;
        QTest::newRow("caret past the end") << "12" << 2 << 2 << "3" << 99 << 0 << false;
    }
    void shouldLimitDigitsAroundTheDecimalSeparator()
    {
        QFETCH(QString, text);
        QFETCH(int, digits);
        QFETCH(int, decimals);
        QFETCH(QString, key);
        QFETCH(int, caret);
        QFETCH(int, selection);
        QFETCH(bool, accepted);
        QChar k = key.at(0);
        QCOMPARE(MaxNumber(text, digits, decimals, k, caret, selection), accepted);
        QCOMPARE(k, accepted ? key.at(0) : QChar(0));
    }

    void shouldEnableEveryChild()
    {
        QWidget container;
        auto *edit = new QLineEdit(&container);
        auto *group = new QGroupBox(&container);
        auto *inner = new QCheckBox(group);
        SetChildEnabled(&container, false);
        QVERIFY(container.isEnabled());
        QVERIFY(!edit->isEnabled());
        QVERIFY(!group->isEnabled());
        QVERIFY(!inner->isEnabled()); // follows its group
        SetChildEnabled(&container, true);
        QVERIFY(edit->isEnabled());
        QVERIFY(inner->isEnabled());
        SetChildEnabled(nullptr, true);
    }
};

QTEST_MAIN(tst_routines)
#include "tst_routines.moc"
