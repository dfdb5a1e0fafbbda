#include "expense/cli_qvr56200.h"

#include "expense/tfrmlancdesp.h"
#include "filter/cli_qvr56202.h"
#include "host/shellcontext.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>

extern "C" {
TfrmLancDesp *frmLancDesp = nullptr;
bool boStCriado = false;
bool boValidaIdComp = true;
bool boInclusao = false;
bool boAltera = false;
bool boAtualizaSaldo = false;
}

namespace {
// Follows the screen's life: a screen destroyed without running its close handler (its main
// window went first) must not be shown again through a dangling frmLancDesp.
QPointer<TfrmLancDesp> g_screen;
} // namespace

void CriaLancamento(void)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The cursor comes back also when creating the screen fails.
    const auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    if (boStCriado && !g_screen)
        boStCriado = false;
    if (!boStCriado) {
        // An exception from the screen's creation leaves boStCriado false, so the next call
        // tries again.
        auto *screen = new TfrmLancDesp(nullptr);
        try {
            // The create handler connects to the server; its failure reaches IniProc's caller.
            screen->Create();
        } catch (...) {
            delete screen;
            throw;
        }
        frmLancDesp = screen;
        g_screen = frmLancDesp;
        // The filter dialog and the report screen reach the screen through frmLancDesp: once
        // the screen is gone it must read null, not point at freed memory. A screen deleted
        // after its successor was created leaves the successor's pointer alone.
        QObject::connect(screen, &QObject::destroyed, [screen] {
            if (frmLancDesp == screen)
                frmLancDesp = nullptr;
        });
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
