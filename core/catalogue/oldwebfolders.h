#ifndef OLDWEBFOLDERS_H
#define OLDWEBFOLDERS_H

#include <QString>

// The folders of an old-web device on its storage: the vehicles folder of
// the login's product class ("HUX\VEHICLES\", ...) with one folder per
// diagnostic software, and "<code>\Configure\Download" of each public
// software. The folder names are matched to existing ones whatever their
// letter case (the device storage is a Windows file system); a code that
// could leave its folder names none. A plain value; any thread.
class OldWebFolders
{
public:
    OldWebFolders() = default;
    OldWebFolders(const QString& drive, const QString& vehicleFolder, const QString& iniSuffix);

    // From theUDiskSearch (without any dialog), currentVehicleFolder and
    // the page's INI suffix.
    static OldWebFolders current(const QString& iniSuffix);

    QString drive() const { return m_drive; }

    // The existing vehicles folder, or empty.
    QString vehiclesDir() const;
    // The existing folder of one diagnostic software, or empty.
    QString deviceSoftDir(const QString& code) const;
    // Where a diagnostic software is installed, whether it exists or not:
    // existing folders matched whatever their letter case, missing ones
    // named as given. Empty without drive, vehicles folder or a safe code.
    QString deviceSoftPath(const QString& code) const;
    // The existing "<code>/Configure/Download" folder, or empty.
    QString publicSoftDir(const QString& code) const;

    QString installedDiagVersion(const QString& code) const;
    QString installedVersion(const QString& code) const;

    // The existing path below base whose components equal those of the
    // Windows-style tail ignoring case (an exact name wins); empty when a
    // component is missing.
    static QString matchFolder(const QString& base, const QString& windowsTail);
    // The same path, with the components from the first missing one on as
    // the tail names them; empty when a component is not a safe name.
    static QString matchOrName(const QString& base, const QString& windowsTail);

private:
    QString m_drive;
    QString m_vehicleFolder;
    QString m_iniSuffix;
};

#endif
