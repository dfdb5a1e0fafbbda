#include "filter/cli_qvr56202.h"

extern "C" {
TfrmFiltroLancDesp *frmFiltroLancDesp = nullptr;
QString stCdReduCont;
}

// The unit has nothing to set up: its dialog variable is emptied by the expense unit's
// initialisation, which runs after this one.
void Cli_qvr56202_Initialization()
{
}

void Cli_qvr56202_Finalization()
{
}
