#ifndef DEVICEFOLDERS_H
#define DEVICEFOLDERS_H

#include <QByteArray>
#include <QString>

class FolderLookup;

// The folders of one device on its storage (the chosen USB disk), by device
// kind (the product type: 1 "Tavro Jox", 2 "Tavro Mirun", 3 "TavroIV",
// 4 "MekorIII"), and the versions installed in them. A plain value: build it
// from the current state in the thread that merges, then ask it.
//
// The drive is the USB disk's mount folder; an empty drive means no USB
// disk, and then nothing is installed. Windows-style tails go through
// WinPath; every result is a native absolute path or empty.
class DeviceFolders
{
public:
    DeviceFolders();
    DeviceFolders(const QString& drive, int deviceKind, const QString& serialNo, const QString& installRoot);

    // From theUDiskSearch (without any dialog), currentProductType,
    // currentSerialNo and the install root.
    static DeviceFolders current();

    QString drive() const { return m_drive; }
    int deviceKind() const { return m_kind; }

    // The folder holding a diagnostic software's version folders, or empty
    // (no drive, vehicle type not 1-3, area below 1, unsafe or empty package
    // id, unknown kind, or a folder that does not exist).
    QString deviceSoftDir(int vehicleType, int area, const QString& softPackageID) const;
    // The same folder whether it exists or not (the installation creates
    // it); empty only where deviceSoftDir has no folder to name.
    QString deviceSoftPath(int vehicleType, int area, const QString& softPackageID) const;

    // The folder holding the software folders (for pruning old versions):
    // kinds 2 to 4 only; empty when missing.
    QString vehiclesDir() const;

    // Where a public software keeps its "DOWNLOAD.ini": the kind's install
    // folder for public packages, the package id, "Configure\Download".
    // Empty without drive, kind, safe package id, or when it does not exist.
    QString publicSoftDir(const QString& softPackageID) const;

    // Installed version of a public software: "/Info/Version" of its
    // DOWNLOAD.ini, normalised (upper case, no spaces, leading "V").
    QString installedVersion(const QString& softPackageID) const;

    // Installed version of a diagnostic software: the greatest version
    // folder ("V..." in either case) that holds "INI_" + the language suffix,
    // upper-cased; empty when none.
    QString installedDiagVersion(int vehicleType, int area, const QString& softPackageID, int lang) const;

    // installedVersion with the folders read through lookup, which lists
    // each folder once for a whole merge.
    QString installedVersion(const QString& softPackageID, FolderLookup* lookup) const;

    // The folder that holds the diagnostic packages of a vehicle type and
    // area: deviceSoftPath without the package. Empty where deviceSoftPath
    // is empty for every package.
    QString deviceSoftBase(int vehicleType, int area) const;
    // installedDiagVersion with lookup, given deviceSoftBase(vehicleType,
    // area), for callers that ask about many packages of few folders.
    QString installedDiagVersionIn(const QString& base, int vehicleType, int area, const QString& softPackageID,
                                   int lang, FolderLookup* lookup) const;

    // "/Info/Version" of the folder's DOWNLOAD.ini, normalised; empty for an
    // empty folder.
    static QString downloadIniVersion(const QString& folder);
    // The greatest version folder ("V..." in either case) of a folder that
    // holds "INI_" + the suffix, upper-cased; empty when none.
    static QString greatestVersionFolder(const QString& folder, const QString& iniSuffix);

    // "EN" for 1001, "CN" for 1002, ...; empty for an unknown id.
    static QString langFileSuffix(int lang);

    // The leading decimal number of a code text ("3", " 12abc"); 0 when the
    // text does not begin with one.
    static int leadingNumber(const QByteArray& text);

    // A "DOWNLOAD.ini" version as the catalogue compares it.
    static QString normaliseVersion(const QString& version);

private:
    QString publicSoftDir(const QString& softPackageID, FolderLookup* lookup) const;
    QString onDrive(const QString& windowsTail) const;
    QString deviceSoftPathIn(const QString& base, const QString& softPackageID) const;
    bool serialIsUsable() const;

    QString m_drive;
    int m_kind;
    QString m_serialNo;
    QString m_installRoot;
};

#endif
