#include "expense/cli_qvr56200.h"

#include "expense/tfrmlancdesp.h"
#include "filter/cli_qvr56202.h"
#include "host/shellcontext.h"

#include <QGuiApplication>
#include <QScopeGuard>

extern "C" {
TfrmLancDesp *frmLancDesp = nullptr;
bool boStCriado = false;
bool boValidaIdComp = true;
bool boInclusao = false;
bool boAltera = false;
bool boAtualizaSaldo = false;
}

void CriaLancamento(void)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The cursor comes back also when creating the screen fails.
    const auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    if (!boStCriado) {
        // An exception from the screen's creation leaves boStCriado false, so the next call
        // tries again.
        frmLancDesp = new TfrmLancDesp(nullptr);
        boStCriado = true;
    }
    ShowMdiChild(frmLancDesp);
}

void Cli_qvr56200_Initialization()
{
    boStCriado = false;
    boValidaIdComp = true;
    frmFiltroLancDesp = nullptr;
}

void Cli_qvr56200_Finalization()
{
}
