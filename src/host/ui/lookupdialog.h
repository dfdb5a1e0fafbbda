#pragma once

#include "host/hostexport.h"

#include <QDialog>

#include <optional>

class ClientDataSet;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;
class RowsModel;

// The lookup list of a lookup button: the visible fields of the rows under the button's title.
// Typing filters the rows (any column, case-insensitive); Up/Down move; Enter or a double click
// chooses; Esc cancels.
class GESTAO_HOST_EXPORT LookupDialog : public QDialog
{
    Q_OBJECT

public:
    LookupDialog(const QString &title, ClientDataSet &dataSet, QWidget *parent = nullptr);

    // The dataset row chosen (after exec returned Accepted).
    std::optional<int> ChosenRow() const { return m_chosen; }
    QLineEdit *FilterEdit() const { return m_filter; }
    QTableView *View() const { return m_view; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose();
    void selectFirstVisible();

    QLineEdit *m_filter = nullptr;
    QTableView *m_view = nullptr;
    RowsModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    std::optional<int> m_chosen;
};
