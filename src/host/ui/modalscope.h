#pragma once

#include "host/hostexport.h"

#include <QPointer>
#include <QWidget>

// Marks the time a dialog of the UI services is up. While one is, a box of the window underneath
// that loses the focus has not been left by the person: its exit handler must not run. Boxes
// inside the dialog itself (a modal form) keep their exits.
class GESTAO_HOST_EXPORT ModalScope
{
public:
    explicit ModalScope(QWidget *dialog = nullptr);
    ~ModalScope();
    ModalScope(const ModalScope &) = delete;
    ModalScope &operator=(const ModalScope &) = delete;

    // True when a scope is open and the box does not belong to the innermost scope's dialog.
    static bool Suppresses(const QWidget *box);
    static bool Active();

private:
    QPointer<QWidget> m_dialog;
    ModalScope *m_outer = nullptr;
};
