#pragma once

#include "host/hostexport.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

#include <vector>

class ClientDataSet;

// A table model that reads a client dataset in place: one row per dataset row, one column per
// visible field (or per field named in the given list). Nothing is copied or cached per row, so
// a view over 100,000 rows costs what the visible cells cost.
//
// The view may be sorted by a column: the model then keeps a permutation of the dataset's rows
// (view row -> dataset row and back); the dataset's own order and cursor stay as they are. A
// reload of the dataset drops the sort and the view shows the dataset's order again; rows
// inserted or removed meanwhile keep their places in the sorted view.
class GESTAO_HOST_EXPORT DataSetTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The raw field value of a cell, typed as the field is.
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit DataSetTableModel(ClientDataSet *dataSet, QObject *parent = nullptr);
    // Columns are the named fields in this order (names the dataset lacks are skipped).
    DataSetTableModel(ClientDataSet *dataSet, const QStringList &fieldNames, QObject *parent = nullptr);

    ClientDataSet *dataSet() const { return m_dataSet; }
    // Dataset field index shown in a column; -1 when out of range.
    int fieldIndex(int column) const;
    int columnOfField(const QString &fieldName) const;
    // Recomputes the columns (after fields were declared or their visibility changed).
    void refreshColumns();

    // ---- sorting of the view ----
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void clearSort();
    bool sorted() const { return m_sortColumn >= 0; }
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // The dataset row a view row shows, and the view row of a dataset row (-1 when out of range).
    int dataSetRow(int viewRow) const;
    int viewRow(int dataSetRow) const;
    // The dataset rows in view order; empty while the view is in the dataset's order.
    std::vector<int> RowOrder() const { return m_order; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void attach();
    std::vector<int> computeColumns() const;
    void rebuildPositions();

    std::vector<int> m_order;    // view row -> dataset row; empty: the same
    std::vector<int> m_position; // dataset row -> view row
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_pendingInsertAt = -1; // view row announced for a dataset row being inserted

    QPointer<ClientDataSet> m_dataSet;
    QStringList m_fieldNames; // empty: the visible fields
    std::vector<int> m_columns;
    int m_rows = 0; // what the views were told; the dataset moves first, then tells us
};
