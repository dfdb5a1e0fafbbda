/*
 * Shows a dataset as a table and keeps the view's current row and the dataset's RecNo in step.
 * rebuild makes a new GridModel whenever the source, its dataset or the column list changes, and
 * wires its signals. From then on syncFromDataSet carries the dataset's row to the view and
 * onCurrentRowChanged carries the person's move to the dataset; m_syncing stops either from
 * setting off the other. Sorting lives in the model, so view rows and dataset rows differ and must
 * be converted with viewRow and dataSetRow.
 */
#include "host/ui/tdbgrid.h"

#include "host/data/clientdataset.h"
#include "host/data/datasettablemodel.h"
#include "host/data/datasource.h"
#include "host/export/celltext.h"
#include "host/export/datasetsheet.h"
#include "host/guard.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>

#include <algorithm>

#include <utility>

// Adds the grid's own column titles and alignments to the dataset model. It reads them from the
// grid on each request, so a change needs only a signal and no copy, but the grid must outlive the
// model.
class TDBGrid::GridModel : public DataSetTableModel
{
public:
    GridModel(ClientDataSet *dataSet, const QStringList &columns, const TDBGrid *grid)
        : DataSetTableModel(dataSet, columns, nullptr)
        , m_grid(grid)
    {
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && dataSet()) {
            const int field = fieldIndex(section);
            if (field >= 0) {
                // Upper case matches the keys that SetColumnTitle and SetColumnTitleAlignment
                // insert, so field names compare without regard to case.
                const QString name = dataSet()->FieldAt(field).FieldName().toUpper();
                if (role == Qt::DisplayRole && m_grid->m_titles.contains(name))
                    return m_grid->m_titles.value(name);
                if (role == Qt::TextAlignmentRole && m_grid->m_titleAlignments.contains(name))
                    return QVariant::fromValue(int(m_grid->m_titleAlignments.value(name)));
            }
        }
        return DataSetTableModel::headerData(section, orientation, role);
    }

    void titlesChanged()
    {
        // With no columns the last section would be -1, an invalid range to announce.
        if (columnCount() > 0)
            emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    }

private:
    const TDBGrid *m_grid;
};

TDBGrid::TDBGrid(QWidget *parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setAlternatingRowColors(true);
    setWordWrap(false);
    verticalHeader()->hide();
    // Fixed row heights: the view never measures rows, whatever their number.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDBGrid::onHeaderClicked);
    m_copyAction = new QAction(tr("&Copiar"), this);
    m_copyAction->setObjectName(QStringLiteral("actCopiar"));
    m_copyAction->setShortcut(QKeySequence::Copy);
    // The shortcut works only while the grid itself has the focus, so Ctrl+C in a neighbouring
    // edit box still copies that box's text.
    m_copyAction->setShortcutContext(Qt::WidgetShortcut);
    connect(m_copyAction, &QAction::triggered, this, [this] { RunGuarded([this] { CopySelection(); }); });
    addAction(m_copyAction);
    // The selected row stays visible when the grid does not have the focus.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
}

TDBGrid::~TDBGrid()
{
    // Qt tears the grid down in steps after this body: until the last one, the model's and the
    // data source's connections to this grid would still be live, and a dataset reloaded or
    // destroyed meanwhile (an exit handler running as the focus leaves the grid) would call
    // into a grid whose own members are gone. Cut them now, and take the model along: left
    // behind, it would stay connected to the dataset with a dangling grid pointer.
    disconnect(m_dataConnection);
    disconnect(m_stateConnection);
    disconnect(m_setConnection);
    if (m_model) {
        m_model->disconnect(this);
        // Fetched before setModel, which puts another selection model in place and does not delete
        // this one.
        QItemSelectionModel *selection = selectionModel();
        if (selection)
            selection->disconnect(this);
        setModel(nullptr);
        delete selection;
        delete std::exchange(m_model, nullptr);
    }
}

DataSetTableModel *TDBGrid::Model() const
{
    return m_model;
}

void TDBGrid::SetDataSource(DataSource *source)
{
    // On the first call the handles are empty and disconnecting them does nothing; later it keeps
    // the former source from driving this grid.
    disconnect(m_dataConnection);
    disconnect(m_stateConnection);
    disconnect(m_setConnection);
    m_source = source;
    if (source) {
        m_dataConnection = connect(source, &DataSource::dataChange, this, [this](Field *field) {
            // A change that names a field concerns one value; only a change without a field can
            // mean another row, so only that one realigns the view.
            if (!field)
                syncFromDataSet();
        });
        m_stateConnection = connect(source, &DataSource::stateChange, this, &TDBGrid::syncFromDataSet);
        // A different dataset needs a new model, since the model is bound to its dataset when
        // constructed.
        m_setConnection = connect(source, &DataSource::dataSetChanged, this, &TDBGrid::rebuild);
    }
    rebuild();
}

void TDBGrid::SetColumns(const QStringList &fieldNames)
{
    m_columns = fieldNames;
    rebuild();
}

void TDBGrid::SetColumnTitle(const QString &fieldName, const QString &title)
{
    m_titles.insert(fieldName.toUpper(), title);
    if (m_model)
        m_model->titlesChanged();
}

void TDBGrid::SetColumnTitleAlignment(const QString &fieldName, Qt::Alignment alignment)
{
    // Vertical centring is added here because the stored value replaces the base model's alignment
    // completely.
    m_titleAlignments.insert(fieldName.toUpper(), alignment | Qt::AlignVCenter);
    if (m_model)
        m_model->titlesChanged();
}

// Replaces the model and everything hanging from it. Titles and alignments survive because they
// are kept in the grid, while a sort held by the old model goes with it. A source destroyed in the
// meantime reads as null through the QPointer, and the new model then has no dataset.
void TDBGrid::rebuild()
{
    GridModel *old = m_model;
    ClientDataSet *ds = m_source ? m_source->DataSet() : nullptr;
    m_model = new GridModel(ds, m_columns, this);
    // The order matters: the view must be moved to the new model before the old one is deleted,
    // and the old selection model has to be deleted by hand because setModel leaves it alive.
    QItemSelectionModel *oldSelection = selectionModel();
    setModel(m_model);
    delete oldSelection;
    delete old;
    // Each setModel call brings a new selection model, so this connection has to be made again
    // every time.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { onCurrentRowChanged(current); });
    // A reset can change the columns and drops the view's selection, so widths, sort mark and
    // current row are all set again.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnWidths();
        showSortIndicator();
        syncFromDataSet();
    });
    // A sort moves rows without changing the dataset's position; syncing finds the current row at
    // its new place in the view.
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] {
        showSortIndicator();
        syncFromDataSet();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TDBGrid::syncFromDataSet);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TDBGrid::syncFromDataSet);
    applyColumnWidths();
    showSortIndicator();
    syncFromDataSet();
}

void TDBGrid::SetSortable(bool sortable)
{
    m_sortable = sortable;
    // Switching sorting off also undoes a sort already applied, so the rows return to the
    // dataset's order.
    if (!sortable && m_model)
        m_model->clearSort();
    showSortIndicator();
}

void TDBGrid::onHeaderClicked(int section)
{
    if (!m_sortable || !m_model)
        return;
    ClientDataSet *ds = m_model->dataSet();
    // While a row is being edited the view stays as it is: the edited row must not jump away.
    if (!ds || !ds->Active() || ds->GetState() != ClientDataSet::State::Browse)
        return;
    // The first click on a column sorts ascending, the second descending, the third ascending
    // again; a click on another column starts at ascending.
    const Qt::SortOrder order = m_model->sortColumn() == section && m_model->sortOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    m_model->sort(section, order);
}

void TDBGrid::showSortIndicator()
{
    QHeaderView *header = horizontalHeader();
    if (m_model && m_model->sorted()) {
        header->setSortIndicator(m_model->sortColumn(), m_model->sortOrder());
        header->setSortIndicatorShown(true);
    } else {
        header->setSortIndicatorShown(false);
    }
}

// Converts the view's selection to dataset rows. With view rows 4 and 1 selected, showing dataset
// rows 0 and 7, the result is 7, 0: the order on screen, not the dataset's order.
std::vector<int> TDBGrid::SelectedDataSetRows() const
{
    std::vector<int> rows;
    if (!m_model || !selectionModel())
        return rows;
    std::vector<int> view;
    for (const QModelIndex &i : selectionModel()->selectedRows())
        view.push_back(i.row());
    if (view.empty() && currentIndex().isValid())
        view.push_back(currentIndex().row());
    // selectedRows follows the order in which the ranges were selected, not their position.
    std::sort(view.begin(), view.end());
    for (const int v : view)
        if (const int r = m_model->dataSetRow(v); r >= 0)
            rows.push_back(r);
    return rows;
}

// Builds the copied text from the dataset through DataSetSheetRows and cellText, not from what the
// cells display. Two rows of two fields give "a tab b newline c tab d newline", so the last line
// also ends with a line break. A closed dataset gives an empty text.
QString TDBGrid::SelectionText() const
{
    ClientDataSet *ds = m_model ? m_model->dataSet() : nullptr;
    if (!ds || !ds->Active())
        return {};
    QList<spreadsheet::DataSetSheetRows::FieldColumn> columns;
    for (int c = 0; c < m_model->columnCount(); ++c)
        columns.append({ds->FieldAt(m_model->fieldIndex(c)).FieldName(), {}});
    const spreadsheet::DataSetSheetRows rows(*ds, columns, SelectedDataSetRows());
    QString text;
    std::vector<spreadsheet::Cell> cells;
    for (int r = 0; r < rows.rowCount(); ++r) {
        cells.clear();
        rows.row(r, cells);
        QStringList fields;
        for (const spreadsheet::Cell &cell : cells) {
            QString field = spreadsheet::cellText(cell);
            // A tab or a line break inside a text would start a new cell or row.
            field.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
            fields << field;
        }
        text += fields.join(u'\t') + u'\n';
    }
    return text;
}

void TDBGrid::CopySelection() const
{
    const QString text = SelectionText();
    // With nothing to copy, the clipboard keeps its former content.
    if (text.isEmpty())
        return;
    QApplication::clipboard()->setText(text);
}

// Gives each column the larger of its title's width and an estimate from the field, without
// reading any rows. This runs after every model reset, so widths dragged by the person last only
// until then.
void TDBGrid::applyColumnWidths()
{
    ClientDataSet *ds = m_model ? m_model->dataSet() : nullptr;
    if (!ds)
        return;
    const int charWidth = fontMetrics().averageCharWidth();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int field = m_model->fieldIndex(c);
        if (field < 0 || field >= ds->FieldCount())
            continue;
        const Field &f = ds->FieldAt(field);
        const int title = fontMetrics().horizontalAdvance(m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) + 24;
        // Text widths are capped at 40 characters: a field of display width 100, at 7 pixels a
        // character, gets 40 * 7 + 12 = 292 pixels unless its title is wider.
        const int content = f.DataType() == core::FieldType::DateTime
                                ? fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12
                                : qMin(f.DisplayWidth(), 40) * charWidth + 12;
        setColumnWidth(c, qMax(title, content));
    }
}

// Makes the dataset's current row the view's current row and scrolls to it. It does nothing while
// the dataset has its controls disabled, so a loop over many rows does not drag the view along.
void TDBGrid::syncFromDataSet()
{
    if (!m_model || m_syncing)
        return;
    ClientDataSet *ds = m_model->dataSet();
    if (!ds || ds->ControlsDisabled())
        return;
    m_syncing = true;
    // A closed dataset, or a record the view does not show, ends in the branch that clears the
    // selection.
    const int row = ds->Active() ? m_model->viewRow(ds->RecNo()) : -1;
    if (row >= 0 && row < m_model->rowCount()) {
        // Keeps the cursor in its column; without a current index column() is -1 and the first
        // column is used.
        const int column = qMax(0, currentIndex().column());
        const QModelIndex index = m_model->index(row, column);
        if (currentIndex() != index)
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        else if (!selectionModel()->isRowSelected(row, {}))
            selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    } else {
        selectionModel()->clearSelection();
    }
    m_syncing = false;
}

void TDBGrid::onCurrentRowChanged(const QModelIndex &current)
{
    if (m_syncing || !current.isValid() || !m_model)
        return;
    ClientDataSet *ds = m_model->dataSet();
    const int wanted = m_model->dataSetRow(current.row());
    // Moving sideways or landing on the row the dataset is already at needs no SetRecNo.
    if (!ds || !ds->Active() || wanted < 0 || ds->RecNo() == wanted)
        return;
    // The person moved here: the selection the view made (a range, Ctrl toggles) stays as made.
    m_syncing = true;
    RunGuarded([&] { ds->SetRecNo(wanted); });
    m_syncing = false;
    // The row may not have moved (an edit that could not be posted): show where it is.
    if (ds->RecNo() != wanted)
        QMetaObject::invokeMethod(this, &TDBGrid::syncFromDataSet, Qt::QueuedConnection);
}
