#pragma once

#include <QString>

// Loads a module by name through the host's loader and calls its entry "IniProc". A missing
// module file or entry, and anything the entry throws, is shown to the person in Portuguese;
// the result says whether the entry ran to its end.
bool OpenModuleByName(const QString &name);

// The texts shown for the two ways a module cannot be opened.
QString missingModuleText(const QString &name, const QString &path);
QString missingEntryText(const QString &name, const QString &entry);
