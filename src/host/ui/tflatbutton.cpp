/*
 * Buttons built here stay out of the focus chain and push their enabled state one way to the
 * linked menu action: once in SetMenuItem, then on every enabled change.
 */
#include "host/ui/tflatbutton.h"

#include <QAction>
#include <QEvent>

TFlatButton::TFlatButton(QWidget *parent)
    : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(22, 22));
}

TFlatButton::TFlatButton(const QString &name, const QString &hint, const QIcon &icon, QWidget *parent)
    : TFlatButton(parent)
{
    setObjectName(name);
    setToolTip(hint);
    setText(hint);
    setIcon(icon);
}

void TFlatButton::SetMenuItem(QAction *item)
{
    m_menuItem = item;
    if (m_menuItem)
        m_menuItem->setEnabled(isEnabled());
}

void TFlatButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    // A QPointer, so it reads as null once the action is destroyed.
    if (event->type() == QEvent::EnabledChange && m_menuItem)
        m_menuItem->setEnabled(isEnabled());
}
