/*
 * Raises the silent abort as an exception that carries a fixed text.
 */
#include "host/abort.h"

const char *EAbort::what() const noexcept
{
    return "Operação abortada";
}

void Abort()
{
    throw EAbort();
}
