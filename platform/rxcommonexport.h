#ifndef RXCOMMONEXPORT_H
#define RXCOMMONEXPORT_H

#include <QtGlobal>

// The classes both RXWidgets and TavroDiag call live in one private shared
// library that both link (rxplatformcommon): one copy of their code and
// state in a process. It exports them in every build; no installed header
// names them.
#if defined(RXPLATFORMCOMMON_LIBRARY)
#  define RXCOMMON_EXPORT Q_DECL_EXPORT
#else
#  define RXCOMMON_EXPORT Q_DECL_IMPORT
#endif

#endif
