#ifndef RXEXPORT_H
#define RXEXPORT_H

#include <QtGlobal>

// RXWidgets is built with hidden symbols: only what this marks is exported.
// The platform layer is linked whole into RXWidgets and compiled with the
// same definition, so its marked classes are exported from there too and a
// process holds one copy of their state.
#if defined(RXWIDGETS_LIBRARY)
#  define RXWIDGETS_EXPORT Q_DECL_EXPORT
#else
#  define RXWIDGETS_EXPORT Q_DECL_IMPORT
#endif

#endif
