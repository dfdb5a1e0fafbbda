#include "shell/moduleopener.h"

#include "host/guard.h"
#include "host/loader.h"
#include "host/messages.h"

#include <QFileInfo>

QString missingModuleText(const QString &name, const QString &path)
{
    return QStringLiteral("Módulo \"%1\" não encontrado (arquivo %2).").arg(name, path);
}

QString missingEntryText(const QString &name, const QString &entry)
{
    return QStringLiteral("O módulo \"%1\" não tem a entrada \"%2\" e não pode ser aberto por aqui.")
        .arg(name, entry);
}

bool OpenModuleByName(const QString &name)
{
    bool ran = false;
    RunGuarded([&] {
        ModuleLoader &loader = ModuleLoader::instance();
        const QString path = loader.modulePath(name);
        if (!QFileInfo::exists(path))
            MensErro(missingModuleText(name, path), true);
        const auto entry = reinterpret_cast<void (*)()>(loader.resolve(name, "IniProc"));
        if (!entry)
            MensErro(missingEntryText(name, QStringLiteral("IniProc")), true);
        entry();
        ran = true;
    });
    return ran;
}
