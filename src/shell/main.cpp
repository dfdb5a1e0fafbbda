#include "shell/hostmainwindow.h"
#include "shell/sessionconfig.h"
#include "shell/shelloptions.h"
#include "shell/terminationwatcher.h"

#include "host/ui/desktopui.h"
#include "host/ui/uiservices.h"

#include <QApplication>
#include <QLocale>
#include <QSettings>
#include <QTimer>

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

bool asksForHelpOrVersion(int argc, char **argv, const char *const *names)
{
    for (int i = 1; i < argc; ++i)
        for (const char *const *n = names; *n; ++n)
            if (qstrcmp(argv[i], *n) == 0)
                return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Help and version need no display: answered before the GUI starts.
    static const char *const helpNames[] = {"-h", "--help", "--ajuda", nullptr};
    static const char *const versionNames[] = {"-v", "--version", "--versao", nullptr};
    if (asksForHelpOrVersion(argc, argv, helpNames)) {
        printOut(shellHelpText(QStringLiteral("gestao")));
        return 0;
    }
    if (asksForHelpOrVersion(argc, argv, versionNames)) {
        printOut(QStringLiteral("gestao %1\n").arg(QStringLiteral(GESTAO_VERSION)));
        return 0;
    }

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Gestao"));
    QCoreApplication::setApplicationName(QStringLiteral("gestao"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GESTAO_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Gestão"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    const auto options = parseShellArguments(QCoreApplication::arguments().mid(1));
    if (!options) {
        printErr(QStringLiteral("gestao: %1\nUse \"gestao --help\" para ver as opções.\n").arg(options.error()));
        return 2;
    }

    std::unique_ptr<QSettings> settings =
        options->configFile.isEmpty()
            ? std::make_unique<QSettings>()
            : std::make_unique<QSettings>(options->configFile, QSettings::IniFormat);
    const auto config = resolveSessionConfig(*settings, *options);
    if (!config) {
        printErr(QStringLiteral("gestao: %1\n").arg(config.error()));
        return 2;
    }
    applySessionConfig(*config);

    DesktopUiServices ui;
    UiServices::install(&ui);

    int result = 0;
    {
        HostMainWindow window;
        window.resize(1200, 800);
        window.show();

        TerminationWatcher termination;
        QObject::connect(&termination, &TerminationWatcher::terminationRequested, &window, &QWidget::close);

        // Modules open once the main window is on screen, so their screens find the MDI area shown.
        const QStringList modules = options->modules;
        QTimer::singleShot(0, &window, [&window, modules] {
            for (const QString &module : modules)
                window.openModule(module);
        });
        result = app.exec();
    }
    UiServices::install(nullptr);
    return result;
}
