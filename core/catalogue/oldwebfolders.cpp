/*
 * Resolves an old-web device's folders on its storage by walking a Windows-style relative path
 * from a base, one component at a time, matching each to an existing folder whatever its letter
 * case. current() takes the drive from theUDiskSearch only when the drive is ready. The public
 * lookups first check the code with isSafePathName. They then call matchFolder, which accepts
 * existing folders only, or matchOrName, which names the missing tail as given. The version
 * readers pass the folder they find to DeviceFolders.
 */
#include "oldwebfolders.h"

#include "cudisksearch.h"
#include "currentvalues.h"
#include "devicefolders.h"
#include "safepathname.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

OldWebFolders::OldWebFolders(const QString& drive, const QString& vehicleFolder, const QString& iniSuffix)
    : m_drive(drive)
    , m_vehicleFolder(vehicleFolder)
    , m_iniSuffix(iniSuffix)
{
}

OldWebFolders OldWebFolders::current(const QString& iniSuffix)
{
    QString drive;
    // Any other drive state leaves the drive empty, and every lookup then returns empty.
    if (theUDiskSearch.targetDrive(&drive) != CUDiskSearch::DriveReady)
        drive.clear();
    return OldWebFolders(drive, currentVehicleFolder, iniSuffix);
}

namespace {

// Walks the tail's components below base, each matched to an existing
// folder whatever its case (an exact name wins). From the first missing
// one on, the components are named as given when nameMissing, else the
// result is empty.
QString walkFolders(const QString& base, const QString& windowsTail, bool nameMissing)
{
    if (base.isEmpty())
        return QString();
    // A base that is not an existing folder gives an empty result, even when nameMissing is set.
    QString path = QFileInfo(base).absoluteFilePath();
    if (!QFileInfo(path).isDir())
        return QString();
    // Backslashes and slashes both separate components, and empty components are dropped:
    // "HUX\VEHICLES\" gives HUX and VEHICLES.
    const QStringList parts = QString(windowsTail).replace(QLatin1Char('\\'), QLatin1Char('/'))
                                  .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    bool missing = false;
    for (const QString& part : parts) {
        // One unsafe component empties the whole result, in both modes.
        if (!isSafePathName(part))
            return QString();
        const QDir dir(path);
        // The exact name is tried first, so it wins over case variants. Once a component is
        // missing, later ones are not searched; each is appended as given.
        if (missing || QFileInfo(dir.filePath(part)).isDir()) {
            path = dir.filePath(part);
            continue;
        }
        QString found;
        // The listing is in QDir's name order, so among folders that differ only in case, the
        // first in that order is taken.
        for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
            if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                found = entry;
                break;
            }
        }
        if (found.isEmpty()) {
            if (!nameMissing)
                return QString();
            missing = true;
            found = part;
        }
        path = dir.filePath(found);
    }
    return path;
}

} // namespace

QString OldWebFolders::matchFolder(const QString& base, const QString& windowsTail)
{
    return walkFolders(base, windowsTail, false);
}

QString OldWebFolders::matchOrName(const QString& base, const QString& windowsTail)
{
    return walkFolders(base, windowsTail, true);
}

QString OldWebFolders::deviceSoftPath(const QString& code) const
{
    if (m_drive.isEmpty() || m_vehicleFolder.isEmpty() || code.isEmpty() || !isSafePathName(code))
        return QString();
    // Unlike deviceSoftDir, an unsafe code here gives empty without a warning.
    return matchOrName(m_drive, m_vehicleFolder + QLatin1Char('\\') + code);
}

QString OldWebFolders::vehiclesDir() const
{
    if (m_drive.isEmpty() || m_vehicleFolder.isEmpty())
        return QString();
    return matchFolder(m_drive, m_vehicleFolder);
}

QString OldWebFolders::deviceSoftDir(const QString& code) const
{
    if (code.isEmpty())
        return QString();
    if (!isSafePathName(code)) {
        qWarning().noquote() << "Package code" << code << "cannot name a folder; treated as not installed";
        return QString();
    }
    const QString vehicles = vehiclesDir();
    // The code is matched as one folder level directly below the vehicles folder.
    return vehicles.isEmpty() ? QString() : matchFolder(vehicles, code);
}

QString OldWebFolders::publicSoftDir(const QString& code) const
{
    if (m_drive.isEmpty() || code.isEmpty())
        return QString();
    if (!isSafePathName(code)) {
        qWarning().noquote() << "Package code" << code << "cannot name a folder; treated as not installed";
        return QString();
    }
    // A public software's folder lies directly under the drive root, not under the vehicles
    // folder.
    return matchFolder(m_drive, code + QStringLiteral("\\Configure\\Download"));
}

QString OldWebFolders::installedDiagVersion(const QString& code) const
{
    return DeviceFolders::greatestVersionFolder(deviceSoftDir(code), m_iniSuffix);
}

QString OldWebFolders::installedVersion(const QString& code) const
{
    return DeviceFolders::downloadIniVersion(publicSoftDir(code));
}
