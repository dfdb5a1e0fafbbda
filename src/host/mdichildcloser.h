#pragma once

#include <QObject>
#include <QPointer>

class QMdiSubWindow;

// QMdiSubWindow closes its widget when it is closed, but not the other way round: a screen that
// closes itself (its close button) would leave an empty frame behind. This watcher removes the
// sub-window once the screen has accepted its close.
class MdiChildCloser : public QObject
{
    Q_OBJECT

public:
    MdiChildCloser(QWidget *form, QMdiSubWindow *subWindow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dropSubWindowIfFormClosed();

    QPointer<QWidget> m_form;
    QPointer<QMdiSubWindow> m_subWindow;
};
