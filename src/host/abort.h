#pragma once

#include "host/hostexport.h"

#include <exception>

// The silent abort: ends the current action without a message of its own (the message, if any,
// was shown before it was raised). The action guard swallows it.
class GESTAO_HOST_EXPORT EAbort : public std::exception
{
public:
    const char *what() const noexcept override;
};

[[noreturn]] GESTAO_HOST_EXPORT void Abort();
