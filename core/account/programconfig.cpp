/*
 * Finds the configuration and translation files from the program's location, the environment and
 * the user's configuration folder. installedDataFolder is the test that the install step ran, and
 * programIsInstalled, userConfigFile and translationFolder build on it. programConfigFile picks
 * the one file every reader uses. On its first call, userConfigFile merges the installed default
 * into the user's copy. A language id from that file leads through localeOfLanguageId and
 * translationFileOfLocale to the translator that installProgramTranslation installs.
 */
#include "programconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>

#ifndef TAVRO_DATA_FROM_BIN
// Relative to the program's folder: with the program in /usr/bin, cleanPath gives
// /usr/share/TavroDiag.
#define TAVRO_DATA_FROM_BIN "../share/TavroDiag"
#endif

namespace {

const char* const DefaultConfig = "/cfg/config.ini";

QString dataFolderBesideProgram()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                           + QStringLiteral(TAVRO_DATA_FROM_BIN));
}

} // namespace

QString installedDataFolder()
{
    // The installed default configuration is the install step's mark.
    const QString data = dataFolderBesideProgram();
    return QFileInfo(data + QLatin1String(DefaultConfig)).isFile() ? data : QString();
}

bool programIsInstalled()
{
    if (!installedDataFolder().isEmpty())
        return true;
    // A package manager's layout without our data folder: still nothing may
    // be written beside the program.
    const QString dir = QCoreApplication::applicationDirPath();
    // Both the folder and a config.ini beside it must be unwritable, so a writable config.ini
    // keeps the program treated as run from where it was built.
    return !QFileInfo(dir).isWritable() && !QFileInfo(dir + QLatin1String(DefaultConfig)).isWritable();
}

bool mergeProgramConfig(const QString& defaults, const QString& user)
{
    const QFileInfo target(user);
    if (!target.exists()) {
        // A missing user file is a plain copy; if the folder cannot be made or the copy fails, the
        // result is false.
        if (!QDir().mkpath(target.absolutePath()) || !QFile::copy(defaults, user))
            return false;
        // The installed default may be read-only; the user's copy is not.
        QFile(user).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        // Reached even when setPermissions fails, since its result is not checked.
        return true;
    }
    const QSettings source(defaults, QSettings::IniFormat);
    QSettings dest(user, QSettings::IniFormat);
    bool added = false;
    // Only absent keys are added, so values the user changed survive a newer default, and a key
    // the default no longer has stays in the user's file.
    for (const QString& key : source.allKeys()) {
        if (!dest.contains(key)) {
            dest.setValue(key, source.value(key));
            added = true;
        }
    }
    if (added)
        dest.sync();
    // With nothing added no sync is asked for, and the status then reports only errors met while
    // reading.
    return dest.status() == QSettings::NoError;
}

QString userConfigFile()
{
    // Done once a process: every later reader finds the file up to date.
    static const QString file = [] {
        const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                             + QStringLiteral("/TavroDiag/config.ini");
        const QString data = installedDataFolder();
        if (!data.isEmpty())
            mergeProgramConfig(data + QLatin1String(DefaultConfig), path);
        return path;
    }();
    return file;
}

QString programConfigFile()
{
    // Tests and demos point the program at a configuration of their own.
    const QString override = qEnvironmentVariable("TAVRO_CONFIG_FILE");
    if (!override.isEmpty())
        return override;
    if (programIsInstalled())
        return userConfigFile();
    return QCoreApplication::applicationDirPath() + QLatin1String(DefaultConfig);
}

QString configuredLanguageId()
{
    const QSettings config(programConfigFile(), QSettings::IniFormat);
    return config.value(QStringLiteral("/language/langid")).toString();
}

QString localeOfLanguageId(const QString& id)
{
    static const QHash<QString, QString> codes = {
        { QStringLiteral("1002"), QStringLiteral("zh_cn") }, { QStringLiteral("1003"), QStringLiteral("zh_TW") },
        { QStringLiteral("1001"), QStringLiteral("en") },    { QStringLiteral("4"), QStringLiteral("de") },
        { QStringLiteral("5"), QStringLiteral("ja") },       { QStringLiteral("6"), QStringLiteral("it") },
        { QStringLiteral("7"), QStringLiteral("ru") },       { QStringLiteral("8"), QStringLiteral("fr") },
        { QStringLiteral("9"), QStringLiteral("es") },       { QStringLiteral("10"), QStringLiteral("pt") },
        { QStringLiteral("11"), QStringLiteral("pl") },      { QStringLiteral("12"), QStringLiteral("tr") },
        { QStringLiteral("15"), QStringLiteral("hu") },
    };
    // Unknown ids, an empty one included, give "en"; each code keeps the case of its file name,
    // e.g. "1002" gives "zh_cn" but "1003" gives "zh_TW".
    return codes.value(id, QStringLiteral("en"));
}

bool holdsProgramTranslations(const QString& folder)
{
    // The name test a "TavroMekorupdate_*.qm" name filter makes (any case),
    // without one: a filter is a regular expression, and this runs at every
    // start, where nothing else needs one.
    QDirIterator files(folder, QDir::Files);
    while (files.hasNext()) {
        files.next();
        const QString name = files.fileName();
        if (name.startsWith(QLatin1String("TavroMekorupdate_"), Qt::CaseInsensitive)
            && name.endsWith(QLatin1String(".qm"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString translationFolder()
{
    const QString local = QStringLiteral("./languages");
    // A ./languages holding a translation wins even when installed; when neither folder holds one,
    // ./languages is still returned, so file names point there.
    if (holdsProgramTranslations(local))
        return local;
    const QString data = installedDataFolder();
    if (!data.isEmpty() && holdsProgramTranslations(data + QStringLiteral("/languages")))
        return data + QStringLiteral("/languages");
    return local;
}

QString translationFileOfLocale(const QString& code)
{
    return translationFolder() + QStringLiteral("/TavroMekorupdate_") + code + QStringLiteral(".qm");
}

QTranslator* installProgramTranslation(const QString& langId)
{
    // No translator is made for the source language, and callers get nullptr.
    if (langId == QLatin1String("1002"))
        return nullptr;
    auto* translator = new QTranslator;
    if (!translator->load(translationFileOfLocale(localeOfLanguageId(langId))))
        translator->load(translationFileOfLocale(QStringLiteral("en")));
    // Installed and returned even when both loads failed, leaving an empty translator.
    QCoreApplication::installTranslator(translator);
    return translator;
}
