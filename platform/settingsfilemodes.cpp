#include "settingsfilemodes.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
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

// Whether a connection holds the store. SQLite keeps a lock on the log's
// index ("-shm", shared memory of the live connections) for as long as a
// connection has it open, and one on the store during a transaction (for
// good in exclusive locking mode). The kernel's list of locks is read, not
// the files: opening and closing a descriptor of either would drop every
// lock this process's own connections hold on it. A lock on a file of the
// same inode number on another file system counts too (a device number as
// stat shows it need not be the one the list shows), so the answer errs
// only towards held; one of a process in a namespace this one cannot see
// is missed, and then a mode changes under a live connection, which
// changes nothing it has open. No list to read counts as held.
bool held(const QVector<ino_t>& inodes)
{
    const int fd = ::open("/proc/locks", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    QByteArray list;
    char buffer[8192];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        list.append(buffer, int(n));
    }
    ::close(fd);
    if (n < 0)
        return true;
    // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128": the one field of
    // three parts is "major:minor:inode".
    for (const QByteArray& line : list.split('\n')) {
        for (const QByteArray& field : line.simplified().split(' ')) {
            const QList<QByteArray> parts = field.split(':');
            bool ok = false;
            const qulonglong inode = parts.size() == 3 ? parts.at(2).toULongLong(&ok) : 0;
            if (ok && inodes.contains(ino_t(inode)))
                return true;
        }
    }
    return false;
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
    if (storeFd < 0 || ::fstat(storeFd, &first.st) != 0 || !S_ISREG(first.st.st_mode))
        return;
    // Root's store (or side file) stays as root keeps it, and so does a file
    // with another name too: a change would change that file.
    const auto ours = [me](const struct stat& st) { return st.st_uid == me && st.st_nlink == 1; };
    const bool storeWritable = ours(first.st) && (first.st.st_mode & S_IWUSR);
    if (ours(first.st))
        files.append(first);
    QVector<int> opened;
    for (const char* suffix : { "-journal", "-wal", "-shm" }) {
        Opened side;
        side.path = store + QLatin1String(suffix);
        side.native = QFile::encodeName(side.path);
        side.side = true;
        side.fd = ::open(side.native.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (side.fd < 0)
            continue;
        opened.append(side.fd);
        if (::fstat(side.fd, &side.st) == 0 && S_ISREG(side.st.st_mode) && ours(side.st))
            files.append(side);
    }

    bool widen = false;
    QVector<ino_t> inodes;
    for (const Opened& file : qAsConst(files)) {
        inodes.append(file.st.st_ino);
        widen = widen || (file.side && storeWritable && (file.st.st_mode & OwnerOnly) != OwnerOnly);
    }
    const bool mayWiden = widen && !held(inodes);

    for (const Opened& file : qAsConst(files)) {
        const mode_t now = file.st.st_mode & 07777;
        mode_t wanted = now & ~AnyoneElse;
        const bool unwritable = file.side && storeWritable && (now & OwnerOnly) != OwnerOnly;
        if (unwritable && !mayWiden)
            sayOnce(QStringLiteral("settings.dat: %1 (mode %2) cannot be written, and another connection may hold "
                                   "the store: the store takes no writes until an opening that none holds makes "
                                   "it writable")
                        .arg(file.path, modeText(now)));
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
    for (int fd : qAsConst(opened))
        ::close(fd);
}
