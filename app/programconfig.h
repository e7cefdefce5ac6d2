#ifndef PROGRAMCONFIG_H
#define PROGRAMCONFIG_H

#include <QString>

// "/cfg/config.ini" below the program folder: the language choice and the
// old web service's host ($TAVRO_CONFIG_FILE replaces it).
QString programConfigFile();

// Language id text ("1002", "1001", "4", ...) to the locale code of the
// translation files; anything unknown is "en".
QString localeOfLanguageId(const QString& id);

// "./languages/TavroMekorupdate_<code>.qm", relative to the working directory.
QString translationFileOfLocale(const QString& code);

#endif
