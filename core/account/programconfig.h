#ifndef PROGRAMCONFIG_H
#define PROGRAMCONFIG_H

#include <QString>

class QTranslator;

// The program's configuration file (language choice, old web service's host,
// package key), the one every reader opens. $TAVRO_CONFIG_FILE when set;
// else, run from where it was built, "/cfg/config.ini" below the program
// folder; installed, config.ini in the user's configuration folder, seeded
// from the installed default (see userConfigFile).
QString programConfigFile();

// Whether the program runs installed: the install step has put its default
// configuration into the data folder beside the program's folder, or the
// program's folder is not writable.
bool programIsInstalled();

// The installed data folder (<prefix>/share/TavroDiag, found from the
// program's folder); empty when the program is not installed there.
QString installedDataFolder();

// "<user configuration folder>/TavroDiag/config.ini". The first call of a
// process brings it up to date with the installed default: a copy when it is
// missing, otherwise only the keys it lacks are added.
QString userConfigFile();

// Copies `defaults` to `user` when `user` is missing; otherwise adds to
// `user` the keys it lacks, keeping every value it has. False when `user`
// cannot be written.
bool mergeProgramConfig(const QString& defaults, const QString& user);

// "/language/langid" of the program's configuration file, the language of
// the user interface; empty when absent.
QString configuredLanguageId();

// Language id text ("1002", "1001", "4", ...) to the locale code of the
// translation files; anything unknown is "en".
QString localeOfLanguageId(const QString& id);

// Whether a folder holds a program translation: a file (or a link to one)
// named "TavroMekorupdate_*.qm", in any case.
bool holdsProgramTranslations(const QString& folder);

// The folder of the translation files: "./languages", relative to the
// working directory; installed, the data folder's "languages" when
// "./languages" holds none.
QString translationFolder();

// translationFolder() + "/TavroMekorupdate_<code>.qm".
QString translationFileOfLocale(const QString& code);

// Installs the program's translation for a language id: none for "1002"
// (the source language); else the file of its locale code, or the English
// file when that does not load. The translator lives until the process ends.
QTranslator* installProgramTranslation(const QString& langId);

#endif
