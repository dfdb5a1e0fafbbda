#pragma once

#include "host/hostexport.h"

#include <QCborArray>
#include <QLibrary>
#include <QString>

#include <map>
#include <memory>
#include <stdexcept>

// A module that cannot be found, loaded or entered. Portuguese text for the person.
class GESTAO_HOST_EXPORT EModuleError : public std::runtime_error
{
public:
    explicit EModuleError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// The registry of loaded modules: exactly one QLibrary per module file for the life of the
// process (two QLibrary objects on one file miscount references and unload it under the other).
// A module "X" is the file "X.so" in the modules folder: the one set here, else the environment
// variable GESTAO_MODULES_DIR, else "<program folder>/../lib/gestao/modules".
class GESTAO_HOST_EXPORT ModuleLoader
{
public:
    static ModuleLoader &instance();

    QString modulesDir() const;
    void setModulesDir(const QString &dir); // empty: back to the environment/default
    QString modulePath(const QString &module) const;

    // Loads the module on first use. EModuleError when the name is not a plain module name,
    // the file is missing or cannot be loaded.
    QLibrary &load(const QString &module);
    bool isLoaded(const QString &module) const;
    // An exported symbol of the module (loading it first). EModuleError when absent.
    QFunctionPointer resolve(const QString &module, const char *symbol);
    // Unloads one module / every module (at shutdown); nothing of theirs may be in use.
    void unload(const QString &module);
    void unloadAll();

private:
    ModuleLoader() = default;
    std::map<QString, std::unique_ptr<QLibrary>> m_libraries;
    QString m_dir;
};

// The entry every module opened by LoadBPL exports. It receives the caller's array and returns
// when the module's work is done; exceptions it raises reach LoadBPL's caller.
using ExecuteBPLFn = void (*)(const QCborArray *params);
inline constexpr const char *kExecuteBPLEntry = "ExecuteBPL";

// Loads the module and calls its ExecuteBPL with the parameters; returns when it returns.
GESTAO_HOST_EXPORT void LoadBPL(const QString &moduleName, const QCborArray &params);
