#ifndef PROGRAMCONFIG_H
#define PROGRAMCONFIG_H

#include <QString>

class QTranslator;

// "/cfg/config.ini" below the program folder: the language choice and the
// old web service's host ($TAVRO_CONFIG_FILE replaces it).
QString programConfigFile();

// Language id text ("1002", "1001", "4", ...) to the locale code of the
// translation files; anything unknown is "en".
QString localeOfLanguageId(const QString& id);

// "./languages/TavroMekorupdate_<code>.qm", relative to the working directory.
QString translationFileOfLocale(const QString& code);

// Installs the program's translation for a language id: none for "1002"
// (the source language); else the file of its locale code, or the English
// file when that does not load. The translator lives until the process ends.
QTranslator* installProgramTranslation(const QString& langId);

#endif
