#include "packagestore.h"

#include "fixedtext.h"
#include "packagefilename.h"
#include "safepathname.h"
#include "temporarylock.h"
#include "testseam.h"
#include "waitsetupsoft.h"
#include "xmllistfile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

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

const char MarkerPrefix[] = ".tavro-keeping-";
// A marker holds one file name and a line end: far less than this.
const int MaxMarkerBytes = 4096;

TestSeam<PackageStore::Limits>& limitsSeam()
{
    static TestSeam<PackageStore::Limits> seam;
    return seam;
}

PackageStore::Limits currentLimits()
{
    return limitsSeam().get();
}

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
        const int refused = currentLimits().folderLockErrno;
        if (refused) {
            errno = refused;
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

    bool isHeld() const { return m_fd >= 0; }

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
    const PackageStore::Limits lacking = currentLimits();
    if (lacking.renameNoReplaceErrno)
        errno = lacking.renameNoReplaceErrno;
    else if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // A file system without that kind of rename: a new link fails on a
    // taken name just the same.
    if (lacking.linkErrno)
        errno = lacking.linkErrno;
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

// A new marker in folder, locked: its descriptor, or -1.
int newMarker(const QString& folder, QString* path)
{
    QByteArray name = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(MarkerPrefix)) + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        qWarning().noquote() << "Cannot mark the package kept in" << folder << ":" << strerror(errno);
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        qWarning().noquote() << "Cannot lock" << QFile::decodeName(name) << ":" << strerror(errno);
        ::unlink(name.constData());
        ::close(fd);
        return -1;
    }
    *path = QFile::decodeName(name);
    return fd;
}

// The marker names leaf, whole or not at all: only a line that ends names.
bool markName(int fd, const QString& leaf)
{
    const QByteArray line = leaf.toUtf8() + '\n';
    return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, line.constData(), size_t(line.size()), 0) == line.size();
}

// What a marker holds, read whole (its size is bounded).
QString readMarker(int fd)
{
    char buffer[MaxMarkerBytes];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    if (n <= 0 || n == ssize_t(sizeof buffer))
        return QString();
    return PackageStore::markedName(QByteArray(buffer, int(n)));
}

} // namespace

PackageStore::Keeping::~Keeping()
{
    release();
}

PackageStore::Keeping::Keeping(Keeping&& other) noexcept
    : m_path(std::move(other.m_path))
    , m_fd(other.m_fd)
{
    other.m_fd = -1;
}

PackageStore::Keeping& PackageStore::Keeping::operator=(Keeping&& other) noexcept
{
    if (this != &other) {
        release();
        m_path = std::move(other.m_path);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void PackageStore::Keeping::release()
{
    if (m_fd < 0)
        return;
    // Gone before its lock, so no reclaim takes it for a killed run's.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

QString PackageStore::markedName(const QByteArray& content)
{
    if (content.size() < 2 || !content.endsWith('\n'))
        return QString();
    const QByteArray bytes = content.left(content.size() - 1);
    if (bytes.contains('\n') || bytes.contains('\0'))
        return QString();
    const QString leaf = QString::fromUtf8(bytes);
    return PackageFileName::sanitise(leaf) == leaf && leaf.toUtf8() == bytes ? leaf : QString();
}

void PackageStore::setLimits(const Limits& limits)
{
    limitsSeam().set(limits);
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

QString PackageStore::keep(const QString& tempPath, const QString& folder, const QString& name, QString* error,
                           Keeping* keeping)
{
    const QByteArray from = QFile::encodeName(tempPath);
    const FolderLock lock(folder);
    // Without the folder lock no reclaim runs: nothing to mark.
    Keeping marker;
    if (keeping && lock.isHeld())
        marker.m_fd = newMarker(folder, &marker.m_path);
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
        if (const auto judgedFree = currentLimits().judgedFree)
            judgedFree();
        // Marked before it is taken, so a kill in between leaves no
        // package that nothing names.
        if (marker.isHeld() && !markName(marker.m_fd, leaf)) {
            qWarning().noquote() << "Cannot mark the package kept as" << path << ":" << strerror(errno);
            marker.release();
        }
        if (renameNoReplace(from, to)) {
            if (keeping)
                *keeping = std::move(marker);
            return path;
        }
        // Taken after all, by someone else: not ours to name.
        const int why = errno;
        if (marker.isHeld() && ::ftruncate(marker.m_fd, 0) != 0)
            marker.release();
        errno = why;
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

QStringList PackageStore::reclaim(const QString& folder, const QString& waitListPath)
{
    QStringList removed;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return removed;
    // No keep runs meanwhile, and without the lock nothing tells a live
    // run's marker from a killed one's.
    const FolderLock lock(folder);
    if (!lock.isHeld())
        return removed;
    struct Stale
    {
        QString marker;
        int fd;
        QString leaf;
    };
    QList<Stale> stale;
    QSet<QString> live;
    const QStringList markers = QDir(folder).entryList({ QLatin1String(MarkerPrefix) + QLatin1Char('*') },
                                                       QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : markers) {
        const QString path = folder + QLatin1Char('/') + name;
        const int fd = TemporaryLock::tryLock(path);
        if (fd < 0) {
            if (errno == EWOULDBLOCK) {
                const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
                if (reader >= 0) {
                    live.insert(readMarker(reader));
                    ::close(reader);
                }
            }
            continue;
        }
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        stale.append({ path, fd, readMarker(fd) });
    }
    auto dropStale = [&] {
        for (const Stale& s : qAsConst(stale))
            ::close(s.fd);
    };
    if (stale.isEmpty())
        return removed;
    // What a waiting record names stays, whoever kept it; a list that
    // cannot be read might name anything.
    QSet<QString> recorded;
    QList<WaitSetupSoft> records;
    struct stat listStat;
    if (::lstat(QFile::encodeName(waitListPath).constData(), &listStat) == 0
        && XmlListFile::readList(waitSetupListFormat(), &records, waitListPath, XmlListFile::CannotOpen, false) < 0) {
        qWarning().noquote() << "Packages left by killed runs stay:" << waitListPath << "cannot be read";
        dropStale();
        return removed;
    }
    for (const WaitSetupSoft& r : qAsConst(records))
        recorded.insert(QFileInfo(FixedText::text(r.srcPath)).fileName());
    for (const Stale& s : qAsConst(stale)) {
        bool done = true;
        if (!s.leaf.isEmpty() && !live.contains(s.leaf) && !recorded.contains(s.leaf)) {
            const QString package = folder + QLatin1Char('/') + s.leaf;
            const QByteArray native = QFile::encodeName(package);
            struct stat st;
            if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
                done = ::unlink(native.constData()) == 0;
                if (done) {
                    removed << package;
                    qInfo().noquote() << "A package a killed run kept and never recorded, removed:" << shownText(package);
                } else {
                    qWarning().noquote() << "A package a killed run kept cannot be removed:" << shownText(package)
                                         << strerror(errno);
                }
            }
        }
        // Its marker stays for the next try when the package does.
        if (done)
            ::unlink(QFile::encodeName(s.marker).constData());
    }
    dropStale();
    return removed;
}
