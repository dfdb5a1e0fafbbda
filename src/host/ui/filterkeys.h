#pragma once

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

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
