#pragma once

#include "module/packageinfo.h"
#include "module/pkgexport.h"

// Entries of the package Pkg_qvr56200 that the host looks up by name after loading it.
extern "C" {

// Opens the expense screen. Exceptions of the screen's creation reach the caller.
PKG_QVR56200_EXPORT void IniProc(void);

// Package entry points for the loader: unit initialisations in table order, each once;
// finalisations in reverse; the table itself.
PKG_QVR56200_EXPORT void Initialize(void);
PKG_QVR56200_EXPORT void Finalize(void);
PKG_QVR56200_EXPORT const PackageInfoTable *GetPackageInfoTable(void);

} // extern "C"
