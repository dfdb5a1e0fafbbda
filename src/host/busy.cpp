/*
 * Counts nested starts and stops of the busy indication in one shared depth, so that inner pairs
 * leave a running animation alone.
 */
#include "host/busy.h"

#include "host/ui/uiservices.h"

namespace {
int g_depth = 0;
}

void ActiveShowAvi(QWidget *mainForm, int kind)
{
    Q_UNUSED(kind);
    if (g_depth++ == 0 && UiServices::installed())
        UiServices::instance().busyStart(mainForm);
}

void DeactiveShowAvi()
{
    if (g_depth == 0)
        return;
    if (--g_depth == 0 && UiServices::installed())
        UiServices::instance().busyStop();
}

int ShowAviDepth()
{
    return g_depth;
}

ShowAviScope::ShowAviScope(QWidget *mainForm, int kind)
{
    ActiveShowAvi(mainForm, kind);
}

ShowAviScope::~ShowAviScope()
{
    stop();
}

void ShowAviScope::stop()
{
    if (!m_running)
        return;
    // Cleared first, so that the destructor after an early stop() does not take a level from an
    // outer scope.
    m_running = false;
    DeactiveShowAvi();
}
