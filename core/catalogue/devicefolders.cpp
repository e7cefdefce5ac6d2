/*
 * Builds the native paths where one device's software lives on the chosen drive, and reads the
 * versions installed there. A DeviceFolders value holds the drive, device kind, serial number and
 * install root. onDrive turns a Windows-style tail into a path on the drive, and m_kind picks the
 * tail in deviceSoftBase, vehiclesDir and publicSoftDir. Public software versions come from the
 * DOWNLOAD.ini under publicSoftDir; diagnostic versions are the greatest "V..." folder that holds
 * the language's INI file, found by listing the folder directly or through a FolderLookup shared
 * across a merge. Package ids and serial numbers must pass isSafePathName before they name a
 * folder.
 */
#include "devicefolders.h"

#include "cudisksearch.h"
#include "folderlookup.h"
#include "currentvalues.h"
#include "installroot.h"
#include "safepathname.h"
#include "versionorder.h"
#include "winpath.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <climits>

DeviceFolders::DeviceFolders()
    : m_kind(0)
{
}

DeviceFolders::DeviceFolders(const QString& drive, int deviceKind, const QString& serialNo, const QString& installRoot)
    : m_drive(drive)
    , m_kind(deviceKind)
    , m_serialNo(serialNo)
    , m_installRoot(WinPath::toNative(installRoot))
{
    // Trailing separators are stripped so onDrive can join with a single '/'. The loop keeps at
    // least one character, so "/media/usb//" becomes "/media/usb" while a drive of "/" stays "/".
    while (m_drive.size() > 1 && (m_drive.endsWith(QLatin1Char('/')) || m_drive.endsWith(QLatin1Char('\\'))))
        m_drive.chop(1);
}

DeviceFolders DeviceFolders::current()
{
    QString drive;
    // Any state other than DriveReady (none, not chosen, removed) leaves the drive empty, which
    // makes every path of the value empty, so nothing counts as installed. targetDrive opens no
    // dialog, so this can run in a worker thread.
    if (theUDiskSearch.targetDrive(&drive) != CUDiskSearch::DriveReady)
        drive.clear();
    return DeviceFolders(drive, currentProductType, currentSerialNo, InstallRoot::root());
}

QString DeviceFolders::onDrive(const QString& windowsTail) const
{
    QString tail = WinPath::toNative(windowsTail);
    // Separators left at either end after conversion are dropped, so the tail joins with exactly
    // one '/'; an empty tail names the drive itself.
    while (tail.startsWith(QLatin1Char('/')))
        tail.remove(0, 1);
    while (tail.endsWith(QLatin1Char('/')))
        tail.chop(1);
    // A root drive would otherwise give "//" before the tail.
    if (m_drive == QLatin1String("/"))
        return QStringLiteral("/") + tail;
    return tail.isEmpty() ? m_drive : m_drive + QLatin1Char('/') + tail;
}

bool DeviceFolders::serialIsUsable() const
{
    // Kind 2 uses the serial number as a folder name; one that isSafePathName rejects makes those
    // folders empty, with a warning.
    if (isSafePathName(m_serialNo))
        return true;
    qWarning().noquote() << "Serial number" << m_serialNo << "cannot name a folder; no device folder used";
    return false;
}

QString DeviceFolders::deviceSoftDir(int vehicleType, int area, const QString& softPackageID) const
{
    const QString folder = deviceSoftPath(vehicleType, area, softPackageID);
    if (folder.isEmpty())
        return QString();
    const QFileInfo info(folder);
    // Only an existing directory counts; the result is its absolute path.
    return info.isDir() ? info.absoluteFilePath() : QString();
}

QString DeviceFolders::deviceSoftPath(int vehicleType, int area, const QString& softPackageID) const
{
    // These checks repeat deviceSoftBase's so that a rejected call returns before the package id
    // test and its warning.
    if (vehicleType < 1 || vehicleType > 3 || area < 1 || softPackageID.isEmpty())
        return QString();
    if (!isSafePathName(softPackageID)) {
        qWarning().noquote() << "Package id" << softPackageID << "cannot name a folder; treated as not installed";
        return QString();
    }
    // The path is built whether or not it exists, since installation creates it.
    return deviceSoftPathIn(deviceSoftBase(vehicleType, area), softPackageID);
}

QString DeviceFolders::deviceSoftBase(int vehicleType, int area) const
{
    // An empty drive means no USB disk, so there is no base folder.
    if (vehicleType < 1 || vehicleType > 3 || area < 1 || m_drive.isEmpty())
        return QString();

    QString base;
    switch (m_kind) {
    case 1:
        // "The install root without its drive" on Windows: here the root's
        // last folder name.
        base = onDrive(QFileInfo(m_installRoot).fileName() + QStringLiteral("\\Diagnostic"));
        break;
    case 2:
        // An unusable serial number names no folder, so kind 2 has no base.
        if (!serialIsUsable())
            return QString();
        base = onDrive(QStringLiteral("cnostrel\\") + m_serialNo + QStringLiteral("\\Diagnostic"));
        break;
    case 3:
        base = onDrive(QStringLiteral("\\HUX\\VORNDALE"));
        break;
    case 4:
        base = onDrive(QStringLiteral("\\HUX"));
        break;
    default:
        return QString();
    }

    // Only kind 1 splits the folder by area: kind 1 with area 3 gives the tail "\Vehicles\USA".
    // Areas above 5 under kind 1, and every area under kinds 2 to 4, share the plain Vehicles
    // folder.
    QString tail = QStringLiteral("\\Vehicles");
    if (m_kind == 1) {
        switch (area) {
        case 1: tail += QStringLiteral("\\Europe"); break;
        case 2: tail += QStringLiteral("\\China"); break;
        case 3: tail += QStringLiteral("\\USA"); break;
        case 4: tail += QStringLiteral("\\Asia"); break;
        case 5: tail += QStringLiteral("\\Common"); break;
        default: break;
        }
    }
    // mid(1) drops the tail's leading separator because a '/' is joined in front; cleanPath then
    // folds doubled separators and dot segments.
    return QDir::cleanPath(QDir(base).absolutePath() + QLatin1Char('/') + WinPath::toNative(tail).mid(1));
}

QString DeviceFolders::deviceSoftPathIn(const QString& base, const QString& softPackageID) const
{
    // A safe package id is one plain name: nothing in it that cleaning the
    // whole path would change.
    if (base.isEmpty() || !isSafePathName(softPackageID))
        return QString();
    // Kind 4 prefixes the package id with "MK": id "123" gives base + "/MK123".
    return base + QLatin1Char('/') + (m_kind == 4 ? QStringLiteral("MK") + softPackageID : softPackageID);
}

QString DeviceFolders::installedDiagVersionIn(const QString& base, int vehicleType, int area,
                                              const QString& softPackageID, int lang, FolderLookup* lookup) const
{
    if (vehicleType < 1 || vehicleType > 3 || area < 1 || softPackageID.isEmpty())
        return QString();
    if (!isSafePathName(softPackageID)) {
        qWarning().noquote() << "Package id" << softPackageID << "cannot name a folder; treated as not installed";
        return QString();
    }
    const QString folder = deviceSoftPathIn(base, softPackageID);
    // The lookup is asked about the part of the path after base and its '/', so one listing of
    // base answers many packages.
    if (folder.isEmpty() || !lookup->isDir(base, folder.mid(base.size() + 1)))
        return QString();
    // An unknown language gives an empty suffix, so the file looked for is just "INI_".
    return lookup->greatestVersionFolder(folder, langFileSuffix(lang));
}

QString DeviceFolders::vehiclesDir() const
{
    if (m_drive.isEmpty())
        return QString();
    QString folder;
    switch (m_kind) {
    case 2:
        if (!serialIsUsable())
            return QString();
        folder = onDrive(QStringLiteral("cnostrel\\") + m_serialNo + QStringLiteral("\\Diagnostic\\Vehicles"));
        break;
    case 3:
        folder = onDrive(QStringLiteral("\\HUX\\VORNDALE\\Vehicles"));
        break;
    case 4:
        folder = onDrive(QStringLiteral("\\HUX\\Vehicles"));
        break;
    // Kind 1, and any kind outside 2 to 4, has no vehicles folder here.
    default:
        return QString();
    }
    const QFileInfo info(folder);
    return info.isDir() ? info.absoluteFilePath() : QString();
}

QString DeviceFolders::publicSoftDir(const QString& softPackageID) const
{
    // Without a lookup, the existence check goes straight to the file system.
    return publicSoftDir(softPackageID, nullptr);
}

QString DeviceFolders::publicSoftDir(const QString& softPackageID, FolderLookup* lookup) const
{
    if (m_drive.isEmpty() || softPackageID.isEmpty())
        return QString();
    if (!isSafePathName(softPackageID)) {
        qWarning().noquote() << "Package id" << softPackageID << "cannot name a folder; treated as not installed";
        return QString();
    }
    // Public packages unpack into the device kind's install folder, each
    // under its package id with its version file in Configure\Download.
    const QString below = softPackageID + QStringLiteral("\\Configure\\Download");
    QString folder;
    switch (m_kind) {
    case 1:
        // Kind 1 keeps public packages under the install root, not on the drive; an empty drive
        // still returns empty above.
        folder = m_installRoot + QLatin1Char('/') + WinPath::toNative(below);
        break;
    case 2:
        folder = onDrive(QStringLiteral("cnostrel\\newestDownload\\Mirun\\") + below);
        break;
    case 3:
    case 4:
        folder = onDrive(below);
        break;
    default:
        return QString();
    }
    const QFileInfo info(folder);
    // The package's folder is looked up in the install folder's listing.
    const QString nativeBelow = WinPath::toNative(below);
    // baseLength is the length of the install folder, which is the whole path minus the tail and
    // the '/' joining them. With a 10-character install folder and a 20-character tail, the path
    // has 31 characters and baseLength is 10, where that '/' sits.
    const int baseLength = folder.size() - nativeBelow.size() - 1;
    // The lookup is used only when the path really is install folder + '/' + tail. A drive of "/"
    // gives baseLength 0, so its existence is checked by QFileInfo instead.
    if (lookup && baseLength > 0 && folder.endsWith(nativeBelow) && folder.at(baseLength) == QLatin1Char('/'))
        return lookup->isDir(folder.left(baseLength), nativeBelow) ? info.absoluteFilePath() : QString();
    return info.isDir() ? info.absoluteFilePath() : QString();
}

QString DeviceFolders::normaliseVersion(const QString& version)
{
    // Example: "v 1.02" becomes "V1.02" and "2.0" becomes "V2.0"; an empty text stays empty, so
    // "not installed" remains empty.
    QString v = version.toUpper();
    v.remove(QLatin1Char(' '));
    if (!v.isEmpty() && !v.startsWith(QLatin1Char('V')))
        v.prepend(QLatin1Char('V'));
    return v;
}

QString DeviceFolders::installedVersion(const QString& softPackageID) const
{
    return downloadIniVersion(publicSoftDir(softPackageID));
}

QString DeviceFolders::installedVersion(const QString& softPackageID, FolderLookup* lookup) const
{
    return downloadIniVersion(publicSoftDir(softPackageID, lookup));
}

QString DeviceFolders::downloadIniVersion(const QString& folder)
{
    if (folder.isEmpty())
        return QString();
    const QSettings ini(folder + QStringLiteral("/DOWNLOAD.ini"), QSettings::IniFormat);
    // A missing file or key gives an invalid value whose text is empty, so the version is empty.
    const QVariant value = ini.value(QStringLiteral("/Info/Version"));
    // An unquoted comma makes the INI reader split the value; keep it whole.
    const QString text = value.type() == QVariant::StringList ? value.toStringList().join(QLatin1Char(','))
                                                               : value.toString();
    return normaliseVersion(text);
}

QString DeviceFolders::installedDiagVersion(int vehicleType, int area, const QString& softPackageID, int lang) const
{
    // deviceSoftDir is empty when the folder is missing, which makes the version empty.
    return greatestVersionFolder(deviceSoftDir(vehicleType, area, softPackageID), langFileSuffix(lang));
}

QString DeviceFolders::greatestVersionFolder(const QString& folder, const QString& iniSuffix)
{
    if (folder.isEmpty())
        return QString();
    const QString iniName = QStringLiteral("/INI_") + iniSuffix;
    QString best;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        // Only directories whose names start with V or v count; files named "V..." are skipped.
        if (!entry.isDir() || !entry.fileName().startsWith(QLatin1Char('V'), Qt::CaseInsensitive))
            continue;
        // A version folder without the language's INI file does not count as installed for that
        // language.
        if (!QFileInfo::exists(entry.absoluteFilePath() + iniName))
            continue;
        // Upper-cased so that "v2.1" and "V2.1" give the same answer.
        const QString candidate = entry.fileName().toUpper();
        if (best.isEmpty() || compareVersions(candidate, best) > 0)
            best = candidate;
    }
    return best;
}

QString DeviceFolders::langFileSuffix(int lang)
{
    // Ids 1 to 20, 221 and 1001 to 1003 have suffixes; any other id gives an empty suffix.
    switch (lang) {
    case 1002: return QStringLiteral("CN");
    case 1001: return QStringLiteral("EN");
    case 221: return QStringLiteral("HK");
    case 1: return QStringLiteral("DE");
    case 2: return QStringLiteral("JP");
    case 1003: return QStringLiteral("IT");
    case 3: return QStringLiteral("RU");
    case 4: return QStringLiteral("FR");
    case 5: return QStringLiteral("ES");
    case 6: return QStringLiteral("PT");
    case 7: return QStringLiteral("PL");
    case 8: return QStringLiteral("TR");
    case 9: return QStringLiteral("NL");
    case 10: return QStringLiteral("EL");
    case 11: return QStringLiteral("HU");
    case 12: return QStringLiteral("AR");
    case 13: return QStringLiteral("DA");
    case 14: return QStringLiteral("KO");
    case 15: return QStringLiteral("FA");
    case 16: return QStringLiteral("RO");
    case 17: return QStringLiteral("SR");
    case 18: return QStringLiteral("FI");
    case 19: return QStringLiteral("SV");
    case 20: return QStringLiteral("CS");
    default: return QString();
    }
}

int DeviceFolders::leadingNumber(const QByteArray& text)
{
    int i = 0;
    // The text is parsed as leading C whitespace, one optional sign, then digits. Any other
    // character stops the parse, so "abc" and " +" give 0.
    while (i < text.size() && (text.at(i) == ' ' || text.at(i) == '\t' || text.at(i) == '\n' || text.at(i) == '\r'
                               || text.at(i) == '\v' || text.at(i) == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == '+' || text.at(i) == '-')) {
        negative = text.at(i) == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text.at(i) >= '0' && text.at(i) <= '9'; ++i) {
        value = value * 10 + (text.at(i) - '0');
        // The magnitude is capped at INT_MAX + 1 while digits accumulate, so a long digit run
        // cannot overflow. "99999999999" gives INT_MAX, "-99999999999" gives INT_MIN, and
        // "-2147483648" gives exactly INT_MIN.
        if (value > INT_MAX)
            value = qint64(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}
