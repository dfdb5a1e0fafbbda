#pragma once

#include "host/hostexport.h"

#include <QCborValue>
#include <QString>

#include <stdexcept>

// A server's business refusal that the caller asked not to show (CheckResultServ with
// showError false). Reaching the action guard, it is shown like any error.
class GESTAO_HOST_EXPORT EServerResultError : public std::runtime_error
{
public:
    explicit EServerResultError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Reads a server result ({"data": payload} or {"error": text}) and returns the payload. An error
// report (or a result that is not a server result) is shown with MensErro(text, true), which
// ends the action with the silent abort; with showError false it is raised as
// EServerResultError instead, unshown. The help context has no help system behind it.
GESTAO_HOST_EXPORT QCborValue CheckResultServ(const QCborValue &result, bool showError = true,
                                              int helpContext = 0);
