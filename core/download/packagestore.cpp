#include "packagestore.h"

#include "fixedtext.h"
#include "packagefilename.h"
#include "safepathname.h"
#include "tavrotr.h"
#include "temporarylock.h"
#include "testseam.h"
#include "waitsetupsoft.h"
#include "xmllistfile.h"

#include "downloadtiming.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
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
// Where reclaim() moves a package it is about to remove.
const char AsidePrefix[] = ".tavro-reclaim-";
// A marker holds a file name and the file's identity: far less than this.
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
// programs never pick the same free name, and no reclaim runs meanwhile.
// Not held where the file system refuses the lock; the name is then still
// taken exclusively, if not always the first free one. Waited for in short
// naps, for a bounded time and never past a stop: a holder that never lets
// go (stopped, or on a frozen mount) must not stall the batch.
class FolderLock
{
public:
    enum State { Held, Refused, Busy, Stopped };

    FolderLock(const QString& folder, const QAtomicInt* stop)
        : m_folder(folder)
    {
        const int refused = currentLimits().folderLockErrno;
        if (refused) {
            errno = refused;
        } else {
            m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (m_fd >= 0 && take(stop))
                return;
            if (m_state != Refused) {
                release();
                return;
            }
        }
        qWarning().noquote() << "Cannot lock" << folder << "while a package takes its name:" << strerror(errno);
        release();
    }
    ~FolderLock() { release(); }

    bool isHeld() const { return m_state == Held; }
    State state() const { return m_state; }

    // Why the lock was not had, when it was waited for in vain.
    QString failure() const
    {
        if (m_state == Stopped)
            return QStringLiteral("stopped while waiting for the folder %1, which another program holds")
                .arg(shownText(m_folder));
        // The one reason a batch gives when it ends here: in the user's
        // language.
        return tavroupdate::tr("文件夹 %1 一直被其他程序锁定（已等待 %2 秒）")
            .arg(shownText(m_folder))
            .arg(waitMs() / 1000.0);
    }

private:
    static int waitMs()
    {
        const int ms = currentLimits().folderLockWaitMs;
        return ms > 0 ? ms : PackageStore::DefaultFolderLockWaitMs;
    }

    bool take(const QAtomicInt* stop)
    {
        const QAtomicInt never(0);
        const QAtomicInt& stopped = stop ? *stop : never;
        QElapsedTimer waited;
        waited.start();
        int napMs = 1;
        for (;;) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_state = Held;
                return true;
            }
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                return false; // m_state stays Refused
            const qint64 left = waitMs() - waited.elapsed();
            if (left <= 0) {
                m_state = Busy;
                return false;
            }
            if (!DownloadTiming::sleepUnlessStopped(stopped, int(qMin<qint64>(left, napMs)))) {
                m_state = Stopped;
                return false;
            }
            napMs = qMin(napMs * 2, 50);
        }
    }

    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    QString m_folder;
    int m_fd = -1;
    State m_state = Refused;

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
};

// Which regular file path (not followed, when a link) is; false with errno
// set otherwise.
bool identify(const QByteArray& path, PackageStore::FileIdentity* id)
{
    struct statx sx;
    if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
                STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    const unsigned needed = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME;
    if ((sx.stx_mask & needed) != needed || !S_ISREG(sx.stx_mode)) {
        errno = EINVAL;
        return false;
    }
    *id = PackageStore::FileIdentity();
    id->deviceMajor = sx.stx_dev_major;
    id->deviceMinor = sx.stx_dev_minor;
    id->inode = sx.stx_ino;
    id->size = qint64(sx.stx_size);
    id->modifiedSec = sx.stx_mtime.tv_sec;
    id->modifiedNsec = sx.stx_mtime.tv_nsec;
    id->hasBirth = (sx.stx_mask & STATX_BTIME) != 0;
    if (id->hasBirth) {
        id->bornSec = sx.stx_btime.tv_sec;
        id->bornNsec = sx.stx_btime.tv_nsec;
    }
    return true;
}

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

// A new marker in folder, locked: its descriptor, or -1 with *error
// saying why.
int newMarker(const QString& folder, QString* path, QString* error)
{
    QByteArray name = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(MarkerPrefix)) + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("cannot mark the package kept in %1: %2")
                     .arg(shownText(folder), QString::fromLocal8Bit(strerror(errno)));
        return -1;
    }
    if (const auto made = currentLimits().markerMade)
        made();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *error = QStringLiteral("cannot lock the marker %1: %2")
                     .arg(shownText(QFile::decodeName(name)), QString::fromLocal8Bit(strerror(errno)));
        ::unlink(name.constData());
        ::close(fd);
        return -1;
    }
    *path = QFile::decodeName(name);
    return fd;
}

// The marker names the package whole or not at all: only its last line's
// end makes it name anything.
bool markName(int fd, const PackageStore::Mark& mark)
{
    const QByteArray text = PackageStore::markText(mark);
    if (::ftruncate(fd, 0) != 0)
        return false;
    const ssize_t n = ::pwrite(fd, text.constData(), size_t(text.size()), 0);
    if (n == text.size())
        return true;
    if (n >= 0)
        errno = ENOSPC;
    return false;
}

// What a marker holds, read whole (its size is bounded).
bool readMarker(int fd, PackageStore::Mark* mark)
{
    char buffer[MaxMarkerBytes];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    if (n <= 0 || n == ssize_t(sizeof buffer))
        return false;
    return PackageStore::readMark(QByteArray(buffer, int(n)), mark);
}

// Where reclaim() moves the package a stale marker names before it removes
// it: a name made from the marker's. The marker goes only once nothing is
// left there, so a kill in between leaves the next reclaim both the file
// and what it was (the package's name and identity).
QByteArray asideOf(const QString& folder, const QString& marker)
{
    const QString suffix = QFileInfo(marker).fileName().mid(int(sizeof MarkerPrefix) - 1);
    return QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(AsidePrefix) + suffix);
}

// Moves from to to, a name of ours nobody else makes, unless to exists;
// false with errno set otherwise. Never through a placeholder: a kill would
// leave one that looks like a file the name was taken by.
bool moveAside(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // Under the folder lock no other reclaim makes that name.
    struct stat st;
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

void reclaimStep(int step)
{
    if (const auto reclaiming = currentLimits().reclaiming)
        reclaiming(step);
}

// A file that took a package's name and was moved aside with it goes back
// under that name, or under the first free one made from it ("keep (2).zip")
// when the name is taken again. False when it cannot.
bool putBack(const QString& folder, const QByteArray& aside, const QString& leaf)
{
    const QString shownAside = shownText(QFile::decodeName(aside));
    for (int n = 1; n <= MaxTries; ++n) {
        const QString name = PackageStore::candidate(folder, leaf, n, PackageStore::maxPathBytes());
        if (PackageFileName::sanitise(name) != name)
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        if (renameNoReplace(aside, QFile::encodeName(path))) {
            qInfo().noquote() << "A file took the name of a package a killed run kept; it stays as" << shownText(path);
            return true;
        }
        if (errno != EEXIST) {
            qWarning().noquote() << "A file that took the name of a package a killed run kept is" << shownAside
                                 << "; it cannot go back to" << shownText(path) << ":" << strerror(errno);
            return false;
        }
    }
    const QString last = PackageStore::candidate(folder, leaf, MaxTries, PackageStore::maxPathBytes());
    qWarning().noquote() << "A file that took the name of a package a killed run kept is" << shownAside
                         << "; every name up to" << shownText(last) << "is taken";
    return false;
}

// What lies aside for a stale marker: removed while it is the package
// marked, put back where it can be seen otherwise (it is someone's file that
// took the name). True once nothing lies there.
bool settleAside(const QString& folder, const QByteArray& aside, const PackageStore::Mark& mark, QStringList* removed)
{
    const QString package = folder + QLatin1Char('/') + mark.leaf;
    PackageStore::FileIdentity id;
    if (identify(aside, &id)) {
        if (id == mark.file) {
            if (::unlink(aside.constData()) != 0) {
                qWarning().noquote() << "A package a killed run kept cannot be removed:" << shownText(package)
                                     << strerror(errno);
                return false;
            }
            reclaimStep(3);
            *removed << package;
            qInfo().noquote() << "A package a killed run kept and never recorded, removed:" << shownText(package);
            return true;
        }
    } else if (errno == ENOENT) {
        return true;
    } else if (errno != EINVAL) {
        qWarning().noquote() << "A file a reclaim moved aside cannot be looked at:"
                             << shownText(QFile::decodeName(aside)) << strerror(errno);
        return false;
    }
    return putBack(folder, aside, mark.leaf);
}

// Removes the package a stale marker names when the file of its name is
// still the one marked. False when the marker must stay for a next try.
bool removeMarked(const QString& folder, const PackageStore::Mark& mark, const QByteArray& aside,
                  QStringList* removed)
{
    const QString package = folder + QLatin1Char('/') + mark.leaf;
    const QByteArray native = QFile::encodeName(package);
    PackageStore::FileIdentity now;
    if (!identify(native, &now)) {
        // Gone already, or nothing a package could be (a folder, a link).
        if (errno == ENOENT || errno == EINVAL)
            return true;
        qWarning().noquote() << "A package a killed run kept cannot be looked at:" << shownText(package)
                             << strerror(errno);
        return false;
    }
    if (now != mark.file) {
        qInfo().noquote() << "A file took the name of a package a killed run kept; it stays:" << shownText(package);
        return true;
    }
    reclaimStep(1);
    // Moved aside and removed there only if it still is that file: the name
    // may be taken again in between.
    if (!moveAside(native, aside)) {
        if (errno == ENOENT)
            return true;
        qWarning().noquote() << "A package a killed run kept cannot be removed:" << shownText(package) << strerror(errno);
        return false;
    }
    reclaimStep(2);
    return settleAside(folder, aside, mark, removed);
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

bool PackageStore::FileIdentity::operator==(const FileIdentity& o) const
{
    return deviceMajor == o.deviceMajor && deviceMinor == o.deviceMinor && inode == o.inode && size == o.size
           && modifiedSec == o.modifiedSec && modifiedNsec == o.modifiedNsec && hasBirth == o.hasBirth
           && bornSec == o.bornSec && bornNsec == o.bornNsec;
}

QByteArray PackageStore::markText(const Mark& mark)
{
    const FileIdentity& f = mark.file;
    QByteArray text = mark.leaf.toUtf8() + '\n';
    text += QByteArray::number(f.deviceMajor) + ' ' + QByteArray::number(f.deviceMinor) + ' '
            + QByteArray::number(f.inode) + ' ' + QByteArray::number(f.size) + ' ' + QByteArray::number(f.modifiedSec)
            + ' ' + QByteArray::number(f.modifiedNsec);
    if (f.hasBirth)
        text += ' ' + QByteArray::number(f.bornSec) + ' ' + QByteArray::number(f.bornNsec);
    return text + '\n';
}

bool PackageStore::readMark(const QByteArray& content, Mark* mark)
{
    if (!content.endsWith('\n') || content.count('\n') != 2 || content.contains('\0'))
        return false;
    const int end = content.indexOf('\n');
    const QByteArray bytes = content.left(end);
    const QString leaf = QString::fromUtf8(bytes);
    if (leaf.isEmpty() || PackageFileName::sanitise(leaf) != leaf || leaf.toUtf8() != bytes)
        return false;
    const QList<QByteArray> numbers = content.mid(end + 1, content.size() - end - 2).split(' ');
    if (numbers.size() != 6 && numbers.size() != 8)
        return false;
    // Each number written as markText() writes it, nothing else.
    qint64 values[8] = {};
    for (int i = 0; i < numbers.size(); ++i) {
        bool ok = false;
        values[i] = numbers.at(i).toLongLong(&ok);
        if (!ok || QByteArray::number(values[i]) != numbers.at(i))
            return false;
    }
    const bool unsignedOk = values[0] >= 0 && values[0] <= 0xffffffffLL && values[1] >= 0 && values[1] <= 0xffffffffLL
                            && values[2] >= 0 && values[3] >= 0 && values[5] >= 0 && values[5] < 1000000000
                            && values[7] >= 0 && values[7] < 1000000000;
    if (!unsignedOk)
        return false;
    Mark m;
    m.leaf = leaf;
    m.file.deviceMajor = quint32(values[0]);
    m.file.deviceMinor = quint32(values[1]);
    m.file.inode = quint64(values[2]);
    m.file.size = values[3];
    m.file.modifiedSec = values[4];
    m.file.modifiedNsec = quint32(values[5]);
    m.file.hasBirth = numbers.size() == 8;
    if (m.file.hasBirth) {
        m.file.bornSec = values[6];
        m.file.bornNsec = quint32(values[7]);
    }
    *mark = m;
    return true;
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
                           Keeping* keeping, const QAtomicInt* stop, bool* folderHeld)
{
    const QByteArray from = QFile::encodeName(tempPath);
    const FolderLock lock(folder, stop);
    if (folderHeld)
        *folderHeld = lock.state() == FolderLock::Busy;
    if (lock.state() == FolderLock::Busy || lock.state() == FolderLock::Stopped) {
        *error = lock.failure();
        return QString();
    }
    // Without the folder lock no reclaim runs: nothing to mark. Otherwise
    // a package that cannot be marked is not kept: a kill would leave it
    // where no reclaim finds it.
    Keeping marker;
    Mark mark;
    if (keeping && lock.isHeld()) {
        if (!identify(from, &mark.file)) {
            *error = QStringLiteral("cannot look at the downloaded package %1: %2")
                         .arg(shownText(tempPath), QString::fromLocal8Bit(strerror(errno)));
            return QString();
        }
        marker.m_fd = newMarker(folder, &marker.m_path, error);
        if (!marker.isHeld())
            return QString();
    }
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
        // package that nothing names. Should the name be taken by someone
        // else after all, the mark names a file that is not this one:
        // reclaim() leaves that be.
        if (marker.isHeld()) {
            mark.leaf = leaf;
            if (!markName(marker.m_fd, mark)) {
                *error = QStringLiteral("cannot mark the package kept as %1: %2")
                             .arg(shownText(path), QString::fromLocal8Bit(strerror(errno)));
                return QString();
            }
        }
        if (renameNoReplace(from, to)) {
            if (keeping)
                *keeping = std::move(marker);
            return path;
        }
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

bool PackageStore::settle(const QString& packagePath, bool installed, Keeping* keeping,
                          const std::function<bool()>& record)
{
    const bool recorded = record();
    const auto settled = currentLimits().settled;
    if (settled)
        settled(1);
    if (installed)
        QFile::remove(packagePath);
    if (settled)
        settled(2);
    keeping->release();
    return recorded;
}

QStringList PackageStore::reclaim(const QString& folder, const QString& waitListPath, const QAtomicInt* stop,
                                  QString* folderHeld)
{
    QStringList removed;
    if (folderHeld)
        folderHeld->clear();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return removed;
    // No keep runs meanwhile, and without the lock nothing tells a live
    // run's marker from a killed one's.
    const FolderLock lock(folder, stop);
    if (!lock.isHeld()) {
        if (lock.state() == FolderLock::Busy && folderHeld)
            *folderHeld = lock.failure();
        else if (lock.state() == FolderLock::Busy)
            qWarning().noquote() << "Packages left by killed runs stay:" << lock.failure();
        return removed;
    }
    struct Stale
    {
        QString marker;
        int fd;
        bool names;
        Mark mark;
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
                Mark mark;
                if (reader >= 0 && readMarker(reader, &mark))
                    live.insert(mark.leaf);
                if (reader >= 0)
                    ::close(reader);
            }
            continue;
        }
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        Stale s{ path, fd, false, Mark() };
        s.names = readMarker(fd, &s.mark);
        stale.append(s);
    }
    auto dropStale = [&] {
        for (const Stale& s : qAsConst(stale))
            ::close(s.fd);
    };
    // A file aside stays with its marker until it is settled; one without
    // (left by an older version of this program) cannot be told from a
    // file someone else put there, nor does anything say its name.
    const QStringList asides = QDir(folder).entryList({ QLatin1String(AsidePrefix) + QLatin1Char('*') },
                                                      QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString& name : asides) {
        if (!markers.contains(QLatin1String(MarkerPrefix) + name.mid(int(sizeof AsidePrefix) - 1)))
            qInfo().noquote() << "A file a reclaim moved aside names no marker; it stays:"
                              << shownText(folder + QLatin1Char('/') + name);
    }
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
        // What a reclaim killed halfway left aside is settled first,
        // whatever holds the name now. A name a live run's marker holds may
        // be that run's package.
        const QByteArray aside = s.names ? asideOf(folder, s.marker) : QByteArray();
        const bool done = !s.names
                          || (settleAside(folder, aside, s.mark, &removed)
                              && (live.contains(s.mark.leaf) || recorded.contains(s.mark.leaf)
                                  || removeMarked(folder, s.mark, aside, &removed)));
        // Its marker stays for the next try when the package does.
        if (done)
            ::unlink(QFile::encodeName(s.marker).constData());
    }
    dropStale();
    return removed;
}
