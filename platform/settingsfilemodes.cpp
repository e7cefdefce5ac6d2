#include "settingsfilemodes.h"

#include <QByteArray>
#include <QDebug>
#include <QAtomicInteger>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QVector>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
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

using SettingsFileModes::sayOnce;

// A file opened as a path only: fchmod refuses such a descriptor, so the
// mode changes through /proc's link to it, which leads to what was opened;
// without /proc, through its name while it still leads there (in a trusted
// root no other user can put another file under it).
int changeModeOf(const Opened& file, mode_t mode, const InstallRootTrust::ModeChange& change)
{
    if (SettingsFileModes::fileCall(SettingsFileModes::FileCall::Mode, file.path) != 0)
        return -1;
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
SettingsFileModes::FileCallHook g_fileCallHook;
SettingsFileModes::ProcessFilter g_processFilter;

// Whether the look for the user's connections may see the process.
bool visible(qint64 pid)
{
    SettingsFileModes::ProcessFilter filter;
    {
        QMutexLocker lock(&g_seamLock);
        filter = g_processFilter;
    }
    return !filter || filter(pid);
}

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
    qint64 pid = 0; // Held: the process holding the lock, when the list names one
    qint64 opener = 0; // Held by a lock the list names no process of: one of the user's that has the file open
    qint64 unreadable = 0; // Unsure: the user's process holding the lock, whose descriptors cannot be read
    QString why;    // Unsure: what cannot be told
};

// A lock as the kernel's lists write it, without the number the list gives
// it ("OFDLCK ADVISORY READ -1 fe:01:5678 128 128"); empty for a line that
// is no lock.
QByteArray lockOf(const QByteArray& line)
{
    const QByteArray simple = line.simplified();
    const int cut = simple.indexOf(": ");
    return cut > 0 ? simple.mid(cut + 2) : QByteArray();
}

// What a descriptor's fdinfo tells: whether it is opened as a path only
// (O_PATH), for reading only, and whether its open file description owns
// lock ("lock:" lines). False where it cannot be read (closed meanwhile, or
// unreadable).
struct Described
{
    bool pathOnly = false;
    bool readOnly = false;
    bool locked = false;
};

bool describe(const QByteArray& process, const char* fd, const QByteArray& lock, Described* d)
{
    QByteArray info;
    if (!readList("/proc/" + process + "/fdinfo/" + fd, &info))
        return false;
    for (const QByteArray& line : info.split('\n')) {
        if (line.startsWith("flags:")) {
            const qulonglong flags = line.mid(6).trimmed().toULongLong(nullptr, 8);
            d->pathOnly = flags & O_PATH;
            d->readOnly = (flags & O_ACCMODE) == O_RDONLY;
        } else if (!lock.isEmpty() && !d->locked && line.startsWith("lock:")) {
            d->locked = lockOf(line.mid(5)) == lock;
        }
    }
    return true;
}

// Whether a descriptor of a process counts as its hold on a file: not one
// opened as a path only, which reads and locks nothing (an opening's own
// judgement holds such descriptors); and where lock is given, one whose
// fdinfo lists that lock on it.
bool holds(const QByteArray& process, const char* fd, const QByteArray& lock)
{
    Described d;
    if (!describe(process, fd, lock, &d))
        return lock.isEmpty(); // the path alone tells
    return !d.pathOnly && (lock.isEmpty() || d.locked);
}

// Each descriptor of a process ("self" or its number) that leads to a file
// (its name in /proc/<pid>/fd, what stat says of it), until each returns
// false; false where the descriptors cannot be read.
bool forEachDescriptor(const QByteArray& process, const std::function<bool(const char* fd, const struct stat& st)>& each)
{
    const QByteArray folder = "/proc/" + process + "/fd";
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    while (const struct dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        struct stat st;
        if (::stat((folder + '/' + entry->d_name).constData(), &st) == 0 && !each(entry->d_name, st))
            break;
    }
    ::closedir(dir);
    return true;
}

// Whether a process ("self" or its number) has one of files open, through
// a descriptor that reads or writes (what a connection holds) and, where
// lock is given, owns that lock: the index of the first found, -1 none, -2
// its descriptors cannot be read. What a descriptor leads to is told by
// device and inode as stat gives them, which tell btrfs subvolumes apart
// where the list of locks does not; its fdinfo is read only then.
int openIn(const QByteArray& process, const QVector<const Opened*>& files, const QByteArray& lock = QByteArray())
{
    int found = -1;
    const bool read = forEachDescriptor(process, [&](const char* fd, const struct stat& st) {
        for (int f = 0; f < files.size() && found < 0; ++f) {
            if (sameFile(st, files.at(f)->st) && holds(process, fd, lock))
                found = f;
        }
        return found < 0;
    });
    return read ? found : -2;
}

// The effective user of a process, as its status says; false when it is
// gone or says nothing.
bool userOf(qint64 pid, uid_t* uid)
{
    QByteArray status;
    if (!readList("/proc/" + QByteArray::number(pid) + "/status", &status))
        return false;
    for (const QByteArray& line : status.split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        bool ok = false;
        *uid = uid_t(ids.value(1).toULong(&ok));
        return ok;
    }
    return false;
}

// The process the last look found: while a move waits for it, each opening
// looks there first, not through every process.
QAtomicInteger<qint64> g_lastOpener(0);

// Looks at each live process of the user's own that this /proc shows and
// the seam lets be seen: this one first, then the one found last, then the
// others, until look (its number, its name under /proc) returns true; the
// number of that one, 0 none.
qint64 forEachOwnProcess(const std::function<bool(qint64 pid, const QByteArray& process)>& look)
{
    const uid_t me = ::geteuid();
    const qint64 self = ::getpid();
    if (visible(self) && look(self, "self"))
        return self;
    const qint64 last = g_lastOpener.loadAcquire();
    struct stat st;
    const QByteArray lastName = QByteArray::number(last);
    if (last > 0 && last != self && visible(last) && ::stat(("/proc/" + lastName).constData(), &st) == 0
        && st.st_uid == me && look(last, lastName))
        return last;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return 0;
    qint64 found = 0;
    while (const struct dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        const QByteArray pid(entry->d_name);
        bool numeric = false;
        const qint64 number = pid.toLongLong(&numeric);
        if (!numeric || number == self || number == last || !visible(number)
            || ::stat(("/proc/" + pid).constData(), &st) != 0 || st.st_uid != me)
            continue;
        if (look(number, pid)) {
            found = number;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

// The first process of the user's own, this one first, then the one found
// last, that has one of files open (not as a path only); 0 none. Only the
// user's processes are looked into: /proc/<pid> belongs to the process's
// user, and another user's descriptors cannot be read anyway. One whose
// descriptors cannot be read (not dumpable) or that lives in a pid
// namespace this /proc does not show is missed. *which: the index of the
// file it has open. lock: as openIn() takes it.
qint64 ownOpener(const QVector<const Opened*>& files, int* which, const QByteArray& lock = QByteArray())
{
    const qint64 opener = forEachOwnProcess([&](qint64, const QByteArray& process) {
        const int found = openIn(process, files, lock);
        if (found >= 0)
            *which = found;
        return found >= 0;
    });
    g_lastOpener.storeRelease(opener);
    return opener;
}

// Who holds a lock the list shows on a file of the store's device and
// inode number. Only a process of the user's own that has the file itself
// open holds the store: another user's lock (on a file of theirs that the
// list numbers alike, a btrfs subvolume's, or on the store through a
// descriptor opened while others could read it) holds nothing off. A lock
// the list names a process of is that process's: its user from its status,
// then its descriptors, which must lead to the file itself (device and
// inode as stat tells them). One it names none of (an open file
// description's lock shows -1; a process of another pid namespace 0) is
// held by the user's own only where a process of theirs has the file open
// through a descriptor whose fdinfo lists that very lock: another user's
// lock on a file the list numbers alike holds nothing off, whatever of the
// user's has the store's file open. Only descriptors that lead to the file
// have their fdinfo read.
Hold holderOf(qint64 pid, const Opened& file, const QByteArray& lock)
{
    Hold hold;
    hold.file = file.path;
    const QVector<const Opened*> one{ &file };
    uid_t uid = 0;
    if (pid > 0 && !visible(pid))
        return Hold();
    if (pid > 0 && userOf(pid, &uid)) {
        if (uid != ::geteuid())
            return Hold();
        const int found = openIn(QByteArray::number(pid), one);
        if (found == -1)
            return Hold(); // a file of the same numbers elsewhere
        if (found == -2) {
            hold.state = Hold::Unsure;
            hold.unreadable = pid;
            hold.why = QStringLiteral("process %1 of the user's holds a lock numbered as %2, and what it has open "
                                      "cannot be read")
                           .arg(QString::number(pid), file.path);
            return hold;
        }
        hold.state = Hold::Held;
        hold.pid = pid;
        return hold;
    }
    int which = 0;
    hold.opener = ownOpener(one, &which, lock);
    hold.state = hold.opener > 0 ? Hold::Held : Hold::Free;
    return hold;
}

// Whether a connection of the user's own holds the store. SQLite keeps a
// lock on the log's index ("-shm", shared memory of the live connections)
// for as long as a connection has it open, and one on the store during a
// transaction (for good in exclusive locking mode). The kernel's list of
// locks is read, not the files: opening and closing a descriptor of either
// would drop every lock this process's own connections hold on it. A lock
// counts when it is on one of the files: its device and inode, and a
// holder of the user's own (holderOf). Where a file's device cannot be
// told, a lock of its inode number on any device is judged by its holder
// alone, and where the list cannot be read, the store counts as held: the
// answer errs towards held only there. Telling a holder reads its status
// and descriptors, and for a lock of no process the descriptors of every
// process of the user's: on this path alone, taken when a side file cannot
// be written.
// Each lock the kernel's list shows on one of files (its device and inode,
// or its inode alone where the device cannot be told), once per holder and
// file: each(pid, index of the file, the lock) until it returns false. pid:
// the holder the list names, 0 or less for none. False when the list
// cannot be read.
bool forEachLock(const QVector<Opened>& files,
                 const std::function<bool(qint64 pid, int file, const QByteArray& lock)>& each)
{
    QByteArray list;
    if (!readList(kernelList("locks", "/proc/locks"), &list))
        return false;
    const QVector<LockKey> keys = keysOf(files);
    // Each holder is told once a file: a process the list names by its
    // number, a lock of no process by the lock itself.
    QSet<QPair<QByteArray, int>> told;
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
            const qint64 pid = i > 0 ? fields.at(i - 1).toLongLong() : 0;
            for (int f = 0; f < keys.size(); ++f) {
                const LockKey& key = keys.at(f);
                if (key.inode != inode || (key.deviceKnown && (key.major != major || key.minor != minor)))
                    continue;
                const QByteArray holderKey = pid > 0 ? QByteArray::number(pid) : lockOf(line);
                if (told.contains({ holderKey, f }))
                    continue;
                told.insert({ holderKey, f });
                if (!each(pid, f, lockOf(line)))
                    return true;
            }
        }
    }
    return true;
}

Hold held(const QVector<Opened>& files)
{
    Hold hold;
    // Of several files held, the last of them is named: the index, whose
    // lock a connection keeps for its life, before the store, locked by a
    // transaction.
    int named = -1;
    const bool listed = forEachLock(files, [&](qint64 pid, int f, const QByteArray& lock) {
        if (hold.state == Hold::Held && f <= named)
            return true;
        const Hold holder = holderOf(pid, files.at(f), lock);
        if (holder.state == Hold::Held) {
            named = f;
            hold = holder;
        } else if (holder.state == Hold::Unsure && hold.state == Hold::Free) {
            hold = holder;
        }
        return true;
    });
    if (!listed) {
        hold.state = Hold::Unsure;
        hold.why = QStringLiteral("the list of locks, /proc/locks, cannot be read");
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
        return QStringLiteral("another connection holds the store (a lock on %1, which process %2 has open)")
            .arg(hold.file, QString::number(hold.opener));
    return QStringLiteral("another connection may hold the store (%1)").arg(hold.why);
}

// Devices, each with its file system's type, where the mount decides who
// may read a file (FAT, exFAT: a change of mode did not take, or a file
// made owner-only did not come out so). The type tells a stick mounted
// later under the same device number apart.
QMutex g_mountLock;
QSet<QPair<quint64, qint64>> g_mountDecides;

bool mountKeyOf(const QByteArray& path, int fd, QPair<quint64, qint64>* key)
{
    struct stat st;
    struct statfs fs;
    if (fd >= 0 ? (::fstat(fd, &st) != 0 || ::fstatfs(fd, &fs) != 0)
                : (::lstat(path.constData(), &st) != 0 || ::statfs(path.constData(), &fs) != 0))
        return false;
    *key = { quint64(st.st_dev), qint64(fs.f_type) };
    return true;
}

// The stores whose files others could read at keep()'s last look, their
// move unrecorded, and why.
QMutex g_unrecordedLock;
QHash<QString, QString> g_unrecorded;

void noteUnrecorded(const QString& store, const QString& why)
{
    QMutexLocker lock(&g_unrecordedLock);
    if (why.isEmpty())
        g_unrecorded.remove(store);
    else
        g_unrecorded.insert(store, why);
}

// Whether the file's device is among those where the mount decides, once
// it is put in (Remember) or taken out (Forget) as asked.
enum class Mounts { Ask, Remember, Forget };

bool mountDecidesOn(const QByteArray& path, int fd, Mounts what = Mounts::Ask)
{
    QPair<quint64, qint64> key;
    if (!mountKeyOf(path, fd, &key))
        return false;
    QMutexLocker lock(&g_mountLock);
    if (what == Mounts::Remember)
        g_mountDecides.insert(key);
    else if (what == Mounts::Forget)
        g_mountDecides.remove(key);
    return g_mountDecides.contains(key);
}

// The record that the store is owed a move: made now (owner-only, empty, as
// durable as the change of mode that follows it; *made set), or a record of
// ours there already. Empty when it is there, else why not; where a record
// made owner-only does not come out so, the mount decides who reads there:
// none is kept, *mountDecides is set, and that is remembered.
QString recordMove(const QString& store, bool* made, bool* mountDecides)
{
    using SettingsFileModes::FileCall;
    using SettingsFileModes::fileCall;
    const QString path = SettingsFileModes::moveRecord(store);
    const QByteArray record = QFile::encodeName(path);
    const int fd = fileCall(FileCall::Create, path) == 0
                       ? ::open(record.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, OwnerOnly)
                       : -1;
    if (fd < 0) {
        const int error = errno;
        struct stat st;
        if (error == EEXIST && ::lstat(record.constData(), &st) == 0 && SettingsFileModes::isMoveRecord(st))
            return QString();
        if (error == EEXIST)
            return QStringLiteral("%1 is there, and is not a record of the program's (a regular file of the user's "
                                  "with one name): remove it")
                .arg(path);
        return QStringLiteral("%1 cannot be made (%2)").arg(path, errorText(error));
    }
    // Whatever the umask took away.
    ::fchmod(fd, OwnerOnly);
    struct stat st;
    if (::fstat(fd, &st) == 0 && (st.st_mode & 07777) != OwnerOnly) {
        mountDecidesOn(record, fd, Mounts::Remember);
        ::close(fd);
        ::unlink(record.constData());
        *mountDecides = true;
        return QString();
    }
    // On disk, its name too, before any mode changes: else a power loss
    // could keep a change of mode and lose the record of the move it owes.
    // Where either cannot be synced, the record goes and no mode changes.
    const int cut = record.lastIndexOf('/');
    const QByteArray folderName = cut > 0 ? record.left(cut) : QByteArray(".");
    int unsynced = fileCall(FileCall::Sync, path) == 0 && ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (unsynced == 0) {
        const int folder = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        unsynced = folder >= 0 && fileCall(FileCall::SyncFolder, QFile::decodeName(folderName)) == 0
                           && ::fsync(folder) == 0
                       ? 0
                       : errno;
        if (folder >= 0)
            ::close(folder);
    }
    if (unsynced != 0) {
        ::unlink(record.constData());
        return QStringLiteral("%1 cannot be synced to disk (%2)").arg(path, errorText(unsynced));
    }
    *made = true;
    return QString();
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

    // A file others could read may be open in another user's process, and
    // a change of mode keeps out only later openings: the store is owed a
    // move to a fresh file (qrxsettingsmove.cpp makes it). The record of it
    // is made before any mode changes, so a kill between the two forgets
    // nothing; where it cannot be made, no mode changes (every later opening
    // would find nothing to move), and the next opening tries again. Where
    // the mount decides who reads (FAT), nothing moves, and no record is
    // made once this process has seen a change of mode not take there.
    bool exposed = false;
    for (const Opened& file : qAsConst(files))
        exposed = exposed || (file.st.st_mode & (S_IRGRP | S_IROTH));
    bool mountDecides = exposed && mountDecidesOn(first.native, storeFd);
    bool recorded = false;
    const QString unrecorded = exposed && !mountDecides ? recordMove(store, &recorded, &mountDecides) : QString();
    noteUnrecorded(store, unrecorded);
    if (!unrecorded.isEmpty()) {
        for (const Opened& file : qAsConst(files)) {
            if (file.st.st_mode & (S_IRGRP | S_IROTH))
                sayOnce(QStringLiteral("settings.dat: %1 (mode %2) can be read by other users, and stays so for now: "
                                       "a descriptor one of them opens reads what is written to it, so its mode "
                                       "changes only once its move to a fresh file is recorded, and %3; the next "
                                       "opening tries again")
                            .arg(file.path, modeText(file.st.st_mode), unrecorded));
        }
        for (int fd : qAsConst(sides))
            ::close(fd);
        return;
    }

    bool widen = false;
    for (const Opened& file : qAsConst(files))
        widen = widen || (file.side && storeWritable && (file.st.st_mode & OwnerOnly) != OwnerOnly);
    const Hold hold = widen ? held(files) : Hold();
    const bool mayWiden = widen && hold.state == Hold::Free;
    bool owed = false;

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
            mountDecidesOn(file.native, file.fd, Mounts::Remember);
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
        owed = owed || ((now & (S_IRGRP | S_IROTH)) && then == wanted);
    }
    for (int fd : qAsConst(sides))
        ::close(fd);
    if (owed && mountDecides) {
        // Modes change here after all (another file system under the same
        // numbers): the move is recorded late rather than never.
        mountDecidesOn(first.native, storeFd, Mounts::Forget);
        bool again = false;
        const QString why = recordMove(store, &recorded, &again);
        noteUnrecorded(store, why);
        if (!why.isEmpty())
            sayOnce(QStringLiteral("settings.dat: %1 could be read by other users, and its move to a fresh file "
                                   "cannot be recorded: %2")
                        .arg(store, why));
    }
    if (recorded && !owed)
        ::unlink(QFile::encodeName(moveRecord(store)).constData());
}

QString SettingsFileModes::unrecordedMove(const QString& store)
{
    QMutexLocker lock(&g_unrecordedLock);
    return g_unrecorded.isEmpty() ? QString() : g_unrecorded.value(store);
}

bool SettingsFileModes::isMoveRecord(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

bool SettingsFileModes::mountDecides(const QString& path)
{
    return mountDecidesOn(QFile::encodeName(path), -1);
}

QString SettingsFileModes::moveRecord(const QString& store)
{
    return store + QLatin1String("-move");
}

namespace {

// What a process has of the store: the store (or its journal) open for
// writing, or for reading only, and whether it has the move's record open.
struct Holding
{
    int writing = -1; // the index of the file it writes, -1 none
    int reading = -1; // of the file it only reads
    bool record = false;
};

// Looks through a process's descriptors once; false where they cannot be
// read.
bool holdingOf(const QByteArray& process, const QVector<Opened>& files, const struct stat& record, Holding* holding)
{
    return forEachDescriptor(process, [&](const char* fd, const struct stat& st) {
        const bool isRecord = record.st_ino != 0 && sameFile(st, record);
        int file = -1;
        for (int f = 0; f < files.size() && file < 0 && !isRecord; ++f) {
            if (sameFile(st, files.at(f).st))
                file = f;
        }
        if (!isRecord && file < 0)
            return true;
        // Where the fdinfo cannot be read, the path alone tells: it writes.
        Described d;
        const bool described = describe(process, fd, QByteArray(), &d);
        if (described && d.pathOnly)
            return true;
        const bool onlyReads = described && d.readOnly;
        if (isRecord) {
            // Kept for reading (an opening or a move holds it for writing).
            holding->record = holding->record || onlyReads;
        } else if (!onlyReads) {
            holding->writing = file;
        } else if (holding->reading < 0) {
            holding->reading = file;
        }
        return holding->writing < 0;
    });
}

} // namespace

QString SettingsFileModes::ownOpening(const QString& store, bool* writes)
{
    *writes = false;
    QVector<Opened> files;
    for (const char* suffix : { "", "-journal", "-wal", "-shm" }) {
        Opened file;
        file.path = store + QLatin1String(suffix);
        file.native = QFile::encodeName(file.path);
        file.fd = ::open(file.native.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (file.fd >= 0 && ::fstat(file.fd, &file.st) == 0 && S_ISREG(file.st.st_mode))
            files.append(file);
        else if (file.fd >= 0)
            ::close(file.fd);
    }
    const auto closeAll = [&files] {
        for (const Opened& file : qAsConst(files))
            ::close(file.fd);
    };
    // A connection that writes has the store open for writing, for its whole
    // life (and a rollback journal while it writes); one that can only read
    // has the store open for reading (SQLite opens the log and the index for
    // writing all the same). A connection of this library that can only read
    // while the move waits keeps the record open: it follows the move.
    QVector<Opened> stores;
    for (const Opened& file : qAsConst(files)) {
        if (!file.native.endsWith("-shm") && !file.native.endsWith("-wal"))
            stores.append(file);
    }
    struct stat record = {};
    if (::lstat(QFile::encodeName(moveRecord(store)).constData(), &record) != 0)
        record.st_ino = 0;
    const uid_t me = ::geteuid();
    qint64 holder = 0;
    int holderFile = -1;
    const auto look = [&](qint64 pid, const QByteArray& process) {
        Holding holding;
        if (!holdingOf(process, stores, record, &holding))
            return false;
        if (holding.writing >= 0) {
            *writes = true;
            holder = pid;
            holderFile = holding.writing;
            return true;
        }
        // The first found ends the look, as a writer does: looking on for
        // a writer elsewhere would cost a look through every process at
        // each opening, and where one was missed the opening only reads.
        if (holding.reading >= 0 && !holding.record) {
            holder = pid;
            holderFile = holding.reading;
            return true;
        }
        return false;
    };
    if (!stores.isEmpty())
        forEachOwnProcess(look);
    if (holder > 0) {
        g_lastOpener.storeRelease(holder);
        const QString said = QStringLiteral("process %1 has %2 open%3")
                                 .arg(QString::number(holder), stores.at(holderFile).path,
                                      *writes ? QString() : QStringLiteral(" for reading"));
        closeAll();
        return said;
    }
    // A process whose descriptors cannot be read is missed above; the lock
    // every connection in WAL mode (the store's) keeps on the index while it
    // lives tells of it (where the list cannot be read, nothing does).
    qint64 unreadable = 0;
    QString locked;
    forEachLock(files, [&](qint64 pid, int f, const QByteArray&) {
        uid_t uid = 0;
        if (pid <= 0 || !visible(pid) || !userOf(pid, &uid) || uid != me)
            return true;
        if (openIn(QByteArray::number(pid), { &files.at(f) }) != -2)
            return true;
        unreadable = pid;
        locked = files.at(f).path;
        return false;
    });
    closeAll();
    if (unreadable > 0)
        return QStringLiteral("process %1 of the user's holds a lock on %2, and what it has open cannot be read")
            .arg(QString::number(unreadable), locked);
    return QString();
}

namespace {

QMutex g_saidLock;
QSet<QString> g_said;

} // namespace

void SettingsFileModes::sayOnce(const QString& text)
{
    {
        QMutexLocker lock(&g_saidLock);
        if (g_said.contains(text))
            return;
        g_said.insert(text);
    }
    qWarning().noquote() << text;
}

void SettingsFileModes::setFileCallHook(const FileCallHook& hook)
{
    QMutexLocker lock(&g_seamLock);
    g_fileCallHook = hook;
}

int SettingsFileModes::fileCall(FileCall call, const QString& path)
{
    FileCallHook hook;
    {
        QMutexLocker lock(&g_seamLock);
        hook = g_fileCallHook;
    }
    const int failed = hook ? hook(call, path) : 0;
    if (failed != 0)
        errno = failed;
    return failed;
}

void SettingsFileModes::setProcessFilter(const ProcessFilter& filter)
{
    QMutexLocker lock(&g_seamLock);
    g_processFilter = filter;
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
