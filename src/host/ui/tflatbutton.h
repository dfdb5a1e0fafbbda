#pragma once

#include "host/hostexport.h"

#include <QPointer>
#include <QToolButton>

class QAction;

// Toolbar button (sbt…, btf…) that never takes the focus: clicking it leaves the focused box
// where it is, so that box has not been left and its exit handler does not run. The menu item
// of a command follows the button's enabled state.
//
// Inside a QMdiSubWindow the sub-window itself must not take the click focus either (Qt hands
// it the focus otherwise); the base forms set that up.
class GESTAO_HOST_EXPORT TFlatButton : public QToolButton
{
    Q_OBJECT

public:
    explicit TFlatButton(QWidget *parent = nullptr);
    TFlatButton(const QString &name, const QString &hint, const QIcon &icon, QWidget *parent);

    // The item copies the button's enabled state from now on.
    void SetMenuItem(QAction *item);
    QAction *MenuItem() const { return m_menuItem; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QPointer<QAction> m_menuItem;
};
