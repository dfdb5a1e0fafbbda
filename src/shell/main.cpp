#include "shell/appicon.h"
#include "shell/displaycheck.h"
#include "shell/hostmainwindow.h"
#include "shell/moduleopener.h"
#include "shell/sessionconfig.h"
#include "shell/shelloptions.h"
#include "shell/signinclient.h"
#include "shell/startsignin.h"
#include "shell/terminationwatcher.h"

#include "host/ui/desktopui.h"
#include "host/ui/lookandfeel.h"
#include "host/ui/uiservices.h"

#include "core/commandline.h"

#include <QApplication>
#include <QLocale>
#include <QScreen>
#include <QSettings>
#include <QTimer>

#include <optional>

#include <cstdio>

namespace {

void printOut(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

void printErr(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Help, version, wrong options and a wrong settings file need no display: answered before
    // the GUI starts.
    const QStringList ownArguments = withoutQtOptions(arguments);
    const auto options = parseShellArguments(ownArguments);
    if (!options) {
        printErr(shellCommandLine()->usageErrorText(options.error()));
        return core::CommandLine::UsageExitCode;
    }
    if (options->showHelp) {
        printOut(shellHelpText(QStringLiteral("gestao")));
        return 0;
    }
    if (options->showVersion) {
        printOut(QStringLiteral("gestao %1\n").arg(QStringLiteral(GESTAO_VERSION)));
        return 0;
    }

    QCoreApplication::setOrganizationName(QStringLiteral("Gestao"));
    QCoreApplication::setApplicationName(QStringLiteral("gestao"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GESTAO_VERSION));
    auto settings = openSessionSettings(options->configFile);
    if (!settings) {
        printErr(QStringLiteral("gestao: %1\n").arg(settings.error()));
        return core::CommandLine::UsageExitCode;
    }
    const auto config = resolveSessionConfig(*settings.value(), *options);
    if (!config) {
        printErr(QStringLiteral("gestao: %1\n").arg(config.error()));
        return core::CommandLine::UsageExitCode;
    }

    if (const QString reason = missingDisplayReason(arguments); !reason.isEmpty()) {
        printErr(QStringLiteral("gestao: %1\n").arg(reason));
        return NoDisplayExitCode;
    }
    std::optional<DisplayFailureGuard> displayGuard(std::in_place);
    QApplication app(argc, argv);
    displayGuard.reset();
    // The installed icon of the menu entry (gestao.desktop), or the painted one without it.
    QGuiApplication::setDesktopFileName(QStringLiteral("gestao"));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("gestao"), GestaoIcon()));
    // pt_BR locale, Qt's own dialogs in Portuguese, one style on every desktop.
    ApplyDesktopLook(app);

    applySessionConfig(*config);

    DesktopUiServices ui;
    UiServices::install(&ui);

    // A stop asked for while the sign-in dialog is open cancels it; later it closes the window.
    TerminationWatcher termination;
    HostMainWindow *mainWindow = nullptr;
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, &app, [&mainWindow] {
        // A message or dialog open at that moment is answered with its close button first;
        // the main window closes once control is back in the main loop.
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        if (mainWindow)
            QTimer::singleShot(0, mainWindow, &QWidget::close);
    });

    // Nothing opens before the server has said who is working.
    const auto signedIn = signInAtStart(*settings.value(), *config, *options);
    if (!signedIn) {
        printErr(QStringLiteral("gestao: %1\n").arg(signedIn.error()));
        UiServices::install(nullptr);
        return 2;
    }
    if (!*signedIn) {
        UiServices::install(nullptr);
        return 0;
    }

    int result = 0;
    {
        HostMainWindow window;
        // Full screen by default; the explicit geometry matters where no window manager maximises.
        if (QScreen *screen = QGuiApplication::primaryScreen())
            window.setGeometry(screen->availableGeometry());
        window.showMaximized();
        mainWindow = &window;

        // Modules open once the main window is on screen, so their screens find the MDI area shown.
        const QStringList modules = options->modules;
        QTimer::singleShot(0, &window, [&window, modules] {
            for (const QString &module : modules)
                window.openModule(module);
        });
        result = app.exec();
        mainWindow = nullptr;
    }
    // The screens are gone with the main window; the packages finalise their units last.
    FinalizeOpenedModules();
    signin::signOut();
    UiServices::install(nullptr);
    return result;
}
