#include "report/cli_qvr56210.h"

#include "host/ui/uiservices.h"
#include "report/tfrmlistfiliais.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>

extern "C" {
TfrmListFiliais *frmListFiliais = nullptr;
bool boIdCriado = false;
}

namespace {
// A report screen destroyed behind the unit's back is created anew instead of being used.
QPointer<TfrmListFiliais> g_screen;
} // namespace

void CriaListFiliais(void)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    if (boIdCriado && !g_screen)
        boIdCriado = false;
    if (!boIdCriado) {
        frmListFiliais = new TfrmListFiliais(nullptr);
        g_screen = frmListFiliais;
        boIdCriado = true;
    }
    // The person works in the report screen with the normal cursor; the busy one is for the
    // creation only.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    const auto popArrow = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    UiServices::instance().execModal(*frmListFiliais);
}

void Cli_qvr56210_Initialization()
{
    boIdCriado = false;
}

void Cli_qvr56210_Finalization()
{
}
