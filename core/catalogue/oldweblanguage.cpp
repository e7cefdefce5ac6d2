/*
 * Maps the program's language setting, or a numeric id, to an OldWebLanguage through one fixed
 * table. When nothing matches, the default-constructed value is returned.
 */
#include "oldweblanguage.h"

#include "programconfig.h"

#include <QSettings>

namespace {

struct Row
{
    const char* setting;
    int id;
    const char* code;
    const char* name;
    const char* suffix;
};

// ofSetting matches a row's first column as exact text and ofId matches its second. So the setting
// "1001" selects English, while "2", English's list code, matches no row and falls back to the
// default.
const Row Rows[] = {
    { "1002", 1002, "1", "Chinese(Simplified)", "CN" },
    { "1001", 1001, "2", "English", "EN" },
    { "1003", 1003, "3", "Chinese(Traditional)", "HK" },
    { "4", 4, "4", "German", "DE" },
    { "5", 5, "5", "Japanese", "JP" },
    { "6", 6, "6", "Italian", "IT" },
    { "7", 7, "7", "Russian", "RU" },
    { "8", 8, "8", "French", "FR" },
    { "9", 9, "9", "Spanish", "ES" },
    { "10", 10, "10", "Portuguese", "PT" },
    { "11", 11, "11", "Poland", "PL" },
    { "12", 12, "12", "Turkish", "TR" },
    { "15", 15, "15", "Hungarian", "HU" },
};

OldWebLanguage fromRow(const Row& r)
{
    OldWebLanguage l;
    l.id = r.id;
    l.listCode = QLatin1String(r.code);
    l.name = QLatin1String(r.name);
    l.iniSuffix = QLatin1String(r.suffix);
    return l;
}

} // namespace

OldWebLanguage OldWebLanguage::ofSetting(const QString& setting)
{
    for (const Row& r : Rows)
        if (setting == QLatin1String(r.setting))
            return fromRow(r);
    return OldWebLanguage();
}

OldWebLanguage OldWebLanguage::ofId(int id)
{
    for (const Row& r : Rows)
        if (r.id == id)
            return fromRow(r);
    return OldWebLanguage();
}

OldWebLanguage OldWebLanguage::configured()
{
    const QSettings config(programConfigFile(), QSettings::IniFormat);
    // A missing key reads as an empty string, which matches no row, so the language is the
    // default.
    return ofSetting(config.value(QStringLiteral("/language/diagSoftLangid")).toString());
}
