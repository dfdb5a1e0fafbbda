#pragma once

#include <QtGlobal>

// What the package exports: its entries and variables (with C linkage, under their plain names)
// and the screen classes. Everything else stays hidden so the package can be unloaded.
#if defined(PKG_QVR56200_LIBRARY)
#define PKG_QVR56200_EXPORT Q_DECL_EXPORT
#else
#define PKG_QVR56200_EXPORT Q_DECL_IMPORT
#endif
