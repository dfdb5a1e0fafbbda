/*
 * Shows dataset rows in a filtered table and returns the one chosen. Rows pass from the dataset
 * through RowsModel and a filter proxy to the view, so a view index is a proxy index and must be
 * mapped back before it names a dataset row. OK, a double click and Enter all end in choose(), the
 * one place that sets the result.
 */
#include "host/ui/lookupdialog.h"

#include "host/ui/filterkeys.h"

#include "host/data/clientdataset.h"
#include "host/ui/fieldtext.h"
#include "host/ui/rowsmodel.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

LookupDialog::LookupDialog(const QString &title, ClientDataSet &dataSet, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgPesquisa"));
    setWindowTitle(title);
    resize(560, 380);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("edtFiltro"));
    m_filter->setPlaceholderText(tr("Digite para filtrar"));
    m_filter->setClearButtonEnabled(true);
    auto *filterLabel = new QLabel(tr("&Filtrar:"), this);
    filterLabel->setBuddy(m_filter);

    m_model = new RowsModel(dataSet, VisibleFields(dataSet), this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    // Column -1 makes the proxy test all columns, so a row stays when any of them contains the
    // text.
    m_proxy->setFilterKeyColumn(-1);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);

    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("grdPesquisa"));
    m_view->setModel(m_proxy);
    setUpFilterList(m_view, m_filter, this);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(tr("Cancelar"), QDialogButtonBox::RejectRole);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(filterLabel);
    top->addWidget(m_filter, 1);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);
    layout->addWidget(buttons);

    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString &text) {
        // A fixed string is matched literally, so characters such as "*" or "." have no special
        // meaning.
        m_proxy->setFilterFixedString(text);
        // The filter may have hidden the selected row; selecting the first remaining one lets
        // Enter choose straight after typing.
        selectFirstVisible();
    });
    connect(m_view, &QTableView::doubleClicked, this, &LookupDialog::choose);
    connect(buttons, &QDialogButtonBox::accepted, this, &LookupDialog::choose);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Open on the dataset's current row when there is one.
    const int current = dataSet.RecNo();
    for (int r = 0; r < m_proxy->rowCount(); ++r)
        if (RowsModel::DataSetRow(m_proxy->index(r, 0)) == current) {
            m_view->selectRow(r);
            break;
        }
    // The current row was not found in the list, so the first one is selected; with no rows
    // nothing is.
    if (!m_view->currentIndex().isValid())
        selectFirstVisible();
    m_filter->setFocus();
}

void LookupDialog::selectFirstVisible()
{
    if (m_proxy->rowCount() > 0)
        m_view->selectRow(0);
}

void LookupDialog::choose()
{
    const QModelIndex index = m_view->currentIndex();
    // A current index can exist without its row being selected. Without a selected row the dialog
    // simply stays open, as when the filter matches nothing.
    if (!index.isValid() || !m_view->selectionModel()->isRowSelected(index.row(), {}))
        return;
    // Stored before accept() closes the dialog, so ChosenRow() is ready when exec returns.
    m_chosen = RowsModel::DataSetRow(m_proxy->mapToSource(index));
    accept();
}

bool LookupDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        choose();
        // Returning true stops the key here, so the default OK button does not act on it a second
        // time.
        return true;
    }
    if (forwardFilterListKeys(watched, key, m_filter, m_view))
        return true;
    return QDialog::eventFilter(watched, event);
}
