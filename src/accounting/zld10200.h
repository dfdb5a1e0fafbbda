#pragma once

#include <QtGlobal>

class QCborArray;

// The accounting module, opened by the host's LoadBPL with the accounting parameter array:
// company, accounting entry number, and the packets of accounting lines, apportionment and
// errors. Shows the window "Contabilização" and returns when it is closed.
extern "C" Q_DECL_EXPORT void ExecuteBPL(const QCborArray *params);
