/*
 * Holds flock locks on temporaries through descriptors of their own, and records the device and
 * inode that were locked so isAt can tell whether a path still names that entry. make calls a
 * creator, locks a duplicate of the descriptor it returns, and keeps the entry only if its name
 * still leads to the created inode; otherwise it tries again, up to MakeTries times. makeFolder
 * supplies a creator built on mkdtemp. A process-wide test hook runs between creation and locking.
 */
#include "temporarylock.h"

#include "testseam.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A function-local static shared by every call, so the hook set through setMadeHook is the one
// make() reads.
TestSeam<TemporaryLock::MadeHook>& madeHook()
{
    static TestSeam<TemporaryLock::MadeHook> seam;
    return seam;
}

// Exclusive and non-blocking, retried only when a signal interrupts it. On failure errno is left
// from the last attempt.
int lockNow(int fd)
{
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    return rc;
}

// The file system takes no locks (so no sweep can take an entry there).
bool noLocksHere(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

} // namespace

TemporaryLock::TemporaryLock(const QString& path)
{
    m_fd = tryLock(path);
    if (m_fd < 0)
        qWarning().noquote() << "Cannot lock" << path << ":" << strerror(errno);
    else
        remember(m_fd);
}

TemporaryLock::~TemporaryLock()
{
    release();
}

// The source is left with no descriptor, so its destructor closes nothing that now belongs here.
TemporaryLock::TemporaryLock(TemporaryLock&& other) noexcept
    : m_fd(other.m_fd)
    , m_known(other.m_known)
    , m_device(other.m_device)
    , m_inode(other.m_inode)
{
    other.m_fd = -1;
    other.m_known = false;
}

TemporaryLock& TemporaryLock::operator=(TemporaryLock&& other) noexcept
{
    if (this != &other) {
        // The self check keeps a self-move from closing the descriptor it would then copy.
        release();
        m_fd = other.m_fd;
        m_known = other.m_known;
        m_device = other.m_device;
        m_inode = other.m_inode;
        other.m_fd = -1;
        other.m_known = false;
    }
    return *this;
}

void TemporaryLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_known = false;
}

void TemporaryLock::remember(int fd)
{
    struct stat st;
    m_known = ::fstat(fd, &st) == 0;
    // When fstat fails, m_known is false, so isAt answers false for any path.
    m_device = m_known ? st.st_dev : 0;
    m_inode = m_known ? st.st_ino : 0;
}

bool TemporaryLock::isAt(const QString& path) const
{
    struct stat st;
    // lstat is used, so a link put where the entry was never matches.
    return m_known && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && st.st_dev == m_device
           && st.st_ino == m_inode;
}

TemporaryLock TemporaryLock::ofDescriptor(int fd)
{
    TemporaryLock lock;
    // The duplicate refers to the same open file, so the lock lasts while this copy is open, even
    // after the caller closes fd.
    lock.m_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lock.m_fd >= 0 && lockNow(lock.m_fd) != 0)
        lock.release();
    if (lock.m_fd >= 0)
        lock.remember(lock.m_fd);
    return lock;
}

int TemporaryLock::tryLock(const QString& path)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO of that name, and O_NOFOLLOW makes a link
    // fail to open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    if (lockNow(fd) != 0) {
        // errno is kept across close, so callers can tell EWOULDBLOCK (held elsewhere) from other
        // errors.
        const int why = errno;
        ::close(fd);
        errno = why;
        return -1;
    }
    return fd;
}

void TemporaryLock::setMadeHook(const MadeHook& hook)
{
    madeHook().set(hook);
}

bool TemporaryLock::make(const Creator& create, TemporaryLock* lock, QString* why)
{
    *lock = TemporaryLock();
    // Copied once, so a hook set during this call takes effect only on the next one.
    const MadeHook hook = madeHook().get();
    for (int attempt = 0; attempt < MakeTries; ++attempt) {
        QString path;
        const int fd = create(&path);
        if (fd < 0) {
            const int error = errno;
            if (why)
                *why = errorText(error);
            errno = error;
            return false;
        }
        if (hook)
            hook(path);
        TemporaryLock taken;
        taken.m_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        const int locked = taken.m_fd >= 0 ? lockNow(taken.m_fd) : -1;
        if (locked != 0) {
            const int error = errno;
            taken.release();
            // A sweep locked the new entry first and will remove it, so the entry is left alone
            // and another is created.
            if (error == EWOULDBLOCK)
                continue; // a sweep holds it, and takes it away
            if (!noLocksHere(error)) {
                // Ours, new and empty: not left for a sweep.
                TemporaryLock made;
                // The new entry is deleted only if its name still leads to the created inode, so
                // anything another process put there stays.
                made.remember(fd);
                if (made.isAt(path))
                    std::remove(QFile::encodeName(path).constData());
                if (why)
                    *why = QStringLiteral("cannot lock %1: %2").arg(path, errorText(error));
                errno = error;
                return false;
            }
            // Here taken has no descriptor, so the entry is handed back unlocked and isHeld() is
            // false.
            qWarning().noquote() << "Cannot lock" << path << ", the file system takes no locks:" << errorText(error);
        }
        taken.remember(fd);
        // The identity comes from the creator's descriptor and is compared with what the name
        // leads to now. A mismatch means a sweep removed the entry, and the name may already be
        // someone else's.
        if (taken.isAt(path)) {
            *lock = std::move(taken);
            return true;
        }
        // Swept away before it was locked: left as it is, another one made.
    }
    if (why)
        *why = QStringLiteral("another run took away each of %1 new entries as it was made").arg(MakeTries);
    errno = EBUSY;
    return false;
}

bool TemporaryLock::makeFolder(const QString& pattern, QString* path, TemporaryLock* lock, QString* why)
{
    int fd = -1;
    QString last;
    const bool made = make(
        [&](QString* madePath) {
            // make() may call this again, so the last folder's descriptor is closed first; that
            // folder itself is left for the sweep.
            if (fd >= 0)
                ::close(fd);
            fd = -1;
            for (int attempt = 0; attempt < MakeTries; ++attempt) {
                // mkdtemp rewrites the template in place, so it is encoded afresh on each try.
                QByteArray name = QFile::encodeName(pattern);
                if (!::mkdtemp(name.data()))
                    return -1;
                *madePath = last = QFile::decodeName(name);
                fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                // ENOENT means a sweep removed the folder between mkdtemp and open. Any other
                // failure returns to make() with errno set.
                if (fd >= 0 || errno != ENOENT)
                    return fd;
                // Swept before it was even opened.
            }
            errno = EBUSY;
            return -1;
        },
        lock, why);
    // Saved because close may change errno.
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    *path = made ? last : QString();
    errno = error;
    return made;
}
