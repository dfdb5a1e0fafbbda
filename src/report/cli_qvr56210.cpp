#include "report/cli_qvr56210.h"

#include "host/ui/uiservices.h"
#include "report/tfrmlistfiliais.h"

#include <QGuiApplication>
#include <QObject>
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
        auto *screen = new TfrmListFiliais(nullptr);
        // The screen frees itself when it closes; the exported variable must not outlive it.
        QObject::connect(screen, &QObject::destroyed, [screen] {
            if (frmListFiliais == screen)
                frmListFiliais = nullptr;
        });
        frmListFiliais = screen;
        g_screen = screen;
        boIdCriado = true;
    }
    // The person works in the report screen with the normal cursor; the busy one is for the
    // creation only. Its create handler runs when it is first shown, under the action guard, so
    // a failure there is shown and the screen still opens.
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
