#pragma once

#include "host/hostexport.h"
#include "host/data/datasource.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTableView>

class DataSetTableModel;

// Read-only grid of a data source's dataset: whole-row selection that stays visible, the
// selected row is the dataset's current row (both ways), titles from the fields' labels unless
// a column title is given. Reads the dataset in place, so it stays instant on 100,000 rows.
class GESTAO_HOST_EXPORT TDBGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    void SetDataSource(DataSource *source);
    DataSource *GetDataSource() const { return m_source; }
    // The fields shown, in order (empty: the visible fields).
    void SetColumns(const QStringList &fieldNames);
    QStringList Columns() const { return m_columns; }
    void SetColumnTitle(const QString &fieldName, const QString &title);
    void SetColumnTitleAlignment(const QString &fieldName, Qt::Alignment alignment);
    DataSetTableModel *Model() const;

private:
    class GridModel;
    void rebuild();
    void syncFromDataSet();
    void onCurrentRowChanged(const QModelIndex &current);
    void applyColumnWidths();

    QPointer<DataSource> m_source;
    QStringList m_columns;
    QHash<QString, QString> m_titles;
    QHash<QString, Qt::Alignment> m_titleAlignments;
    GridModel *m_model = nullptr; // owned; never outlives the grid
    bool m_syncing = false;
    QMetaObject::Connection m_dataConnection;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_setConnection;
};
