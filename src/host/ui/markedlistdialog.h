#pragma once

#include "host/hostexport.h"

#include <QDialog>
#include <QList>

class ClientDataSet;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;
class RowsModel;

// The marked list: one check box per row, "Marcar todos" / "Desmarcar todos" (the rows the
// filter shows), Space toggles the current row, Enter confirms, Esc cancels.
class GESTAO_HOST_EXPORT MarkedListDialog : public QDialog
{
    Q_OBJECT

public:
    MarkedListDialog(const QString &title, ClientDataSet &dataSet, const QList<int> &markedRows,
                     QWidget *parent = nullptr);

    QList<int> MarkedRows() const; // dataset rows, ascending
    void SetAllVisible(bool marked);
    QTableView *View() const { return m_view; }
    QLineEdit *FilterEdit() const { return m_filter; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void toggle(const QModelIndex &viewIndex);

    QLineEdit *m_filter = nullptr;
    QTableView *m_view = nullptr;
    RowsModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
};
