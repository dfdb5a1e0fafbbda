#pragma once

#include "host/hostexport.h"

class QMdiArea;
class QMdiSubWindow;
class QWidget;

// The host application's main window as modules see it. The shell registers its window at start;
// modules place their screens in its MDI area. Nothing is registered in a process without a shell
// (tests, tools): then screens are shown as windows of their own.
GESTAO_HOST_EXPORT void SetHostShell(QWidget *mainForm, QMdiArea *mdiArea);
GESTAO_HOST_EXPORT QWidget *HostMainForm();
GESTAO_HOST_EXPORT QMdiArea *HostMdiArea();

// Shows a module screen as a child window of the MDI area: added on the first call, shown in
// normal window state (neither minimised nor maximised) and made the active child. A screen that
// closes itself takes its sub-window with it. Returns the sub-window (nullptr without MDI area).
GESTAO_HOST_EXPORT QMdiSubWindow *ShowMdiChild(QWidget *form);
