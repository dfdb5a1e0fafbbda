#include "host/ui/uiservices.h"

#include <stdexcept>

namespace {
UiServices *g_services = nullptr;
}

UiServices::~UiServices() = default;

UiServices &UiServices::instance()
{
    if (!g_services)
        throw std::logic_error("UiServices: nenhuma implementação instalada");
    return *g_services;
}

void UiServices::install(UiServices *services)
{
    g_services = services;
}

bool UiServices::installed()
{
    return g_services != nullptr;
}
