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

    const auto options = server::ServerOptions::parse(app.arguments().mid(1));
    if (!options.ok()) {
        std::fprintf(stderr, "gestao-appserver: %s\n\n%s", qPrintable(options.error()),
                     qPrintable(server::ServerOptions::helpText()));
        return 2;
    }
    if (options->help) {
        std::fputs(qPrintable(server::ServerOptions::helpText()), stdout);
        return 0;
    }

    server::SignalWatcher signalWatcher;
    server::ServerApp serverApp(*options);
    QObject::connect(&signalWatcher, &server::SignalWatcher::stopRequested, &app, [&](int number) {
        server::logLine(QStringLiteral("sinal %1 recebido, parando").arg(number));
        serverApp.stop();
        QCoreApplication::quit();
    });
    const QString error = serverApp.start();
    if (!error.isEmpty()) {
        server::logLine(QStringLiteral("não iniciado: %1").arg(error));
        return 1;
    }
    return app.exec();
}
