#pragma once

#include "module/pkgexport.h"

class TfrmListFiliais;

// Unit Cli_qvr56210: the cash-book report screen's instance and its entry.
extern "C" {

PKG_QVR56200_EXPORT extern TfrmListFiliais *frmListFiliais;
// True from the creation of the report screen until its close handler runs.
PKG_QVR56200_EXPORT extern bool boIdCriado;

// Shows the report screen modally, creating it when none exists.
PKG_QVR56200_EXPORT void CriaListFiliais(void);

} // extern "C"

void Cli_qvr56210_Initialization();
void Cli_qvr56210_Finalization();
