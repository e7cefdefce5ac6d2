#include "packagestore.h"

#include "packagefilename.h"
#include "waitsetupsoft.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Enough for every package a batch can leave waiting under one name.
const int MaxTries = 1000;

PackageStore::Limits g_limits;

int utf8Size(const QString& text)
{
    return text.toUtf8().size();
}

// The folder locked (flock) while a name in it is chosen and taken: two
// programs never pick the same free name. Not held where the file system
// refuses the lock; the name is then still taken exclusively, if not
// always the first free one.
class FolderLock
{
public:
    explicit FolderLock(const QString& folder)
    {
        if (g_limits.folderLockErrno) {
            errno = g_limits.folderLockErrno;
        } else {
            m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            int rc = -1;
            if (m_fd >= 0) {
                do
                    rc = ::flock(m_fd, LOCK_EX);
                while (rc != 0 && errno == EINTR);
            }
            if (rc == 0)
                return;
        }
        qWarning().noquote() << "Cannot lock" << folder << "while a package takes its name:" << strerror(errno);
        release();
    }
    ~FolderLock() { release(); }

private:
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd = -1;

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
};

// Moves from to to unless to exists; false with errno set otherwise
// (EEXIST: taken).
bool renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (g_limits.renameNoReplaceErrno)
        errno = g_limits.renameNoReplaceErrno;
    else if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // A file system without that kind of rename: a new link fails on a
    // taken name just the same.
    if (g_limits.linkErrno)
        errno = g_limits.linkErrno;
    else if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    // Nor links (vfat, exFAT): the name is created exclusively, and the
    // package replaces that placeholder of ours.
    const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat placeholder;
    const bool known = ::fstat(fd, &placeholder) == 0;
    ::close(fd);
    if (::rename(from.constData(), to.constData()) == 0)
        return true;
    const int why = errno;
    struct stat st;
    if (known && ::lstat(to.constData(), &st) == 0 && st.st_dev == placeholder.st_dev && st.st_ino == placeholder.st_ino)
        ::unlink(to.constData());
    errno = why;
    return false;
}

} // namespace

void PackageStore::setLimits(const Limits& limits)
{
    g_limits = limits;
}

int PackageStore::maxPathBytes()
{
    return int(sizeof(WaitSetupSoft::srcPath)) - 1;
}

QString PackageStore::candidate(const QString& folder, const QString& name, int n, int maxBytes)
{
    // The extension is what follows the last dot, unless that dot begins
    // the name.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const QString number = n > 1 ? QStringLiteral(" (%1)").arg(n) : QString();
    const QString prefix = folder + QLatin1Char('/');
    const QString whole = stem + number + extension;
    const int over = utf8Size(prefix + whole) - maxBytes;
    if (over <= 0)
        return whole;
    // Shortened by whole characters, never to nothing.
    int cut = 0;
    int bytes = 0;
    while (bytes < over && cut < stem.size() - 1) {
        const int step = stem.at(stem.size() - 1 - cut).isLowSurrogate() && stem.size() - cut >= 2 ? 2 : 1;
        bytes += utf8Size(stem.mid(stem.size() - cut - step, step));
        cut += step;
    }
    if (bytes < over)
        return whole; // shortening cannot make it fit: the record will say so
    stem.chop(cut);
    return stem + number + extension;
}

QString PackageStore::keep(const QString& tempPath, const QString& folder, const QString& name, QString* error)
{
    const QByteArray from = QFile::encodeName(tempPath);
    const FolderLock lock(folder);
    for (int n = 1; n <= MaxTries; ++n) {
        const QString leaf = candidate(folder, name, n, maxPathBytes());
        // A shortened name may have become one that is not a package's.
        if (PackageFileName::sanitise(leaf) != leaf)
            continue;
        const QString path = folder + QLatin1Char('/') + leaf;
        const QByteArray to = QFile::encodeName(path);
        struct stat st;
        if (::lstat(to.constData(), &st) == 0)
            continue;
        if (g_limits.judgedFree)
            g_limits.judgedFree();
        if (renameNoReplace(from, to))
            return path;
        if (errno != EEXIST) {
            *error = QStringLiteral("cannot store the package as %1: %2")
                         .arg(path, QString::fromLocal8Bit(strerror(errno)));
            return QString();
        }
    }
    *error = QStringLiteral("cannot store the package %1 in %2: every name up to \"%3\" is taken")
                 .arg(name, folder, candidate(folder, name, MaxTries, maxPathBytes()));
    return QString();
}
