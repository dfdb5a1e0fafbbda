#pragma once

#include "module/pkgexport.h"

class TfrmLancDesp;

// Unit Cli_qvr56200: the expense screen's instance and flags. Exported with C linkage so other
// modules of the host reach them under these plain names.
extern "C" {

PKG_QVR56200_EXPORT extern TfrmLancDesp *frmLancDesp;
// True from the creation of the screen until its close handler runs.
PKG_QVR56200_EXPORT extern bool boStCriado;
// False only while the new-posting command runs.
PKG_QVR56200_EXPORT extern bool boValidaIdComp;
PKG_QVR56200_EXPORT extern bool boInclusao;
PKG_QVR56200_EXPORT extern bool boAltera;
PKG_QVR56200_EXPORT extern bool boAtualizaSaldo;

// Shows the expense screen inside the host's main window, creating it when none exists.
PKG_QVR56200_EXPORT void CriaLancamento(void);

} // extern "C"

// Unit initialisation and finalisation, run from the package's unit table.
void Cli_qvr56200_Initialization();
void Cli_qvr56200_Finalization();
