#pragma once

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

// The grid of a list dialog with a type-to-filter box: whole rows, one at a time, read-only,
// columns fitted to their contents, and its keys and the filter box's watched by keyWatcher
// (whose event filter calls forwardFilterListKeys).
inline void setUpFilterList(QTableView *view, QLineEdit *filter, QObject *keyWatcher)
{
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->resizeColumnsToContents();
    // A little air after the fitted columns, so a code title does not touch the next column.
    for (int c = 0; c + 1 < view->model()->columnCount(); ++c)
        view->setColumnWidth(c, view->columnWidth(c) + 12);
    view->installEventFilter(keyWatcher);
    filter->installEventFilter(keyWatcher);
}

// The keyboard of the list dialogs with a type-to-filter box: arrows and page keys typed in the
// filter box move the list, and printable keys typed in the list go on in the filter box.
// True when the key was handled.
inline bool forwardFilterListKeys(QObject *watched, QKeyEvent *key, QLineEdit *filter, QAbstractItemView *view)
{
    if (watched == filter) {
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            QCoreApplication::sendEvent(view, key);
            return true;
        default:
            return false;
        }
    }
    if (watched == view && !key->text().isEmpty() && key->text().at(0).isPrint()) {
        filter->setFocus();
        filter->insert(key->text());
        return true;
    }
    return false;
}
