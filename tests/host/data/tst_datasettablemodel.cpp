#include "host/data/clientdataset.h"
#include "host/data/datasettablemodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using core::FieldType;

namespace {

void declare(ClientDataSet &ds)
{
    ds.AddField("IDMARCADO", FieldType::String, 1, "", false);
    ds.AddField("CDFILIAL", FieldType::String, 4, "Código");
    ds.AddField("NMFILIAL", FieldType::String, 30, "Nome");
    ds.AddField("VRLANCDESP", FieldType::Float, 0, "Valor", true, "#,##0.00");
    ds.AddField("DTLANCDESP", FieldType::DateTime, 0, "Data");
}

core::DataPacket packet(int rows)
{
    core::DataPacket p;
    p.fields = {{"IDMARCADO", FieldType::String, 1, true}, {"CDFILIAL", FieldType::String, 4},
                {"NMFILIAL", FieldType::String, 30}, {"VRLANCDESP", FieldType::Float},
                {"DTLANCDESP", FieldType::DateTime}};
    p.rows.reserve(rows);
    for (int i = 0; i < rows; ++i)
        p.rows.append(core::Row{QString("N"), QString::number(i % 10000).rightJustified(4, '0'),
                                QString("Filial %1").arg(i), 1234567.5 + i,
                                QDateTime(QDate(2026, 12, 18), QTime(0, 0), Qt::LocalTime)});
    return p;
}

} // namespace

class tst_datasettablemodel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void shouldShowTheVisibleFieldsWithTheirLabels()
    {
        // Given a dataset with a hidden mark column
        ClientDataSet ds;
        declare(ds);
        ds.SetData(packet(3));
        // When a model is put over it
        DataSetTableModel model(&ds);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Then its columns are the visible fields, headed by their labels
        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("Código"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QString("Valor"));
        QCOMPARE(model.fieldIndex(0), 1);
        QVERIFY(!ds.FieldByName("CDFILIAL").FixedChar()); // a literal label is a label
        QCOMPARE(model.columnOfField("dtlancdesp"), 3);
    }

    void shouldShowTheNamedFieldsInTheGivenOrder()
    {
        ClientDataSet ds;
        declare(ds);
        ds.SetData(packet(2));
        DataSetTableModel model(&ds, {"NMFILIAL", "IDMARCADO", "NADA"});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.data(model.index(1, 0)).toString(), QString("Filial 1"));
        QCOMPARE(model.data(model.index(1, 1)).toString(), QString("N"));
    }

    void shouldFormatCellsForThePerson()
    {
        ClientDataSet ds;
        declare(ds);
        ds.SetData(packet(1));
        DataSetTableModel model(&ds);
        QCOMPARE(model.data(model.index(0, 2)).toString(), QString("1.234.567,50"));
        QCOMPARE(model.data(model.index(0, 3)).toString(), QString("18/12/2026"));
        QCOMPARE(model.data(model.index(0, 2), Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(model.data(model.index(0, 1), Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignLeft | Qt::AlignVCenter));
        QCOMPARE(model.data(model.index(0, 2), DataSetTableModel::ValueRole).toDouble(), 1234567.5);
    }

    void shouldFollowEveryChangeOfTheDataSet()
    {
        // Given a model under the tester over a loaded dataset
        ClientDataSet ds;
        declare(ds);
        ds.SetData(packet(3));
        DataSetTableModel model(&ds);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // When rows are inserted, edited, cancelled, deleted, reverted and reloaded
        ds.SetRecNo(1);
        ds.Insert();
        QCOMPARE(model.rowCount(), 4);
        ds.FieldByName("NMFILIAL").SetAsString("Nova");
        QCOMPARE(model.data(model.index(1, 1)).toString(), QString("Nova")); // typed, not posted
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.last().at(0).toModelIndex().row(), 1);
        ds.Post();
        ds.Edit();
        ds.FieldByName("NMFILIAL").SetAsString("Outra");
        ds.Cancel();
        QCOMPARE(model.data(model.index(1, 1)).toString(), QString("Nova"));
        ds.Append();
        QCOMPARE(model.rowCount(), 5);
        ds.Cancel();
        QCOMPARE(model.rowCount(), 4);
        ds.First();
        ds.Delete();
        QCOMPARE(model.rowCount(), 3);
        QVERIFY(ds.RevertLastDeletion());
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QString("Filial 0"));
        ds.SetData(packet(7));
        QCOMPARE(model.rowCount(), 7);
        ds.DisableControls();
        ds.EmptyDataSet();
        ds.EnableControls();
        QCOMPARE(model.rowCount(), 0);
        ds.Close();
        QCOMPARE(model.rowCount(), 0);
        // Then the tester found nothing wrong (it fails the test on its own)
    }

    void shouldTakeTheColumnsOfALaterPacketWhenNoFieldsAreDeclared()
    {
        ClientDataSet ds;
        DataSetTableModel model(&ds);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.columnCount(), 0);
        ds.SetData(packet(2).toCbor());
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(model.rowCount(), 2);
    }

    void shouldSortTheViewAndKeepRowsInPlaceWhileTheyChange()
    {
        // Given rows whose values do not follow their order, under the model tester
        ClientDataSet ds;
        declare(ds);
        core::DataPacket p = packet(5);
        const double values[] = {30, 10, 50, 10, 20};
        for (int i = 0; i < 5; ++i)
            p.rows[i][3] = values[i];
        ds.SetData(p);
        DataSetTableModel model(&ds);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto viewOrder = [&] {
            std::vector<int> rows;
            for (int v = 0; v < model.rowCount(); ++v)
                rows.push_back(model.dataSetRow(v));
            return rows;
        };
        ds.SetRecNo(2);

        // When the view is sorted by value, then reversed: equal values keep their order
        model.sort(2, Qt::AscendingOrder);
        QCOMPARE(viewOrder(), (std::vector<int>{1, 3, 4, 0, 2}));
        QCOMPARE(model.data(model.index(0, 2), DataSetTableModel::ValueRole).toDouble(), 10.0);
        QCOMPARE(model.viewRow(2), 4);
        model.sort(2, Qt::DescendingOrder);
        QCOMPARE(viewOrder(), (std::vector<int>{2, 0, 4, 1, 3}));
        // The dataset is not reordered and its cursor did not move
        QCOMPARE(ds.RecNo(), 2);
        QCOMPARE(ds.ValueAt(0, 3).toDouble(), 30.0);

        // A deleted row leaves the view where it was shown; the others stay in place
        ds.SetRecNo(0);
        ds.Delete();
        QCOMPARE(viewOrder(), (std::vector<int>{1, 3, 0, 2}));
        QCOMPARE(model.data(model.index(0, 2), DataSetTableModel::ValueRole).toDouble(), 50.0);
        // A new row shows before the row it was inserted before
        ds.SetRecNo(0); // value 10, shown third
        ds.Insert();
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(viewOrder(), (std::vector<int>{2, 4, 0, 1, 3}));
        ds.Cancel();
        QCOMPARE(viewOrder(), (std::vector<int>{1, 3, 0, 2}));

        // A reload shows the dataset's order again
        ds.SetData(packet(3));
        QVERIFY(!model.sorted());
        QCOMPARE(viewOrder(), (std::vector<int>{0, 1, 2}));
    }

    void shouldReadAHundredThousandRowsInPlace()
    {
        // Given 100,000 loaded rows
        ClientDataSet ds;
        declare(ds);
        ds.SetData(packet(100000));
        DataSetTableModel model(&ds);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 100000);
        // When a row far down is edited in the dataset
        ds.SetRecNo(99999);
        ds.Edit();
        ds.FieldByName("NMFILIAL").SetAsString("Última");
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        ds.Post();
        // Then the model shows it at once, from the dataset itself, and says so for that row only
        QCOMPARE(model.data(model.index(99999, 1)).toString(), QString("Última"));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 99999);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 99999);
        // And deleting one row moves the rest without a reset
        ds.SetRecNo(50000);
        ds.Delete();
        QCOMPARE(model.rowCount(), 99999);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(model.data(model.index(50000, 1)).toString(), QString("Filial 50001"));
    }
};

QTEST_MAIN(tst_datasettablemodel)
#include "tst_datasettablemodel.moc"
