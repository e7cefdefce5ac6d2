#ifndef SERVICELANGUAGE_H
#define SERVICELANGUAGE_H

#include <QString>

// The platform's service language ids (the lanId of the software queries)
// and the program's language setting that selects them.
class ServiceLanguage
{
public:
    // The id for a "/language/diagSoftLangid" text ("1002", "4", ...);
    // anything unknown or empty is English, 1001.
    static int idOfSetting(const QString& setting);

    // The English name shown in the window title; English for an unknown id.
    static QString nameOf(int lanId);

    // The defaultLanId of every request: Chinese stays Chinese, everything
    // else falls back to English.
    static int defaultLanIdOf(int lanId) { return lanId == 1002 ? 1002 : 1001; }

    // Reads the setting from the program's configuration file.
    static int readConfigured();
};

#endif
