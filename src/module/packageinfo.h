#pragma once

// The package's table of units as the loader sees it (plain C layout, so a host can read it
// without knowing the package's C++ types). Routines may be null when a unit has nothing to do.
extern "C" {

typedef void (*PackageUnitRoutine)(void);

struct PackageUnitInfo
{
    const char *name;
    PackageUnitRoutine initialization;
    PackageUnitRoutine finalization;
};

struct PackageInfoTable
{
    int unitCount;
    const PackageUnitInfo *units;
};

} // extern "C"
