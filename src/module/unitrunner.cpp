#include "module/unitrunner.h"

UnitRunner::UnitRunner(const PackageInfoTable &table)
    : m_table(table)
{
}

void UnitRunner::initialize()
{
    while (m_initialized < m_table.unitCount) {
        const PackageUnitInfo &unit = m_table.units[m_initialized];
        if (unit.initialization)
            unit.initialization();
        ++m_initialized;
    }
}

void UnitRunner::finalize()
{
    while (m_initialized > 0) {
        // Counted down before the call: a finalisation that throws is not run a second time.
        const PackageUnitInfo &unit = m_table.units[--m_initialized];
        if (unit.finalization)
            unit.finalization();
    }
}
