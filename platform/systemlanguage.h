#ifndef SYSTEMLANGUAGE_H
#define SYSTEMLANGUAGE_H

#include "rxexport.h"

#include <QtGlobal>
#include <QString>

// The system's default language as a Windows language identifier
// (0x0804 Chinese PRC, 0x0409 English US, ...), derived from the POSIX locale
// of the process (LC_ALL, LC_MESSAGES, LANG).
namespace SystemLanguage {

RXWIDGETS_TEST_EXPORT quint16 defaultLangId();

// Language identifier of a POSIX/Qt locale name such as "zh_CN" or "de_DE.UTF-8".
RXWIDGETS_TEST_EXPORT quint16 langIdOfLocaleName(const QString& name);

// Test seam: a non-zero value replaces the system's answer.
RXWIDGETS_TEST_EXPORT void setOverride(quint16 langId);

} // namespace SystemLanguage

#endif
