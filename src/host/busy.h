#pragma once

#include "host/hostexport.h"

class QWidget;

// Busy indication over the main window around long server calls. Starts and stops nest; a stop
// without a matching start (the save path stops once more on leaving) does nothing. Only the
// outermost pair reaches the UI services. The kind selects the animation; there is one.
GESTAO_HOST_EXPORT void ActiveShowAvi(QWidget *mainForm, int kind = 1);
GESTAO_HOST_EXPORT void DeactiveShowAvi();
GESTAO_HOST_EXPORT int ShowAviDepth();

// Starts the indication for a scope and stops it on leaving, also by an exception. stop() ends
// it earlier, where a message or window must not come under a running animation; leaving the
// scope then stops nothing more.
class GESTAO_HOST_EXPORT ShowAviScope
{
public:
    explicit ShowAviScope(QWidget *mainForm, int kind = 1);
    ~ShowAviScope();
    ShowAviScope(const ShowAviScope &) = delete;
    ShowAviScope &operator=(const ShowAviScope &) = delete;

    void stop();

private:
    bool m_running = true;
};
