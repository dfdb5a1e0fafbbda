#pragma once

#include "host/hostexport.h"
#include "host/data/datasource.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTableView>

#include <vector>

class DataSetTableModel;
class QAction;

// Read-only grid of a data source's dataset: whole-row selection that stays visible, the
// selected row is the dataset's current row (both ways), titles from the fields' labels unless
// a column title is given. Reads the dataset in place, so it stays instant on 100,000 rows.
//
// Several rows can be selected (Shift, Ctrl); the current row is the one the cursor is on.
// Copy (Ctrl+C, CopyAction in a context menu) puts the selected rows on the clipboard as
// tab-separated text that spreadsheets read as numbers and dates. A click on a column title
// sorts the view by that column, a second click reverses it; the dataset is not reordered, and
// its current row stays the row shown selected. A reload shows the dataset's order again.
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

    void SetSortable(bool sortable);
    bool Sortable() const { return m_sortable; }
    // The dataset rows selected, in the order shown (the current row when none is selected).
    std::vector<int> SelectedDataSetRows() const;
    // The selected rows as tab-separated lines, one per row, in the order shown.
    QString SelectionText() const;
    void CopySelection() const;
    QAction *CopyAction() const { return m_copyAction; }

private:
    class GridModel;
    void rebuild();
    void syncFromDataSet();
    void onCurrentRowChanged(const QModelIndex &current);
    void applyColumnWidths();
    void onHeaderClicked(int section);
    void showSortIndicator();

    QPointer<DataSource> m_source;
    QStringList m_columns;
    QHash<QString, QString> m_titles;
    QHash<QString, Qt::Alignment> m_titleAlignments;
    GridModel *m_model = nullptr; // owned; never outlives the grid
    bool m_syncing = false;
    bool m_sortable = true;
    QAction *m_copyAction = nullptr;
    QMetaObject::Connection m_dataConnection;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_setConnection;
};
