#pragma once

#include "module/packageinfo.h"

#include <vector>

// Runs the initialisations of a unit table in table order, each unit once, and the
// finalisations of the units that were initialised in reverse order.
class UnitRunner
{
public:
    explicit UnitRunner(const PackageInfoTable &table);

    // Initialises the units not yet initialised. A unit whose initialisation throws stays
    // uninitialised and the exception reaches the caller; the units before it stay initialised.
    void initialize();
    // Finalises the initialised units, last first. Afterwards initialize() starts over.
    void finalize();

    int initializedCount() const { return m_initialized; }

private:
    const PackageInfoTable &m_table;
    int m_initialized = 0;
};
