/*
 * Checks that RowStore gives back exactly the values put into it. reset() fixes the column types
 * first; values then enter as whole rows or cell by cell, and leave through value() as a QVariant
 * or through view() as a typed cell. One table of sample values feeds both the read-back and the
 * view test. Edits are checked against a plain list that receives the same steps, and sharing of
 * repeated texts by comparing bytesUsed().
 */
#include "host/data/rowstore.h"

#include <QDateTime>
#include <QtTest>

using core::FieldType;

// Lets the test table and QFETCH carry a FieldType through the meta-type system. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(core::FieldType)

namespace {

// Stricter than comparing variants with ==, which converts between number types: int 7 equals a
// qint64 7 there, but not here.
bool identical(const QVariant &a, const QVariant &b)
{
    if (a.isValid() != b.isValid())
        return false;
    // Two invalid variants count as identical. The isNull() part tells a null variant of text type
    // from one holding an empty string, which == treats as equal.
    return !a.isValid() || (a.typeId() == b.typeId() && a == b && a.isNull() == b.isNull());
}

} // namespace

class tst_rowstore : public QObject
{
    Q_OBJECT

private slots:
    void shouldReadBackExactlyWhatWasStored_data()
    {
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QVariant>("value");
        const QString longText = QStringLiteral("Material de escritório — filial São Paulo, ç ã é");
        QTest::newRow("null text") << FieldType::String << QVariant();
        QTest::newRow("empty text") << FieldType::String << QVariant(QString(""));
        QTest::newRow("short text") << FieldType::String << QVariant(QStringLiteral("0001"));
        QTest::newRow("eight bytes") << FieldType::String << QVariant(QStringLiteral("12345678"));
        QTest::newRow("nine bytes") << FieldType::String << QVariant(QStringLiteral("123456789"));
        // Three characters but five bytes in UTF-8, so a mix-up of the two lengths would show.
        QTest::newRow("accented short") << FieldType::String << QVariant(QStringLiteral("ção"));
        QTest::newRow("long text") << FieldType::String << QVariant(longText);
        QTest::newRow("huge text") << FieldType::String << QVariant(QString(3'000'000, QChar(u'x')));
        QTest::newRow("float") << FieldType::Float << QVariant(1234.56);
        QTest::newRow("negative zero") << FieldType::Float << QVariant(-0.0);
        QTest::newRow("null float") << FieldType::Float << QVariant();
        // Too large for 32 bits, so a narrowed integer would not come back equal.
        QTest::newRow("integer") << FieldType::Integer << QVariant::fromValue<qint64>(-9'000'000'000'000LL);
        QTest::newRow("true") << FieldType::Boolean << QVariant(true);
        QTest::newRow("false") << FieldType::Boolean << QVariant(false);
        QTest::newRow("day") << FieldType::DateTime
                             << QVariant(QDateTime(QDate(2026, 12, 18), QTime(0, 0), Qt::LocalTime));
        QTest::newRow("with time") << FieldType::DateTime
                                   << QVariant(QDateTime(QDate(1899, 12, 30), QTime(23, 59, 58, 999), Qt::LocalTime));
        QTest::newRow("before the epoch") << FieldType::DateTime
                                          << QVariant(QDateTime(QDate(-44, 3, 15), QTime(12, 0), Qt::LocalTime));
        // Values of another type than the column's are kept whole.
        QTest::newRow("utc date-time") << FieldType::DateTime
                                       << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC));
        // The column's own type is qint64, so this must come back as an int and not widened.
        QTest::newRow("int in an integer column") << FieldType::Integer << QVariant(int(7));
        QTest::newRow("text in a float column") << FieldType::Float << QVariant(QStringLiteral("1,5"));
        QTest::newRow("null string") << FieldType::String << QVariant(QString());
        QTest::newRow("null variant of text") << FieldType::String << QVariant(QMetaType::fromType<QString>());
    }

    void shouldReadBackExactlyWhatWasStored()
    {
        QFETCH(FieldType, type);
        QFETCH(QVariant, value);
        RowStore store;
        // The tested column comes second, so its cells do not start the row.
        store.reset({FieldType::Integer, type});
        store.append({QVariant::fromValue<qint64>(1), value});
        // The same value goes in twice, so a text is also read back when the store already knew
        // it.
        store.append({QVariant::fromValue<qint64>(2), value});
        QCOMPARE(store.rowCount(), 2);
        for (int row = 0; row < 2; ++row) {
            const QVariant back = store.value(row, 1);
            QVERIFY2(identical(back, value), qPrintable(QStringLiteral("%1 (%2) became %3 (%4)")
                                                            .arg(value.toString().left(40), value.typeName())
                                                            .arg(back.toString().left(40), back.typeName())));
            // matches() compares with the stored cell and must agree with value() for every
            // sample, nulls included.
            QVERIFY(store.matches(row, 1, value));
        }
    }

    void shouldViewWhatItStoresWithoutAVariant_data() { shouldReadBackExactlyWhatWasStored_data(); }
    void shouldViewWhatItStoresWithoutAVariant()
    {
        // Given a value stored as its column's type (or kept whole)
        QFETCH(FieldType, type);
        QFETCH(QVariant, value);
        RowStore store;
        store.reset({type});
        store.append({value});
        // value() is the reference for the view; the other test proves that value() itself is
        // right.
        const QVariant back = store.value(0, 0);

        // When it is viewed in place
        RowStore::CellView view;
        const bool viewed = store.view(0, 0, view);

        // Then the view says what value() says; null and values of another type are not viewed
        const auto typed = [&] {
            // Tells whether the value has the type its column holds natively. For dates the time
            // spec counts too: a UTC value is a QDateTime but was kept whole, so it cannot be
            // viewed.
            switch (type) {
            case FieldType::String: return back.typeId() == QMetaType::QString && !back.isNull();
            case FieldType::Float: return back.typeId() == QMetaType::Double && !back.isNull();
            case FieldType::Integer: return back.typeId() == QMetaType::LongLong && !back.isNull();
            case FieldType::Boolean: return back.typeId() == QMetaType::Bool && !back.isNull();
            case FieldType::DateTime:
                return back.typeId() == QMetaType::QDateTime && back.toDateTime().timeSpec() == Qt::LocalTime;
            }
            return false;
        };
        // For example, int 7 in an Integer column comes back as Int, not LongLong, so view() must
        // return false.
        if (!back.isValid() || !typed()) {
            QVERIFY(!viewed);
            return;
        }
        QVERIFY(viewed);
        switch (type) {
        case FieldType::String:
            // The view holds UTF-8 bytes with their length, so the text is built from both and no
            // terminator is assumed.
            QCOMPARE(QString::fromUtf8(view.text.data(), qsizetype(view.text.size())), back.toString());
            break;
        case FieldType::Float: QCOMPARE(view.number, back.toDouble()); break;
        case FieldType::Integer: QCOMPARE(view.integer, back.toLongLong()); break;
        // A Boolean is viewed through the number member, where anything but zero means true.
        case FieldType::Boolean: QCOMPARE(view.number != 0, back.toBool()); break;
        case FieldType::DateTime: QCOMPARE(QDate::fromJulianDay(view.julianDay), back.toDateTime().date()); break;
        }
    }

    void shouldKeepRowsInPlaceThroughInsertsReplacesAndErases()
    {
        RowStore store;
        store.reset({FieldType::String, FieldType::Float, FieldType::Integer});
        // When i divides by 3 the Integer column gets a text, so values kept whole are moved,
        // replaced and erased along with the typed ones.
        const auto rowOf = [](int i) {
            return core::Row{QStringLiteral("Descrição longa número %1").arg(i), 1.5 * i,
                             i % 3 == 0 ? QVariant(QStringLiteral("odd")) : QVariant::fromValue<qint64>(i)};
        };
        QList<core::Row> model;
        for (int i = 0; i < 50; ++i) {
            store.append(rowOf(i));
            model.append(rowOf(i));
        }
        // Each step is done on both sides in the same order, since later positions depend on
        // earlier steps. After the insert at 0, row 10 is rowOf(9), which holds a text in its
        // Integer column. The 50 rows grow to 52 and end at 50 again.
        store.insert(0, rowOf(100));
        model.insert(0, rowOf(100));
        store.insert(25, rowOf(101));
        model.insert(25, rowOf(101));
        store.erase(10);
        model.removeAt(10);
        // Replaces an integer by a text in the third column, since 102 divides by 3; the next
        // replace turns a filled row into nulls.
        store.replace(3, rowOf(102));
        model[3] = rowOf(102);
        store.replace(6, {QVariant(), QVariant(), QVariant()});
        model[6] = core::Row{QVariant(), QVariant(), QVariant()};
        store.erase(store.rowCount() - 1);
        model.removeLast();
        QCOMPARE(store.rowCount(), model.size());
        for (int r = 0; r < model.size(); ++r) {
            for (int c = 0; c < 3; ++c)
                QVERIFY2(identical(store.value(r, c), model[r].value(c)), qPrintable(QStringLiteral("row %1 column %2").arg(r).arg(c)));
        }
    }

    void shouldStoreARepeatedNameOnce()
    {
        RowStore names;
        names.reset({FieldType::String});
        RowStore distinct;
        distinct.reset({FieldType::String});
        // more distinct texts than one chunk of the text store holds
        for (int i = 0; i < 50000; ++i) {
            names.append({QStringLiteral("Filial Centro de Distribuição Norte")});
            // The number is padded to five characters, as long as "Norte", so both stores receive
            // texts of equal length and the difference in bytes comes from the sharing.
            distinct.append({QStringLiteral("Filial Centro de Distribuição %1").arg(i, 5)});
        }
        QCOMPARE(names.value(19999, 0).toString(), QStringLiteral("Filial Centro de Distribuição Norte"));
        QCOMPARE(distinct.value(12345, 0).toString(), QStringLiteral("Filial Centro de Distribuição 12345"));
        QCOMPARE(distinct.value(49999, 0).toString(), QStringLiteral("Filial Centro de Distribuição 49999"));
        QVERIFY(names.bytesUsed() < distinct.bytesUsed());
    }

    void shouldFillRowsCellByCellAndDropAPartialOne()
    {
        RowStore store;
        store.reset({FieldType::String, FieldType::String, FieldType::Float});
        store.appendText("0001");
        store.appendText("Lançamento de despesa do mês");
        // The third cell completes the row, as reset() declared three columns; no separate call
        // ends it.
        store.appendValue(10.5);
        store.appendText("0002");
        store.appendNull();
        // Two of three cells were given, so this row is removed and the complete one before it
        // stays.
        store.dropPartialRow();
        QCOMPARE(store.rowCount(), 1);
        QCOMPARE(store.value(0, 0), QVariant(QStringLiteral("0001")));
        QCOMPARE(store.value(0, 1), QVariant(QStringLiteral("Lançamento de despesa do mês")));
        QCOMPARE(store.value(0, 2), QVariant(10.5));
        // Column 3 lies past the last column and row 1 is the dropped one. Reading outside the
        // store gives an invalid variant.
        QVERIFY(!store.value(0, 3).isValid());
        QVERIFY(!store.value(1, 0).isValid());
    }
};

// RowStore needs no windows, so the test runs with a plain QCoreApplication.
QTEST_GUILESS_MAIN(tst_rowstore)
#include "tst_rowstore.moc"
