#pragma once

#include "core/expected.h"

#include <QHostAddress>
#include <QStringList>

namespace server {

// gestao-appserver --listen HOST:PORT --database ADDRESS [--demo]
struct ServerOptions
{
    QHostAddress listenAddress{QHostAddress::LocalHost};
    quint16 port = 8765;
    QString database;
    bool demo = false;
    bool help = false;
    int maxConnections = 256;

    // arguments without the program name
    static core::Expected<ServerOptions> parse(const QStringList &arguments);
    static QString helpText();
};

} // namespace server
