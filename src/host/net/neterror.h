#pragma once

#include "host/hostexport.h"

#include <QString>

#include <stdexcept>

// The application server could not be reached, the connection broke, or the server could not
// run a call (a fault). The text is Portuguese and meant for the person; the action guard
// shows it.
class GESTAO_HOST_EXPORT ENetError : public std::runtime_error
{
public:
    explicit ENetError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};
