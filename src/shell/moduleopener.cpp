#include "shell/moduleopener.h"

#include "host/guard.h"
#include "host/loader.h"

#include <QStringList>

namespace {

// Packages whose unit initialisations ran, in the order they ran.
QStringList g_initialized;

using Routine = void (*)();

Routine optionalEntry(const QString &module, const char *name)
{
    QLibrary &library = ModuleLoader::instance().load(module);
    return reinterpret_cast<Routine>(library.resolve(name));
}

} // namespace

bool OpenModuleByName(const QString &name)
{
    bool ran = false;
    RunGuarded([&] {
        ModuleLoader &loader = ModuleLoader::instance();
        // A package runs its unit initialisations before its first entry. They run once per
        // load, so asking again is harmless.
        if (const Routine initialize = optionalEntry(name, "Initialize")) {
            initialize();
            if (!g_initialized.contains(name))
                g_initialized.append(name);
        }
        const auto entry = reinterpret_cast<Routine>(loader.resolve(name, "IniProc"));
        entry();
        ran = true;
    });
    return ran;
}

void FinalizeOpenedModules()
{
    while (!g_initialized.isEmpty()) {
        const QString module = g_initialized.takeLast();
        RunGuarded([&] {
            if (const Routine finalize = optionalEntry(module, "Finalize"))
                finalize();
        });
    }
}
