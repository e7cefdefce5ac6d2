#ifndef OLDWEBLANGUAGE_H
#define OLDWEBLANGUAGE_H

#include <QString>

// The old web service's language of the list page, chosen by the program's
// "/language/diagSoftLangid": its id, the list code the replies are read
// with, the English name in the window title and the version folders' INI
// suffix. Anything unknown is English (1001, "2", "EN").
struct OldWebLanguage
{
    int id = 1001;
    QString listCode = QStringLiteral("2");
    QString name = QStringLiteral("English");
    QString iniSuffix = QStringLiteral("EN");

    static OldWebLanguage ofSetting(const QString& setting);
    static OldWebLanguage ofId(int id);
    // From the program's configuration file.
    static OldWebLanguage configured();
};

#endif
