/*
 * Open scopes form a stack linked through m_outer, so they must be destroyed in reverse order of
 * creation; only the innermost decides.
 */
#include "host/ui/modalscope.h"

namespace {
ModalScope *g_innermost = nullptr;
}

ModalScope::ModalScope(QWidget *dialog)
    : m_dialog(dialog)
    , m_outer(g_innermost)
{
    g_innermost = this;
}

ModalScope::~ModalScope()
{
    g_innermost = m_outer;
}

bool ModalScope::Active()
{
    return g_innermost != nullptr;
}

bool ModalScope::Suppresses(const QWidget *box)
{
    if (!g_innermost)
        return false;
    const QWidget *dialog = g_innermost->m_dialog.data();
    // With no live dialog to compare against, every box is suppressed.
    if (!dialog || !box)
        return true;
    return box->window() != dialog;
}
