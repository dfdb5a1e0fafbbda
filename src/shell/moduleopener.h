#pragma once

#include <QString>

// Loads a module by name through the host's loader, runs its unit initialisations when it has
// any, and calls its entry "IniProc". A missing module file or entry, and anything the entry
// throws, is shown to the person in Portuguese; the result says whether the entry ran to its end.
bool OpenModuleByName(const QString &name);

// Runs the unit finalisations of the modules opened here (at the end of the session).
void FinalizeOpenedModules();
