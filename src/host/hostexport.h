/*
 * Exports host symbols while building the library, imports them elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(GESTAO_HOST_LIBRARY)
#define GESTAO_HOST_EXPORT Q_DECL_EXPORT
#else
#define GESTAO_HOST_EXPORT Q_DECL_IMPORT
#endif
