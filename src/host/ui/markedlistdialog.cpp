/*
 * Lets the person tick several dataset rows in a filtered table. The ticks live as check states on
 * the first-column items of the source model, while the proxy only hides and shows rows, so
 * filtering never loses a mark. Methods that act on what is seen go through the proxy and map back
 * to the source; MarkedRows() reads the source model directly. The dataset itself is not written
 * here: the caller takes the rows after the dialog is accepted.
 */
#include "host/ui/markedlistdialog.h"

#include "host/ui/filterkeys.h"

#include "host/data/clientdataset.h"
#include "host/ui/fieldtext.h"
#include "host/ui/rowsmodel.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

MarkedListDialog::MarkedListDialog(const QString &title, ClientDataSet &dataSet,
                                   const QList<int> &markedRows, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgMarcados"));
    setWindowTitle(title);
    resize(560, 420);

    m_model = new RowsModel(dataSet, VisibleFields(dataSet), this);
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStandardItem *item = m_model->item(r, 0);
        // A row without a first-column item gets no check box, and MarkedRows() will not report
        // it.
        if (!item)
            continue;
        item->setCheckable(true);
        // markedRows holds dataset row numbers, so the model row is translated with DataSetRow
        // before the comparison rather than using r.
        item->setCheckState(markedRows.contains(RowsModel::DataSetRow(item->index())) ? Qt::Checked
                                                                                      : Qt::Unchecked);
    }
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setFilterKeyColumn(-1);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("edtFiltro"));
    m_filter->setPlaceholderText(tr("Digite para filtrar"));
    m_filter->setClearButtonEnabled(true);
    auto *filterLabel = new QLabel(tr("&Filtrar:"), this);
    filterLabel->setBuddy(m_filter);

    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("grdMarcados"));
    m_view->setModel(m_proxy);
    setUpFilterList(m_view, m_filter, this);
    if (m_proxy->rowCount() > 0)
        m_view->selectRow(0);

    auto *markAll = new QPushButton(tr("&Marcar todos"), this);
    markAll->setObjectName(QStringLiteral("btnMarcarTodos"));
    auto *unmarkAll = new QPushButton(tr("&Desmarcar todos"), this);
    unmarkAll->setObjectName(QStringLiteral("btnDesmarcarTodos"));
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(tr("Cancelar"), QDialogButtonBox::RejectRole);

    auto *top = new QHBoxLayout;
    top->addWidget(filterLabel);
    top->addWidget(m_filter, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(markAll);
    bottom->addWidget(unmarkAll);
    bottom->addStretch(1);
    bottom->addWidget(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);
    layout->addLayout(bottom);

    // Typing changes only which rows are shown. The current row may vanish with the filter, which
    // is why toggle() accepts an invalid index.
    connect(m_filter, &QLineEdit::textChanged, m_proxy, &QSortFilterProxyModel::setFilterFixedString);
    connect(markAll, &QPushButton::clicked, this, [this] { SetAllVisible(true); });
    connect(unmarkAll, &QPushButton::clicked, this, [this] { SetAllVisible(false); });
    connect(m_view, &QTableView::doubleClicked, this, &MarkedListDialog::toggle);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_filter->setFocus();
}

// Walks every model row, including those the filter hides. With rows 2 and 5 ticked and only 5
// showing, the result is still 2, 5.
QList<int> MarkedListDialog::MarkedRows() const
{
    QList<int> rows;
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (QStandardItem *item = m_model->item(r, 0); item && item->checkState() == Qt::Checked)
            rows << RowsModel::DataSetRow(item->index());
    // The model's order need not be the dataset's, so the ascending order promised to callers is
    // made here.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Loops over the proxy, so hidden rows keep their state. If 3 of 10 rows show, marking all ticks
// those 3 and leaves the other 7 as they were.
void MarkedListDialog::SetAllVisible(bool marked)
{
    for (int r = 0; r < m_proxy->rowCount(); ++r) {
        const QModelIndex source = m_proxy->mapToSource(m_proxy->index(r, 0));
        if (QStandardItem *item = m_model->itemFromIndex(source))
            item->setCheckState(marked ? Qt::Checked : Qt::Unchecked);
    }
}

void MarkedListDialog::toggle(const QModelIndex &viewIndex)
{
    if (!viewIndex.isValid())
        return;
    // The click may be on any column, but the check box is in column 0, so the index moves there
    // first and is then mapped to the source model, whose items hold the state.
    const QModelIndex source = m_proxy->mapToSource(viewIndex.siblingAtColumn(0));
    if (QStandardItem *item = m_model->itemFromIndex(source))
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

bool MarkedListDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Space is also a character of the filter text. With the filter empty it toggles the row even
    // while the filter has the focus; after "ana" it is typed, so "ana maria" can be entered. With
    // the focus on the table it toggles in either case.
    if (key->key() == Qt::Key_Space && (watched == m_view || m_filter->text().isEmpty())) {
        toggle(m_view->currentIndex());
        // Consumed here, so the watched widget does not handle the same Space as well.
        return true;
    }
    if (forwardFilterListKeys(watched, key, m_filter, m_view))
        return true;
    return QDialog::eventFilter(watched, event);
}
