#include "host/report/reportrowbatch.h"

#include <QDateTime>
#include <QtTest>

// A row packed and unpacked comes back value for value: the same types, the same nulls.
class TestReportRowBatch : public QObject
{
    Q_OBJECT

    static void sameValues(const QVariantList &got, const QVariantList &want)
    {
        QCOMPARE(got.size(), want.size());
        for (qsizetype i = 0; i < want.size(); ++i) {
            const QString where = QStringLiteral("coluna %1").arg(i);
            QVERIFY2(got[i].metaType() == want[i].metaType(), qPrintable(where));
            QVERIFY2(got[i].isValid() == want[i].isValid(), qPrintable(where));
            QVERIFY2(got[i].isNull() == want[i].isNull(), qPrintable(where));
            QVERIFY2(got[i] == want[i], qPrintable(where));
            if (want[i].typeId() == QMetaType::QString)
                QVERIFY2(got[i].toString().isNull() == want[i].toString().isNull(), qPrintable(where));
        }
    }

private slots:
    void valuesComeBackAsTheyWent()
    {
        const QVariantList first = {
            QStringLiteral("0101"),
            QStringLiteral("Manutenção — 🧾 recibo"),     // beyond Latin-1 and the BMP
            QString(u""_qs),                              // empty, not null
            QVariant(QString()),                          // a null text that is a value
            QVariant(QMetaType::fromType<QString>()),     // SQL NULL as the driver gives it
            QVariant(QMetaType::fromType<qlonglong>()),   // a null number
            QVariant(),                                   // invalid
            QVariant(qlonglong(-9223372036854775807LL - 1)),
            QVariant(int(-7)),
            QVariant(qulonglong(18446744073709551615ULL)),
            QVariant(uint(42)),
            QVariant(true),
            QVariant(1234.5),
            QVariant(QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::UTC)),
            QVariant(QByteArray("\0bytes", 6)),
        };
        QVariantList second = first;
        second[0] = QStringLiteral("0202");
        second[7] = QVariant(qlonglong(15000));
        second[12] = QVariant(QMetaType::fromType<double>());

        ReportRowBatch batch;
        QVariantList out;
        for (int round = 0; round < 2; ++round) { // filled again after clear(), as the reader does
            batch.clear();
            QVERIFY(batch.empty());
            batch.append(first);
            batch.append(second);
            batch.append(first);
            QCOMPARE(batch.size(), size_t(3));
            batch.unpack(0, out);
            sameValues(out, first);
            batch.unpack(1, out); // values replaced in place
            sameValues(out, second);
            batch.unpack(2, out);
            sameValues(out, first);
        }
        QVariantList narrow;
        batch.unpack(1, narrow);
        sameValues(narrow, second);
    }
};

QTEST_GUILESS_MAIN(TestReportRowBatch)
#include "tst_reportrowbatch.moc"
