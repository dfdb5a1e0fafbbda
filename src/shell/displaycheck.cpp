/*
 * Decides from the arguments and environment whether a display may exist, and covers the case
 * where it turns out to be unusable. While the guard lives, its message handler stores non-fatal
 * messages in g_held; a fatal one prints them and ends the process, otherwise the destructor
 * replays them.
 */
#include "shell/displaycheck.h"

#include <QDebug>
#include <QMutex>

#include <cstdio>
#include <cstdlib>

namespace {

// There is one slot, so guards must not nest: a second would save failOnDisplayLoss itself as the
// handler to restore.
QtMessageHandler g_previousHandler = nullptr;
QMutex g_heldMutex;
QStringList g_held;

const char *kHint = "Rode o gestao numa sessão gráfica (ou, sem tela, com \"xvfb-run -a gestao\").";

void failOnDisplayLoss(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        const QMutexLocker lock(&g_heldMutex);
        g_held.append(message);
        return;
    }
    QString text = QStringLiteral("gestao: não foi possível abrir a janela: a tela não está acessível. %1\n")
                       .arg(QString::fromUtf8(kHint));
    QStringList details;
    {
        // Copied under the lock, which is released before the text is built and written.
        const QMutexLocker lock(&g_heldMutex);
        details = g_held;
    }
    details.append(message);
    text += QStringLiteral("Detalhe do Qt: %1\n").arg(details.join(QStringLiteral(" | ")).simplified());
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    // Leaves at once, without destructors or exit handlers, as the application object may be half
    // built. Hence the explicit flush above.
    std::_Exit(NoDisplayExitCode);
}

bool hasPlatformArgument(const QStringList &arguments)
{
    return arguments.contains(QStringLiteral("-platform"));
}

} // namespace

QString missingDisplayReason(const QStringList &arguments)
{
    // Any one of these is enough; a variable that is set but empty counts as missing.
    if (hasPlatformArgument(arguments) || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        || !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    return QStringLiteral("não há tela para abrir a janela (as variáveis DISPLAY e WAYLAND_DISPLAY estão vazias). %1")
        .arg(QString::fromUtf8(kHint));
}

DisplayFailureGuard::DisplayFailureGuard()
{
    g_previousHandler = qInstallMessageHandler(failOnDisplayLoss);
}

DisplayFailureGuard::~DisplayFailureGuard()
{
    // The old handler returns first; otherwise the warnings below would land in g_held again
    // instead of being shown.
    qInstallMessageHandler(g_previousHandler);
    QStringList held;
    {
        const QMutexLocker lock(&g_heldMutex);
        held.swap(g_held);
    }
    // The window opened after all: what Qt said meanwhile is shown as it would have been.
    for (const QString &message : held)
        qWarning().noquote() << message;
}
