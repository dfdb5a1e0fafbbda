#include "host/data/datasettablemodel.h"

#include "host/data/clientdataset.h"

DataSetTableModel::DataSetTableModel(ClientDataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    attach();
}

DataSetTableModel::DataSetTableModel(ClientDataSet *dataSet, const QStringList &fieldNames, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet), m_fieldNames(fieldNames)
{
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
        m_rows = m_dataSet->RecordCount();
        m_columns = computeColumns();
        endResetModel();
    });
    connect(ds, &ClientDataSet::rowAboutToBeInserted, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(ds, &ClientDataSet::rowInserted, this, [this](int) {
        ++m_rows;
        endInsertRows();
    });
    connect(ds, &ClientDataSet::rowAboutToBeRemoved, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(ds, &ClientDataSet::rowRemoved, this, [this](int) {
        --m_rows;
        endRemoveRows();
    });
    connect(ds, &ClientDataSet::rowChanged, this, [this](int row) {
        if (row >= 0 && row < m_rows && !m_columns.empty())
            emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    });
    connect(ds, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_rows = 0;
        m_columns.clear();
        endResetModel();
    });
}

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

void DataSetTableModel::refreshColumns()
{
    beginResetModel();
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
    if (field < 0 || field >= m_dataSet->FieldCount())
        return {};
    const Field &f = m_dataSet->FieldAt(field);
    switch (role) {
    case Qt::DisplayRole: return f.DisplayTextOf(m_dataSet->ValueAt(index.row(), field));
    case Qt::EditRole:
    case ValueRole: return m_dataSet->ValueAt(index.row(), field);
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
    return QAbstractTableModel::headerData(section, orientation, role);
}
