#pragma once

#include "module/pkgexport.h"

#include <QString>

class DataSource;
class TfrmFiltroLancDesp;

// Unit Cli_qvr56202: the filter dialog's instance and its entry.
extern "C" {

// Created by the first CriaFiltroLancDesp; destroyed (and emptied) when the expense screen closes.
PKG_QVR56200_EXPORT extern TfrmFiltroLancDesp *frmFiltroLancDesp;
// The first three characters of the last code handed to CriaFiltroLancDesp.
PKG_QVR56200_EXPORT extern QString stCdReduCont;

// Creates the dialog into `form` on first use; mode "BOTAO_FILTRO" shows it modally,
// "ESCONDE_FILTRO" confirms its criteria without showing it. Defined with the dialog.
PKG_QVR56200_EXPORT void CriaFiltroLancDesp(TfrmFiltroLancDesp *&form, DataSource *dataSource,
                                            const QString &mode, const QString &code);

} // extern "C"

void Cli_qvr56202_Initialization();
void Cli_qvr56202_Finalization();
