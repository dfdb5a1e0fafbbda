// A module that exports no ExecuteBPL.
#include <QtGlobal>

extern "C" Q_DECL_EXPORT int NoEntryModule()
{
    return 1;
}
