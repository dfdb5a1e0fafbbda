/*
 * Starts the server process: it reads the options, starts the application object and runs the
 * event loop until a signal asks it to stop. Help and version end with 0, a wrong command line
 * with the usage code and a failed start with 1.
 */
#include "core/commandline.h"
#include "server/app/log.h"
#include "server/app/serverapp.h"
#include "server/app/serveroptions.h"
#include "server/app/signalwatcher.h"

#include <QCoreApplication>
#include <QLocale>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gestao-appserver"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    // Everything on the command line is checked before any database is created or upgraded.
    const auto options = server::ServerOptions::parse(app.arguments().mid(1));
    if (!options.ok()) {
        std::fputs(server::ServerOptions::commandLine()->usageErrorText(options.error()).toLocal8Bit().constData(),
                   stderr);
        return core::CommandLine::UsageExitCode;
    }
    if (options->help) {
        std::fputs(server::ServerOptions::helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("gestao-appserver %s\n", GESTAO_VERSION);
        return 0;
    }

    server::SignalWatcher signalWatcher;
    server::ServerApp serverApp(*options);
    // The handler uses serverApp by reference and stops it before quitting, so the event loop ends
    // only after stop() has returned.
    QObject::connect(&signalWatcher, &server::SignalWatcher::stopRequested, &app, [&](int number) {
        server::logLine(QStringLiteral("sinal %1 recebido, parando").arg(number));
        serverApp.stop();
        QCoreApplication::quit();
    });
    // An empty text means the server started; otherwise it holds the reason, which is logged.
    const QString error = serverApp.start();
    if (!error.isEmpty()) {
        server::logLine(QStringLiteral("não iniciado: %1").arg(error));
        return 1;
    }
    return app.exec();
}
