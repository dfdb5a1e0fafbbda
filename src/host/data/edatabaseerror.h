#pragma once

#include "host/hostexport.h"

#include <QString>

#include <stdexcept>

// A dataset or database operation that cannot be done (missing field, wrong state, bad value,
// unreachable database). The text is Portuguese and meant for the person; the action guard
// shows it.
class GESTAO_HOST_EXPORT EDatabaseError : public std::runtime_error
{
public:
    explicit EDatabaseError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};
