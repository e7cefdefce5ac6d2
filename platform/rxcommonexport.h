#ifndef RXCOMMONEXPORT_H
#define RXCOMMONEXPORT_H

#include <QtGlobal>

// The classes both RXWidgets and TavroDiag call live in one private shared
// library that both link (rxplatformcommon): one copy of their code and
// state in a process. It exports them in every build, their test seams only
// in a build for the tests; no installed header names them.
#if defined(RXPLATFORMCOMMON_LIBRARY)
#  define RXCOMMON_EXPORT Q_DECL_EXPORT
#else
#  define RXCOMMON_EXPORT Q_DECL_IMPORT
#endif

// A test seam of a class or namespace here: exported only from a build for
// the tests (RXWIDGETS_TEST_EXPORTS, defined when the library is compiled),
// hidden in the one users install, even inside an exported class.
#if defined(RXPLATFORMCOMMON_LIBRARY) && !defined(RXWIDGETS_TEST_EXPORTS)
#  define RXCOMMON_TEST_SEAM Q_DECL_HIDDEN
#else
#  define RXCOMMON_TEST_SEAM RXCOMMON_EXPORT
#endif

#endif
