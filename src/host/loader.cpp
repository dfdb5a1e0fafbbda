/*
 * Loads module libraries by name, looks up their exported symbols and calls their entry function.
 * LoadBPL goes through resolve(), which goes through load(), so a module is loaded on demand at
 * its first use. The libraries are kept in one map owned by the single ModuleLoader, and failures
 * along the way surface as EModuleError.
 */
#include "host/loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#ifndef GESTAO_MODULES_SUBDIR
#define GESTAO_MODULES_SUBDIR "lib/gestao/modules"
#endif

EModuleError::EModuleError(const QString &message) : std::runtime_error(message.toStdString()) {}

namespace {

// A module name never steers the path: no folders, no "..", no hidden files.
void requirePlainName(const QString &module)
{
    // The first character may not be a dot or hyphen, and slashes match nowhere. "a..b" passes the
    // pattern, hence the separate test for "..".
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]*$"));
    if (!plain.match(module).hasMatch() || module.contains(QLatin1String("..")))
        throw EModuleError(QStringLiteral("Nome de módulo inválido: '%1'.").arg(module));
}

} // namespace

ModuleLoader &ModuleLoader::instance()
{
    static ModuleLoader loader;
    return loader;
}

QString ModuleLoader::modulesDir() const
{
    if (!m_dir.isEmpty())
        return m_dir;
    const QString env = qEnvironmentVariable("GESTAO_MODULES_DIR");
    if (!env.isEmpty())
        return env;
    // applicationDirPath() needs an application object; without one the current folder is the
    // base. From /opt/app/bin the default subfolder gives /opt/app/lib/gestao/modules.
    const QString base = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir::cleanPath(base + QStringLiteral("/../") + QStringLiteral(GESTAO_MODULES_SUBDIR));
}

void ModuleLoader::setModulesDir(const QString &dir)
{
    // Modules already loaded stay as they are; the new folder counts from the next actual load.
    m_dir = dir;
}

QString ModuleLoader::modulePath(const QString &module) const
{
    return QDir(modulesDir()).filePath(module + QStringLiteral(".so"));
}

QLibrary &ModuleLoader::load(const QString &module)
{
    requirePlainName(module);
    auto it = m_libraries.find(module);
    // A loaded module is returned before the path is looked at, so its file is not searched for
    // again.
    if (it != m_libraries.end() && it->second->isLoaded())
        return *it->second;
    const QString path = modulePath(module);
    if (!QFileInfo(path).isFile())
        throw EModuleError(QStringLiteral("Módulo '%1' não encontrado em '%2'.").arg(module, modulesDir()));
    // The entry goes in before loading and remains if loading fails, so a later attempt reuses the
    // same QLibrary.
    if (it == m_libraries.end())
        it = m_libraries.emplace(module, std::make_unique<QLibrary>(path)).first;
    QLibrary &library = *it->second;
    if (library.fileName() != path)
        library.setFileName(path); // the folder was changed while it was unloaded
    if (!library.load())
        throw EModuleError(
            QStringLiteral("Não foi possível carregar o módulo '%1': o arquivo do módulo não é desta versão do "
                           "programa ou falta uma biblioteca de que ele precisa. Reinstale o programa ou confira "
                           "a pasta dos módulos (GESTAO_MODULES_DIR). (%2)")
                .arg(module, library.errorString()));
    return library;
}

bool ModuleLoader::isLoaded(const QString &module) const
{
    const auto it = m_libraries.find(module);
    return it != m_libraries.end() && it->second->isLoaded();
}

QFunctionPointer ModuleLoader::resolve(const QString &module, const char *symbol)
{
    QLibrary &library = load(module);
    const QFunctionPointer fn = library.resolve(symbol);
    if (!fn)
        throw EModuleError(QStringLiteral("Módulo '%1' não exporta a entrada '%2'.")
                               .arg(module, QString::fromLatin1(symbol)));
    return fn;
}

void ModuleLoader::unload(const QString &module)
{
    const auto it = m_libraries.find(module);
    if (it == m_libraries.end())
        return;
    // Only the code is unloaded. The QLibrary stays in the map, so references returned by load()
    // remain valid, but function pointers from resolve() do not.
    if (it->second->isLoaded())
        it->second->unload();
}

void ModuleLoader::unloadAll()
{
    for (auto &[name, library] : m_libraries) {
        if (library->isLoaded())
            library->unload();
    }
}

void LoadBPL(const QString &moduleName, const QCborArray &params)
{
    // The cast checks nothing: the module's entry must have exactly the ExecuteBPLFn signature.
    const auto entry = reinterpret_cast<ExecuteBPLFn>(ModuleLoader::instance().resolve(moduleName, kExecuteBPLEntry));
    entry(&params);
}
