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

// An internal class the library's own tests reach: exported only from a
// build for the tests (the CMake option RXWIDGETS_TEST_EXPORTS, defined when
// the library is compiled), hidden in the library that is installed. Its
// users see no mark, which on ELF imports all the same.
#if defined(RXWIDGETS_TEST_EXPORTS)
#  define RXWIDGETS_TEST_EXPORT RXWIDGETS_EXPORT
#else
#  define RXWIDGETS_TEST_EXPORT
#endif

// A test seam inside an exported class: hidden in the installed library,
// exported like its class from a build for the tests.
#if defined(RXWIDGETS_LIBRARY) && !defined(RXWIDGETS_TEST_EXPORTS)
#  define RXWIDGETS_TEST_SEAM Q_DECL_HIDDEN
#else
#  define RXWIDGETS_TEST_SEAM
#endif

#endif
