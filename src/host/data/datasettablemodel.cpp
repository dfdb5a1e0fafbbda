/*
 * Feeds Qt views from a ClientDataSet, reading each cell's value when data() asks for it. Sorting
 * only builds two maps that are each other's inverse, m_order and m_position; both are empty while
 * the view follows the dataset's order. The dataset's paired signals become the model's begin/end
 * calls, and m_rows changes between the two, so a view's row count moves in step with what it was
 * told. A reset drops the sort and recomputes the columns.
 */
#include "host/data/datasettablemodel.h"

#include "host/data/clientdataset.h"
#include "host/data/rowsort.h"

DataSetTableModel::DataSetTableModel(ClientDataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    attach();
}

DataSetTableModel::DataSetTableModel(ClientDataSet *dataSet, const QStringList &fieldNames, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet), m_fieldNames(fieldNames)
{
    // Runs after m_fieldNames is set, because attach() computes the columns from it.
    attach();
}

void DataSetTableModel::attach()
{
    m_columns = computeColumns();
    if (!m_dataSet)
        return;
    m_rows = m_dataSet->RecordCount();
    ClientDataSet *ds = m_dataSet;
    connect(ds, &ClientDataSet::rowsAboutToReset, this, [this] { beginResetModel(); });
    connect(ds, &ClientDataSet::rowsReset, this, [this] {
        // A reset announced while we were not listening (or a bare reset) is still a reset.
        // New rows come in the server's order: the view shows that order again.
        m_order.clear();
        m_position.clear();
        m_sortColumn = -1;
        m_rows = m_dataSet->RecordCount();
        m_columns = computeColumns();
        endResetModel();
    });
    // For an append, row equals m_position.size(): there is no row to go before, so the new one is
    // announced at m_rows, the end of the view.
    connect(ds, &ClientDataSet::rowAboutToBeInserted, this, [this](int row) {
        // In a sorted view the new row shows where the row it goes before is shown.
        m_pendingInsertAt = m_order.empty() ? row : (row < int(m_position.size()) ? m_position[size_t(row)] : m_rows);
        beginInsertRows({}, m_pendingInsertAt, m_pendingInsertAt);
    });
    connect(ds, &ClientDataSet::rowInserted, this, [this](int row) {
        ++m_rows;
        if (!m_order.empty()) {
            // Dataset rows from the insertion point on have moved down by one, so their numbers
            // are raised before the new row enters. With m_order {2,0,1} and an insert at row 1,
            // the announced view row is 2 and the order becomes {3,0,2}, then {3,0,1,2}.
            for (int &r : m_order)
                if (r >= row)
                    ++r;
            m_order.insert(m_order.begin() + m_pendingInsertAt, row);
            rebuildPositions();
        }
        m_pendingInsertAt = -1;
        endInsertRows();
    });
    connect(ds, &ClientDataSet::rowAboutToBeRemoved, this, [this](int row) {
        // Looked up now, while m_rows and both maps still include the row.
        const int at = viewRow(row);
        beginRemoveRows({}, at, at);
    });
    connect(ds, &ClientDataSet::rowRemoved, this, [this](int row) {
        --m_rows;
        if (!m_order.empty()) {
            // m_position still holds the old places here. Removing row 0 from {2,0,1} erases view
            // row 1, leaving {2,1}, and closing the gap in the numbers gives {1,0}.
            m_order.erase(m_order.begin() + m_position[size_t(row)]);
            for (int &r : m_order)
                if (r > row)
                    --r;
            rebuildPositions();
        }
        endRemoveRows();
    });
    connect(ds, &ClientDataSet::rowChanged, this, [this](int row) {
        const int at = viewRow(row);
        if (at >= 0 && !m_columns.empty())
            emit dataChanged(index(at, 0), index(at, int(m_columns.size()) - 1));
    });
    // When QObject emits destroyed, the ClientDataSet part is already gone, so the model is
    // emptied without reading anything from it.
    connect(ds, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_order.clear();
        m_position.clear();
        m_sortColumn = -1;
        m_rows = 0;
        m_columns.clear();
        endResetModel();
    });
}

// Without a name list the columns are the visible fields in dataset order. With one, the list's
// order holds and visibility is not consulted.
std::vector<int> DataSetTableModel::computeColumns() const
{
    std::vector<int> columns;
    if (!m_dataSet)
        return columns;
    if (m_fieldNames.isEmpty()) {
        for (int i = 0; i < m_dataSet->FieldCount(); ++i) {
            if (m_dataSet->FieldAt(i).Visible())
                columns.push_back(i);
        }
    } else {
        for (const QString &name : m_fieldNames) {
            if (const Field *f = m_dataSet->FindField(name))
                columns.push_back(f->Index());
        }
    }
    return columns;
}

// Inverts m_order, which must hold each row number from 0 to size - 1 once: {2,0,1} gives
// m_position {1,2,0}.
void DataSetTableModel::rebuildPositions()
{
    m_position.assign(m_order.size(), 0);
    for (size_t v = 0; v < m_order.size(); ++v)
        m_position[size_t(m_order[v])] = int(v);
}

int DataSetTableModel::dataSetRow(int viewRow) const
{
    if (viewRow < 0 || viewRow >= m_rows)
        return -1;
    return m_order.empty() ? viewRow : m_order[size_t(viewRow)];
}

int DataSetTableModel::viewRow(int dataSetRow) const
{
    if (dataSetRow < 0 || dataSetRow >= m_rows)
        return -1;
    return m_order.empty() ? dataSetRow : m_position[size_t(dataSetRow)];
}

void DataSetTableModel::sort(int column, Qt::SortOrder order)
{
    const int field = fieldIndex(column);
    // Between a dataset change and its report the two counts can differ, and a permutation of the
    // wrong length would break the row lookups. A column of -1 also ends here and leaves the
    // present order alone.
    if (!m_dataSet || field < 0 || m_rows != m_dataSet->RecordCount())
        return;
    // Persistent indexes (the selection, the current cell) follow their rows to the new places.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Dataset rows are the fixed reference between the old and new order, so they are noted before
    // m_order is replaced.
    std::vector<int> rowsBefore;
    rowsBefore.reserve(size_t(before.size()));
    for (const QModelIndex &i : before)
        rowsBefore.push_back(dataSetRow(i.row()));
    m_order = sortedRows(*m_dataSet, field, order);
    rebuildPositions();
    m_sortColumn = column;
    m_sortOrder = order;
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(viewRow(rowsBefore[size_t(i)]), before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void DataSetTableModel::clearSort()
{
    if (!sorted())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    // In dataset order a view row equals its dataset row, so that is the new place; it has to be
    // read before m_order is cleared.
    for (const QModelIndex &i : before)
        after.append(index(dataSetRow(i.row()), i.column()));
    m_order.clear();
    m_position.clear();
    m_sortColumn = -1;
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void DataSetTableModel::refreshColumns()
{
    // A full reset, since column numbers may now mean other fields, m_sortColumn included.
    beginResetModel();
    m_order.clear();
    m_position.clear();
    m_sortColumn = -1;
    m_columns = computeColumns();
    m_rows = m_dataSet ? m_dataSet->RecordCount() : 0;
    endResetModel();
}

int DataSetTableModel::fieldIndex(int column) const
{
    if (column < 0 || column >= int(m_columns.size()))
        return -1;
    return m_columns[size_t(column)];
}

int DataSetTableModel::columnOfField(const QString &fieldName) const
{
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (m_dataSet && m_dataSet->FieldAt(m_columns[c]).FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(c);
    }
    return -1;
}

int DataSetTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_rows;
}

int DataSetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_dataSet || index.row() >= m_rows)
        return {};
    const int field = fieldIndex(index.column());
    // m_columns may date from before a change of the fields, and FieldAt does no range check.
    if (field < 0 || field >= m_dataSet->FieldCount())
        return {};
    const Field &f = m_dataSet->FieldAt(field);
    const int row = m_order.empty() ? index.row() : m_order[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return f.DisplayTextOf(m_dataSet->ValueAt(row, field));
    case Qt::EditRole:
    case ValueRole: return m_dataSet->ValueAt(row, field);
    case Qt::TextAlignmentRole: return QVariant::fromValue(int(f.Alignment()));
    default: return {};
    }
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        const int field = fieldIndex(section);
        if (field < 0 || !m_dataSet || field >= m_dataSet->FieldCount())
            return {};
        const Field &f = m_dataSet->FieldAt(field);
        if (role == Qt::DisplayRole)
            return f.DisplayLabel();
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(int(f.Alignment()));
        return {};
    }
    // Vertical headers get Qt's default numbering, which counts view rows, not dataset rows.
    return QAbstractTableModel::headerData(section, orientation, role);
}
