// A module for the loader's tests: records what ExecuteBPL received and fails on request.
#include "host/abort.h"

#include <QCborArray>
#include <QtGlobal>

#include <stdexcept>

namespace {
int g_calls = 0;
QCborArray g_last;
} // namespace

extern "C" Q_DECL_EXPORT void ExecuteBPL(const QCborArray *params)
{
    ++g_calls;
    g_last = *params;
    const QString command = params->at(0).toString();
    if (command == QLatin1String("abortar"))
        Abort();
    if (command == QLatin1String("falhar"))
        throw std::runtime_error("falha no módulo");
}

extern "C" Q_DECL_EXPORT int TestModuleCalls()
{
    return g_calls;
}

extern "C" Q_DECL_EXPORT const QCborArray *TestModuleLastParams()
{
    return &g_last;
}
