/*
 * Copies the chosen fields of every dataset row into read-only text items at construction; later
 * changes to the dataset don't show here.
 */
#include "host/ui/rowsmodel.h"

#include "host/data/clientdataset.h"
#include "host/ui/fieldtext.h"

RowsModel::RowsModel(ClientDataSet &dataSet, const QList<Field *> &fields, QObject *parent)
    : QStandardItemModel(parent)
{
    setColumnCount(int(fields.size()));
    for (int c = 0; c < fields.size(); ++c) {
        auto *header = new QStandardItem(fields[c]->DisplayLabel());
        header->setTextAlignment(fields[c]->Alignment() | Qt::AlignVCenter);
        setHorizontalHeaderItem(c, header);
    }
    const int rows = dataSet.RecordCount();
    for (int r = 0; r < rows; ++r) {
        QList<QStandardItem *> line;
        for (int c = 0; c < fields.size(); ++c) {
            const Field &f = *fields[c];
            auto *item = new QStandardItem(FieldValueText(f, dataSet.ValueAt(r, f.Index())));
            item->setEditable(false);
            item->setTextAlignment(f.Alignment() | Qt::AlignVCenter);
            // Only the first column carries the row number, which stays with its line when a proxy
            // sorts or filters.
            if (c == 0)
                item->setData(r, RowRole);
            line << item;
        }
        appendRow(line);
    }
}

// Works from a cell in any column by stepping to column 0; an invalid index gives -1.
int RowsModel::DataSetRow(const QModelIndex &index)
{
    if (!index.isValid())
        return -1;
    return index.siblingAtColumn(0).data(RowRole).toInt();
}
