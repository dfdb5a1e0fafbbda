#pragma once

#include "host/hostexport.h"
#include "host/ui/uiservices.h"

#include <QString>

#include <functional>

class QWidget;

// Runs long work on a thread of its own behind a modal progress dialog ("dlgProgresso": what is
// done of the total, and Cancelar), so the window keeps painting, with the busy cursor; work
// done within a moment shows no dialog. Cancel asks the work to stop
// (WorkProgress::cancelled) and the dialog stays until it has. The work must not touch widgets.
// Exceptions of the work are thrown again here. Returns false when the person cancelled.
// What the work reports is shown as "<what> <done> de <total>".
GESTAO_HOST_EXPORT bool runWithProgressDialog(QWidget *parent, const QString &title,
                                              const std::function<void(WorkProgress &)> &work,
                                              const QString &what = QStringLiteral("Página"));
