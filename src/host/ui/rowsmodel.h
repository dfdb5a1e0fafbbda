#pragma once

#include "host/hostexport.h"

#include <QList>
#include <QStandardItemModel>

class ClientDataSet;
class Field;

// A snapshot of some fields of a dataset's rows, as the lookup, marked-list and search dialogs
// show them. The dataset's row number of each line is kept in Qt::UserRole of column 0, so a
// filtered or sorted view maps back to the dataset.
class GESTAO_HOST_EXPORT RowsModel : public QStandardItemModel
{
    Q_OBJECT

public:
    static constexpr int RowRole = Qt::UserRole + 1;

    RowsModel(ClientDataSet &dataSet, const QList<Field *> &fields, QObject *parent = nullptr);

    static int DataSetRow(const QModelIndex &index);
};
