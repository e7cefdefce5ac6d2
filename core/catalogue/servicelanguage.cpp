/*
 * Maps the language setting's text to the platform's service language id through one table, and
 * maps an id back to an English name. readConfigured reads the setting from the program's INI file
 * and maps it the same way.
 */
#include "servicelanguage.h"

#include "programconfig.h"

#include <QSettings>

namespace {

struct Language
{
    const char* setting;
    int id;
    const char* name;
};

// The setting text and the id differ in most rows (setting "4" gives id 1, "1003" gives 221), so
// the two lookups scan different columns.
const Language Languages[] = {
    { "1002", 1002, "Chinese(Simpified)" }, // spelled as the platform names it
    { "1001", 1001, "English" },
    { "1003", 221, "Chinese(Traditional)" },
    { "4", 1, "German" },
    { "5", 2, "Japanese" },
    { "6", 1003, "Italian" },
    { "7", 3, "Russian" },
    { "8", 4, "French" },
    { "9", 5, "Spanish" },
    { "10", 6, "Portuguese" },
    { "11", 7, "Poland" },
    { "12", 8, "Turkish" },
    { "15", 11, "Hungarian" },
};

} // namespace

int ServiceLanguage::idOfSetting(const QString& setting)
{
    for (const Language& l : Languages)
        if (setting == QLatin1String(l.setting))
            return l.id;
    // A missing key reads as an empty string through QVariant::toString and ends here too.
    return 1001;
}

QString ServiceLanguage::nameOf(int lanId)
{
    for (const Language& l : Languages)
        if (l.id == lanId)
            return QLatin1String(l.name);
    return QStringLiteral("English");
}

int ServiceLanguage::readConfigured()
{
    const QSettings config(programConfigFile(), QSettings::IniFormat);
    return idOfSetting(config.value(QStringLiteral("/language/diagSoftLangid")).toString());
}
