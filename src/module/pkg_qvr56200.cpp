#include "module/pkg_qvr56200.h"

#include "expense/cli_qvr56200.h"
#include "filter/cli_qvr56202.h"
#include "module/packagetranslation.h"
#include "module/unitrunner.h"
#include "report/cli_qvr56210.h"

#include <QString>

#include <dlfcn.h>

#include <memory>

namespace {

// The units this package takes from the libraries it requires are initialised by the dynamic
// loader when those libraries are loaded; they keep their place in the table so the order
// stays visible to the loader.
const PackageUnitInfo kUnits[] = {
    {"gestao_host", nullptr, nullptr},
    {"QtCore", nullptr, nullptr},
    {"QtGui", nullptr, nullptr},
    {"QtWidgets", nullptr, nullptr},
    {"QtSql", nullptr, nullptr},
    {"QtNetwork", nullptr, nullptr},
    {"QtPrintSupport", nullptr, nullptr},
    {"Cli_qvr56202", &Cli_qvr56202_Initialization, &Cli_qvr56202_Finalization},
    {"Cli_qvr56210", &Cli_qvr56210_Initialization, &Cli_qvr56210_Finalization},
    {"Cli_qvr56200", &Cli_qvr56200_Initialization, &Cli_qvr56200_Finalization},
};

const PackageInfoTable kTable = {int(std::size(kUnits)), kUnits};

UnitRunner &units()
{
    static UnitRunner runner(kTable);
    return runner;
}

QString packagePath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&IniProc), &info) == 0 || !info.dli_fname)
        return {};
    return QString::fromLocal8Bit(info.dli_fname);
}

// Loaded with the package, unloaded with it.
const std::unique_ptr<PackageTranslation> g_translation =
    std::make_unique<PackageTranslation>(packagePath());

} // namespace

void IniProc(void)
{
    CriaLancamento();
}

void Initialize(void)
{
    units().initialize();
}

void Finalize(void)
{
    units().finalize();
}

const PackageInfoTable *GetPackageInfoTable(void)
{
    return &kTable;
}
