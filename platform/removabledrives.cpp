/*
 * Lists the mount points of removable block devices, from a colon-separated folder list in
 * TAVRO_REMOVABLE_DRIVES when that is set, else by parsing /proc/self/mountinfo and checking each
 * /dev source against /sys/block. Paths are normalised so a caller's path compares equal to a
 * listed one; isPresent and freeBytes rescan on every call, and free space comes from a test hook
 * when set, else from statvfs.
 */
#include "removabledrives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <sys/statvfs.h>

namespace {

// Function-local statics: the USB-disk finder searches during static
// initialisation, before globals of this file might be constructed.
QMutex& hookLock()
{
    static QMutex lock;
    return lock;
}

RemovableDrives::FreeSpaceHook& hookSlot()
{
    static RemovableDrives::FreeSpaceHook hook;
    return hook;
}

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
QByteArray unescapeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        // Only a backslash followed by three octal digits is decoded, so "\040" becomes octal 40,
        // a space; anything else is copied as it stands.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            const QByteArray oct = field.mid(i + 1, 3);
            bool ok = oct.size() == 3;
            for (char c : oct)
                ok = ok && c >= '0' && c <= '7';
            if (ok) {
                out.append(char(oct.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return out;
}

bool readsOne(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.readAll().trimmed() == "1";
}

// A block device name ("sdb1", "sdb") is removable when it, or the disk it is
// a partition of, says so under /sys/block.
bool isRemovableDevice(const QString& name, const QString& sysBlockDir)
{
    // Names with a slash or a leading dot are refused so the lookup cannot leave sysBlockDir.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return false;
    const QDir block(sysBlockDir);
    // A whole disk ("sdb") has its own removable file; a partition ("sdb1") does not, so the disk
    // whose folder holds a subfolder of that name is searched for and its flag is used.
    if (QFileInfo::exists(block.filePath(name + QStringLiteral("/removable"))))
        return readsOne(block.filePath(name + QStringLiteral("/removable")));
    const QStringList disks = block.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& disk : disks) {
        if (QFileInfo(block.filePath(disk + QLatin1Char('/') + name)).isDir())
            return readsOne(block.filePath(disk + QStringLiteral("/removable")));
    }
    return false;
}

} // namespace

QString RemovableDrives::normalise(const QString& folder)
{
    if (folder.isEmpty())
        return QString();
    QString p = QDir::cleanPath(QDir(folder).absolutePath());
    // "/media/usb/" becomes "/media/usb", a relative folder is resolved against the current
    // directory, and "/" stays "/".
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QStringList RemovableDrives::parseMountInfo(const QByteArray& mountInfo, const QString& sysBlockDir)
{
    QStringList drives;
    const QList<QByteArray> lines = mountInfo.split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        // id parent major:minor root mountpoint options [optional...] - fstype source superopts
        const int dash = fields.indexOf("-");
        // Lines with fewer than six fields, no separator after the six fixed ones or no source
        // after the filesystem type, such as the empty last line, are skipped.
        if (fields.size() < 6 || dash < 6 || dash + 2 >= fields.size())
            continue;
        if (unescapeMountField(fields.at(3)) != "/")
            continue; // a bind mount of a sub-folder is not a drive
        const QString mountPoint = QFile::decodeName(unescapeMountField(fields.at(4)));
        QString source = QFile::decodeName(unescapeMountField(fields.at(dash + 2)));
        if (!source.startsWith(QLatin1String("/dev/")))
            continue;
        // Symbolic links such as names under /dev/disk/by-id resolve to the real device node,
        // whose name /sys/block knows.
        const QString canonical = QFileInfo(source).canonicalFilePath();
        if (!canonical.isEmpty())
            source = canonical;
        if (!isRemovableDevice(QFileInfo(source).fileName(), sysBlockDir))
            continue;
        const QString drive = normalise(mountPoint);
        drives.removeAll(drive); // a later mount on the same folder hides the earlier one
        drives.append(drive);
    }
    return drives;
}

QStringList RemovableDrives::scan()
{
    if (qEnvironmentVariableIsSet("TAVRO_REMOVABLE_DRIVES")) {
        QStringList drives;
        const QStringList folders = qEnvironmentVariable("TAVRO_REMOVABLE_DRIVES").split(QLatin1Char(':'), Qt::SkipEmptyParts);
        for (const QString& folder : folders) {
            const QString drive = normalise(folder);
            // Only existing folders are kept, each once, in the order given.
            if (QFileInfo(drive).isDir() && !drives.contains(drive))
                drives.append(drive);
        }
        return drives;
    }
    QFile info(QStringLiteral("/proc/self/mountinfo"));
    if (!info.open(QIODevice::ReadOnly))
        return QStringList();
    return parseMountInfo(info.readAll(), QStringLiteral("/sys/block"));
}

bool RemovableDrives::isPresent(const QString& drive)
{
    const QString d = normalise(drive);
    return !d.isEmpty() && scan().contains(d);
}

void RemovableDrives::setFreeSpaceHook(const FreeSpaceHook& hook)
{
    QMutexLocker lock(&hookLock());
    hookSlot() = hook;
}

bool RemovableDrives::freeBytes(const QString& drive, quint64* bytes)
{
    if (!bytes || !isPresent(drive))
        return false;
    // The hook is copied under the lock and called outside it, so a hook may itself call
    // setFreeSpaceHook.
    FreeSpaceHook hook;
    {
        QMutexLocker lock(&hookLock());
        hook = hookSlot();
    }
    if (hook)
        return hook(normalise(drive), bytes);
    // f_bfree counts every free block, including those reserved for the superuser; with 1000 free
    // blocks of 4096 bytes the result is 4,096,000, and f_bsize stands in when f_frsize is zero.
    struct statvfs st;
    if (::statvfs(QFile::encodeName(normalise(drive)).constData(), &st) != 0)
        return false;
    *bytes = quint64(st.f_bfree) * quint64(st.f_frsize ? st.f_frsize : st.f_bsize);
    return true;
}
