#include "settingsfilemodes.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QVector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const mode_t OwnerOnly = 0600;
const mode_t AnyoneElse = 0077;

struct Opened
{
    QString path;
    QByteArray native;
    int fd = -1; // opened as a path only
    struct stat st;
    bool side = false;
};

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QString modeText(mode_t mode)
{
    return QStringLiteral("0%1").arg(QString::number(mode & 07777, 8));
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QMutex g_saidLock;
QSet<QString> g_said;

// What would come again at every opening (a store on FAT, one another
// connection holds) is said once a process.
void sayOnce(const QString& text)
{
    {
        QMutexLocker lock(&g_saidLock);
        if (g_said.contains(text))
            return;
        g_said.insert(text);
    }
    qWarning().noquote() << text;
}

// A file opened as a path only: fchmod refuses such a descriptor, so the
// mode changes through /proc's link to it, which leads to what was opened;
// without /proc, through its name while it still leads there (in a trusted
// root no other user can put another file under it).
int changeModeOf(const Opened& file, mode_t mode, const InstallRootTrust::ModeChange& change)
{
    if (change)
        return change(file.fd, mode);
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(file.fd);
    struct stat there;
    if (::stat(proc.constData(), &there) == 0 && sameFile(there, file.st))
        return ::chmod(proc.constData(), mode);
    if (::lstat(file.native.constData(), &there) == 0 && S_ISREG(there.st_mode) && sameFile(there, file.st))
        return ::chmod(file.native.constData(), mode);
    errno = ENOENT;
    return -1;
}

QMutex g_seamLock;
QString g_kernelLists;
SettingsFileModes::OpenedHook g_openedHook;

// A list the kernel keeps, read whole; false when it cannot be read.
bool readList(const QByteArray& path, QByteArray* list)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[8192];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        list->append(buffer, int(n));
    }
    ::close(fd);
    return n == 0;
}

QByteArray kernelList(const char* name, const char* system)
{
    QMutexLocker lock(&g_seamLock);
    return g_kernelLists.isEmpty() ? QByteArray(system) : QFile::encodeName(g_kernelLists) + '/' + name;
}

// A file as the list of locks names it: the device of the super block of
// the file system it is on, and its inode number.
struct LockKey
{
    bool deviceKnown = false;
    quint32 major = 0;
    quint32 minor = 0;
    quint64 inode = 0;
};

// The device as /proc/locks writes it is the super block's, which
// /proc/self/mountinfo gives for each mount; stat's st_dev need not be it
// (a btrfs subvolume, an overlay). The mount is the one the descriptor is
// on, as its fdinfo says.
QVector<LockKey> keysOf(const QVector<Opened>& files)
{
    QHash<QByteArray, QByteArray> devices; // mount id -> "major:minor"
    QByteArray mounts;
    if (readList(kernelList("mountinfo", "/proc/self/mountinfo"), &mounts)) {
        for (const QByteArray& line : mounts.split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() > 2)
                devices.insert(fields.at(0), fields.at(2));
        }
    }
    QVector<LockKey> keys;
    for (const Opened& file : files) {
        LockKey key;
        key.inode = quint64(file.st.st_ino);
        QByteArray info;
        if (readList("/proc/self/fdinfo/" + QByteArray::number(file.fd), &info)) {
            for (const QByteArray& line : info.split('\n')) {
                if (!line.startsWith("mnt_id:"))
                    continue;
                const QList<QByteArray> device = devices.value(line.mid(7).trimmed()).split(':');
                bool majorOk = false;
                bool minorOk = false;
                key.major = device.size() == 2 ? device.at(0).toUInt(&majorOk) : 0;
                key.minor = device.size() == 2 ? device.at(1).toUInt(&minorOk) : 0;
                key.deviceKnown = majorOk && minorOk;
            }
        }
        keys.append(key);
    }
    return keys;
}

// Whether a connection holds the store, and what tells.
struct Hold
{
    enum State { Free, Held, Unsure };
    State state = Free;
    QString file;   // the file a lock is on, Held and Unsure
    qint64 pid = 0; // Held: the process holding it, when the list names one
    QString why;    // Unsure: what cannot be told
};

// Whether a connection holds the store. SQLite keeps a lock on the log's
// index ("-shm", shared memory of the live connections) for as long as a
// connection has it open, and one on the store during a transaction (for
// good in exclusive locking mode). The kernel's list of locks is read, not
// the files: opening and closing a descriptor of either would drop every
// lock this process's own connections hold on it. A lock counts when it is
// on one of the files: its device and inode. Where a file's device cannot
// be told, a lock of its inode number on any device counts, and where the
// list cannot be read, the store counts as held: the answer errs towards
// held only there. One of a process in a namespace this one cannot see is
// missed, and then a mode changes under a live connection, which changes
// nothing it has open.
Hold held(const QVector<Opened>& files)
{
    Hold hold;
    QByteArray list;
    if (!readList(kernelList("locks", "/proc/locks"), &list)) {
        hold.state = Hold::Unsure;
        hold.why = QStringLiteral("the list of locks, /proc/locks, cannot be read");
        return hold;
    }
    const QVector<LockKey> keys = keysOf(files);
    // Of several files held, the last of them is named: the index, whose
    // lock a connection keeps for its life, before the store, locked by a
    // transaction.
    int named = -1;
    // "1: POSIX  ADVISORY  READ 1234 fe:01:5678 128 128": the holder's pid,
    // then the one field of three parts, "major:minor:inode", the device's
    // numbers in hex, the inode's in decimal.
    for (const QByteArray& line : list.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        for (int i = 0; i < fields.size(); ++i) {
            const QList<QByteArray> parts = fields.at(i).split(':');
            if (parts.size() != 3)
                continue;
            bool majorOk = false;
            bool minorOk = false;
            bool inodeOk = false;
            const quint32 major = parts.at(0).toUInt(&majorOk, 16);
            const quint32 minor = parts.at(1).toUInt(&minorOk, 16);
            const quint64 inode = parts.at(2).toULongLong(&inodeOk);
            if (!majorOk || !minorOk || !inodeOk)
                continue;
            for (int f = 0; f < keys.size(); ++f) {
                const LockKey& key = keys.at(f);
                if (key.inode != inode)
                    continue;
                if (key.deviceKnown && key.major == major && key.minor == minor) {
                    if (hold.state == Hold::Held && f <= named)
                        continue;
                    named = f;
                    hold.state = Hold::Held;
                    hold.file = files.at(f).path;
                    hold.pid = i > 0 ? fields.at(i - 1).toLongLong() : 0;
                    hold.why.clear();
                } else if (!key.deviceKnown && hold.state == Hold::Free) {
                    hold.state = Hold::Unsure;
                    hold.file = files.at(f).path;
                    hold.why = QStringLiteral("a lock is on a file numbered %1 on some file system, and which "
                                              "one %2 is on cannot be read from /proc/self")
                                   .arg(QString::number(inode), hold.file);
                }
            }
        }
    }
    return hold;
}

// Why a side file stays unwritable while the store is held, as far as it is
// known.
QString holdText(const Hold& hold)
{
    if (hold.state == Hold::Held && hold.pid > 0)
        return QStringLiteral("another connection holds the store (process %1 holds a lock on %2)")
            .arg(QString::number(hold.pid), hold.file);
    if (hold.state == Hold::Held)
        return QStringLiteral("another connection holds the store (a lock on %1)").arg(hold.file);
    return QStringLiteral("another connection may hold the store (%1)").arg(hold.why);
}

} // namespace

void SettingsFileModes::keep(const QString& store, int storeFd, const InstallRootTrust::ModeChange& change)
{
    const uid_t me = ::geteuid();
    QVector<Opened> files;
    Opened first;
    first.path = store;
    first.native = QFile::encodeName(store);
    first.fd = storeFd;
    SettingsFileModes::OpenedHook opened;
    {
        QMutexLocker lock(&g_seamLock);
        opened = g_openedHook;
    }
    if (storeFd >= 0 && opened)
        opened(store);
    if (storeFd < 0 || ::fstat(storeFd, &first.st) != 0 || !S_ISREG(first.st.st_mode))
        return;
    // Root's store (or side file) stays as root keeps it, and so does a file
    // with another name too: a change would change that file.
    const auto ours = [me](const struct stat& st) { return st.st_uid == me && st.st_nlink == 1; };
    const bool storeWritable = ours(first.st) && (first.st.st_mode & S_IWUSR);
    if (ours(first.st))
        files.append(first);
    QVector<int> sides;
    for (const char* suffix : { "-journal", "-wal", "-shm" }) {
        Opened side;
        side.path = store + QLatin1String(suffix);
        side.native = QFile::encodeName(side.path);
        side.side = true;
        side.fd = ::open(side.native.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (side.fd < 0)
            continue;
        sides.append(side.fd);
        if (opened)
            opened(side.path);
        if (::fstat(side.fd, &side.st) == 0 && S_ISREG(side.st.st_mode) && ours(side.st))
            files.append(side);
    }

    bool widen = false;
    for (const Opened& file : qAsConst(files))
        widen = widen || (file.side && storeWritable && (file.st.st_mode & OwnerOnly) != OwnerOnly);
    const Hold hold = widen ? held(files) : Hold();
    const bool mayWiden = widen && hold.state == Hold::Free;

    for (const Opened& file : qAsConst(files)) {
        const mode_t now = file.st.st_mode & 07777;
        mode_t wanted = now & ~AnyoneElse;
        const bool unwritable = file.side && storeWritable && (now & OwnerOnly) != OwnerOnly;
        if (unwritable && !mayWiden)
            sayOnce(QStringLiteral("settings.dat: %1 (mode %2) cannot be written, and %3: the store takes no writes "
                                   "until an opening that none holds makes it writable")
                        .arg(file.path, modeText(now), holdText(hold)));
        else if (unwritable)
            wanted = (wanted & 0700) | OwnerOnly;
        if (wanted == now)
            continue;
        const int changed = changeModeOf(file, wanted, change);
        const int error = errno;
        struct stat after;
        const mode_t then = ::fstat(file.fd, &after) == 0 ? after.st_mode & 07777 : now;
        const QString why = changed == 0 ? QStringLiteral("the mode does not change there") : errorText(error);
        if (then != wanted && (then & AnyoneElse)) {
            sayOnce(QStringLiteral("settings.dat: %1 (mode %2) can be read by other users, and its mode cannot change "
                                   "(%3): its file system's mount decides who may read it")
                        .arg(file.path, modeText(then), why));
        } else if (then != wanted) {
            sayOnce(QStringLiteral("settings.dat: %1 (mode %2) cannot be made writable (%3): the store takes no "
                                   "writes")
                        .arg(file.path, modeText(then), why));
        } else if (unwritable && mayWiden) {
            qWarning().noquote() << QStringLiteral("settings.dat: %1 (mode %2) could not be written, as a run that "
                                                   "could only read the store leaves it; made owner-only and "
                                                   "writable (%3)")
                                        .arg(file.path, modeText(now), modeText(then));
        } else {
            qWarning().noquote() << QStringLiteral("settings.dat: %1 (mode %2) could be read by other users; made "
                                                   "owner-only (%3)")
                                        .arg(file.path, modeText(now), modeText(then));
        }
    }
    for (int fd : qAsConst(sides))
        ::close(fd);
}

void SettingsFileModes::setKernelLists(const QString& folder)
{
    QMutexLocker lock(&g_seamLock);
    g_kernelLists = folder;
}

void SettingsFileModes::setOpenedHook(const OpenedHook& hook)
{
    QMutexLocker lock(&g_seamLock);
    g_openedHook = hook;
}
