#ifndef RXGLOBAL_H
#define RXGLOBAL_H

#include <QtGlobal>

#if defined(RXWIDGETS_LIBRARY)
#  define RXWIDGETS_EXPORT Q_DECL_EXPORT
#else
#  define RXWIDGETS_EXPORT Q_DECL_IMPORT
#endif

#endif
