#include "packagestore.h"

#include "fixedtext.h"
#include "installroot.h"
#include "packagefilename.h"
#include "safepathname.h"
#include "setupsoft.h"
#include "staletemporaries.h"
#include "tavrotr.h"
#include "temporarylock.h"
#include "testseam.h"
#include "waitsetupsoft.h"
#include "xmllistfile.h"

#include "cpackagekey.h"
#include "downloadtiming.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Enough for every package a batch can leave waiting under one name.
const int MaxTries = 1000;

const char MarkerPrefix[] = ".tavro-keeping-";
// Where reclaim() moves a package it is about to remove.
const char AsidePrefix[] = ".tavro-reclaim-";
// Where decipher() writes the plain archive of a kept package.
const char PlainPrefix[] = ".tavro-plain-";
// The first line of every marker of ours: what a file of that name must
// begin with before anything acts on it or removes it.
const char MarkerHeading[] = "TavroDiag: the marker of a package kept in this folder (2)";
// All a placeholder of ours holds.
const char PlaceholderLine[] = "TavroDiag: a placeholder for a package on its way here\n";
// Read at a time for a digest.
const int DigestChunk = 1 << 20;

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

// What a file was seen as by one reclaim: within one mount a file keeps
// these while nobody writes it, however it is renamed (but its time: some
// file systems set it when the file is renamed).
struct Seen
{
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = -1;
    qint64 modifiedSec = 0;
    long modifiedNsec = 0;

    static Seen of(const struct stat& st)
    {
        Seen s;
        s.device = st.st_dev;
        s.inode = st.st_ino;
        s.size = qint64(st.st_size);
        s.modifiedSec = st.st_mtim.tv_sec;
        s.modifiedNsec = st.st_mtim.tv_nsec;
        return s;
    }
    bool sameFile(const Seen& o) const { return device == o.device && inode == o.inode && size == o.size; }
    bool operator==(const Seen& o) const
    {
        return sameFile(o) && modifiedSec == o.modifiedSec && modifiedNsec == o.modifiedNsec;
    }
};

// The size and digest of the regular file at path (not followed), and what
// it was seen as; false with errno set otherwise (ECANCELED: stopped,
// EAGAIN: it changed while it was read).
bool digestFile(const QByteArray& path, const QAtomicInt* stop, PackageStore::FileDigest* digest, Seen* seen)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat before;
    if (::fstat(fd, &before) != 0)
        return false;
    if (!S_ISREG(before.st_mode)) {
        errno = EINVAL;
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    const std::unique_ptr<char[]> buffer(new char[DigestChunk]);
    const auto digesting = currentLimits().digesting;
    qint64 at = 0;
    for (;;) {
        if (stop && stop->loadAcquire()) {
            errno = ECANCELED;
            return false;
        }
        const ssize_t n = ::pread(fd, buffer.get(), DigestChunk, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        hash.addData(buffer.get(), int(n));
        at += n;
        if (digesting)
            digesting(at);
    }
    struct stat after;
    if (::fstat(fd, &after) != 0)
        return false;
    if (at != qint64(before.st_size) || !(Seen::of(after) == Seen::of(before))) {
        errno = EAGAIN;
        return false;
    }
    digest->size = at;
    digest->md5 = hash.result();
    *seen = Seen::of(after);
    if (digesting)
        digesting(-1);
    return true;
}

// The marker's content replaced whole by one write: a marker is always
// MarkerBytes long, so nothing of an earlier content is left after it.
bool writeMarker(int fd, const PackageStore::Mark& mark)
{
    if (const int refused = currentLimits().markerWriteErrno) {
        errno = refused;
        return false;
    }
    const QByteArray text = PackageStore::markText(mark);
    const ssize_t n = ::pwrite(fd, text.constData(), size_t(text.size()), 0);
    if (n == text.size())
        return true;
    if (n >= 0)
        errno = ENOSPC;
    return false;
}

// The same through a descriptor of its own (the lock stays on the holder's).
bool rewriteMarker(const QString& path, const PackageStore::Mark& mark)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = writeMarker(fd, mark);
    const int why = errno;
    ::close(fd);
    errno = why;
    return written;
}

// What a marker file holds, read whole (its size is bounded): whether it
// is a marker of ours at all, and whether it names a package (*mark).
bool readMarker(int fd, PackageStore::Mark* mark, bool* ours = nullptr)
{
    QByteArray content(PackageStore::MarkerBytes + 1, Qt::Uninitialized);
    const ssize_t n = ::pread(fd, content.data(), size_t(content.size()), 0);
    content.resize(n > 0 ? int(n) : 0);
    if (ours)
        *ours = PackageStore::isMarker(content);
    return PackageStore::readMark(content, mark);
}

// Moves from to to unless to exists; false with errno set otherwise
// (EEXIST: taken). Where only a placeholder can reserve the name,
// beforePlaceholder (when given) runs first and may refuse (false, errno
// set): the marker says there, before the placeholder exists, that one is
// made under that name and when.
bool renameNoReplace(const QByteArray& from, const QByteArray& to,
                     const std::function<bool()>& beforePlaceholder = std::function<bool()>())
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
    // package replaces that placeholder of ours. It says what it is, so a
    // kill before the package came leaves nothing that looks like a file
    // someone put there.
    if (beforePlaceholder && !beforePlaceholder())
        return false;
    const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (lacking.placeholderMade)
        lacking.placeholderMade(false);
    // Should this fail (no room), the empty placeholder still reserves the
    // name, and the marker says when it was made.
    const QByteArray text = PackageStore::placeholderText();
    if (::write(fd, text.constData(), size_t(text.size())) != text.size())
        qWarning().noquote() << "A placeholder could not be written:" << shownText(QFile::decodeName(to));
    struct stat placeholder;
    const bool known = ::fstat(fd, &placeholder) == 0;
    ::close(fd);
    if (lacking.placeholderMade)
        lacking.placeholderMade(true);
    if (::rename(from.constData(), to.constData()) == 0)
        return true;
    const int why = errno;
    struct stat st;
    if (known && ::lstat(to.constData(), &st) == 0 && st.st_dev == placeholder.st_dev && st.st_ino == placeholder.st_ino)
        ::unlink(to.constData());
    errno = why;
    return false;
}

// A new marker in folder, locked and saying what it is: its descriptor, or
// -1 with *error saying why. (A kill before its first write leaves an
// empty file of that name, which a reclaim removes: nothing is lost.)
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
    const auto fail = [&](const char* what) {
        *error = QStringLiteral("cannot %1 the marker %2: %3")
                     .arg(QLatin1String(what), shownText(QFile::decodeName(name)),
                          QString::fromLocal8Bit(strerror(errno)));
        ::unlink(name.constData());
        ::close(fd);
        return -1;
    };
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail("lock");
    if (!writeMarker(fd, PackageStore::Mark()))
        return fail("write");
    *path = QFile::decodeName(name);
    return fd;
}

// Where reclaim() moves the package a stale marker names before it removes
// it: a name made from the marker's. The marker goes only once nothing is
// left there, so a kill in between leaves the next reclaim both the file
// and what it was (the package's name and digest).
QByteArray madeFromMarker(const QString& folder, const QString& marker, const char* prefix)
{
    const QString suffix = QFileInfo(marker).fileName().mid(int(sizeof MarkerPrefix) - 1);
    return QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(prefix) + suffix);
}

QByteArray asideOf(const QString& folder, const QString& marker)
{
    return madeFromMarker(folder, marker, AsidePrefix);
}

// Where decipher() writes the plain archive of the package a marker names:
// a name only that marker's run makes, so a reclaim that holds the marker
// of a killed run removes what lies there.
QByteArray plainOf(const QString& folder, const QString& marker)
{
    return madeFromMarker(folder, marker, PlainPrefix);
}

// The plain archive a killed run was writing, or had written and not yet
// put in its package's place: removed when it is a regular file.
void removePlain(const QString& folder, const QString& marker)
{
    const QByteArray plain = plainOf(folder, marker);
    struct stat st;
    if (::lstat(plain.constData(), &st) != 0)
        return;
    if (!S_ISREG(st.st_mode)) {
        qInfo().noquote() << "Not a file of ours; it stays:" << shownText(QFile::decodeName(plain));
        return;
    }
    if (::unlink(plain.constData()) == 0)
        qInfo().noquote() << "A package a killed run was deciphering, removed:" << shownText(QFile::decodeName(plain));
    else
        qWarning().noquote() << "A package a killed run was deciphering cannot be removed:"
                             << shownText(QFile::decodeName(plain)) << strerror(errno);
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

// What the log says of the installation of a killed run's package.
enum class Told { NeverRecorded, Recorded, ListUnread };

// One killed run's marker, whose lock a reclaim holds.
struct Stale
{
    QString marker;
    int fd;
    bool names;
    PackageStore::Mark mark;
    Told told = Told::NeverRecorded;
};

// The digests one reclaim read, of the files at these paths as they were
// seen then.
using Digests = QHash<QString, QPair<Seen, PackageStore::FileDigest>>;

// What lies at a path, against the package a marker names.
enum class Found { Nothing, NotAFile, Other, Package, Unknown };

// The package is the file marked, enciphered or, once deciphered in place,
// plain.
bool isMarkedSize(qint64 size, const PackageStore::Mark& marked)
{
    return size == marked.file.size || (marked.plain.size >= 0 && size == marked.plain.size);
}

Found judge(const QByteArray& path, const PackageStore::Mark& marked, const Digests& digests, Seen* seen)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) {
        if (errno == ENOENT)
            return Found::Nothing;
        qWarning().noquote() << "A package a killed run kept cannot be looked at:"
                             << shownText(QFile::decodeName(path)) << strerror(errno);
        return Found::Unknown;
    }
    if (!S_ISREG(st.st_mode))
        return Found::NotAFile;
    *seen = Seen::of(st);
    if (!isMarkedSize(qint64(st.st_size), marked))
        return Found::Other;
    // Read whole while the folder was let go, and not changed since; else
    // a later reclaim tells.
    const auto read = digests.constFind(QFile::decodeName(path));
    if (read == digests.constEnd() || !(read->first == *seen))
        return Found::Unknown;
    const bool plain = marked.plain.size >= 0 && read->second == marked.plain;
    return read->second == marked.file || plain ? Found::Package : Found::Other;
}

// A file that took a package's name and was moved aside with it goes back
// under that name, or under the first free one made from it ("keep (2).zip")
// when the name is taken again. False when it cannot.
bool putBack(const QString& folder, const QByteArray& aside, const Stale& stale)
{
    const QString shownAside = shownText(QFile::decodeName(aside));
    PackageStore::Mark mark = stale.mark;
    for (int n = 1; n <= MaxTries; ++n) {
        const QString name = PackageStore::candidate(folder, mark.leaf, n, PackageStore::maxPathBytes());
        if (PackageFileName::sanitise(name) != name)
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        // A placeholder there is this marker's to remove, should a kill
        // come before the file does.
        const auto placing = [&] {
            mark.placing = name;
            mark.placingAt = qint64(::time(nullptr));
            return rewriteMarker(stale.marker, mark);
        };
        if (renameNoReplace(aside, QFile::encodeName(path), placing)) {
            qInfo().noquote() << "A file took the name of a package a killed run kept; it stays as" << shownText(path);
            return true;
        }
        if (errno != EEXIST) {
            qWarning().noquote() << "A file that took the name of a package a killed run kept is" << shownAside
                                 << "; it cannot go back to" << shownText(path) << ":" << strerror(errno);
            return false;
        }
    }
    const QString last = PackageStore::candidate(folder, mark.leaf, MaxTries, PackageStore::maxPathBytes());
    qWarning().noquote() << "A file that took the name of a package a killed run kept is" << shownAside
                         << "; every name up to" << shownText(last) << "is taken";
    return false;
}

// The last step of removing a killed run's package: the file moved aside
// under a name of ours goes.
bool removeAside(const QByteArray& aside, const QString& package, Told told, QStringList* removed)
{
    if (::unlink(aside.constData()) != 0) {
        qWarning().noquote() << "A package a killed run kept cannot be removed:" << shownText(package) << strerror(errno);
        return false;
    }
    reclaimStep(3);
    *removed << package;
    switch (told) {
    case Told::Recorded:
        qInfo().noquote() << "A package a killed run installed and recorded as installed, removed:"
                          << shownText(package);
        break;
    case Told::ListUnread:
        qInfo().noquote() << "A package a killed run installed, removed; whether it was recorded is unknown, as"
                          << shownText(InstallRoot::setupListPath()) << "cannot be read:" << shownText(package);
        break;
    case Told::NeverRecorded:
        qInfo().noquote() << "A package a killed run kept and never recorded, removed:" << shownText(package);
        break;
    }
    return true;
}

// Settles what a reclaim killed halfway left aside: the package goes, any
// other file goes back. True once nothing lies there.
bool settleAside(const QString& folder, const QByteArray& aside, const Stale& stale, const Digests& digests,
                 QStringList* removed)
{
    const QString package = folder + QLatin1Char('/') + stale.mark.leaf;
    Seen seen;
    switch (judge(aside, stale.mark, digests, &seen)) {
    case Found::Nothing:
        return true;
    case Found::Unknown:
        return false;
    case Found::Package:
        return removeAside(aside, package, stale.told, removed);
    case Found::NotAFile:
    case Found::Other:
        break;
    }
    return putBack(folder, aside, stale);
}

// Removes the package a stale marker names when the file of its name is
// still the one marked. False when the marker must stay for a next try.
bool removeMarked(const QString& folder, const Stale& stale, const QByteArray& aside, const Digests& digests,
                  QStringList* removed)
{
    const QString package = folder + QLatin1Char('/') + stale.mark.leaf;
    const QByteArray native = QFile::encodeName(package);
    Seen judged;
    switch (judge(native, stale.mark, digests, &judged)) {
    case Found::Nothing:
    case Found::NotAFile: // nothing a package could be (a folder, a link)
        return true;
    case Found::Unknown:
        return false;
    case Found::Other:
        qInfo().noquote() << "A file took the name of a package a killed run kept; it stays:" << shownText(package);
        return true;
    case Found::Package:
        break;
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
    struct stat st;
    if (::lstat(aside.constData(), &st) == 0 && S_ISREG(st.st_mode) && Seen::of(st).sameFile(judged))
        return removeAside(aside, package, stale.told, removed);
    // Another file took the name between the look and the move.
    return putBack(folder, aside, stale);
}

// Removes the placeholder of ours at path: one that says what it is, or,
// with placing (the marker that said a placeholder was about to be made
// there), an empty file made at that moment (a kill came before its
// content). Anything else there stays.
void removePlaceholder(const QString& path, const PackageStore::Mark* placing)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    const QByteArray text = PackageStore::placeholderText();
    bool ours = false;
    if (st.st_size == text.size()) {
        QByteArray content(text.size(), Qt::Uninitialized);
        ours = ::pread(fd, content.data(), size_t(content.size()), 0) == content.size() && content == text;
    } else if (st.st_size == 0 && placing) {
        ours = qAbs(qint64(st.st_mtim.tv_sec) - placing->placingAt) <= PackageStore::PlaceholderSlackSec;
    }
    if (!ours)
        return;
    // Still the file just read.
    struct stat now;
    if (::lstat(native.constData(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)
        return;
    if (::unlink(native.constData()) == 0)
        qInfo().noquote() << "A placeholder whose package never came, removed:" << shownText(path);
    else
        qWarning().noquote() << "A placeholder whose package never came cannot be removed:" << shownText(path)
                             << strerror(errno);
}

// Takes the lock of every marker in folder that no live run holds: those
// of killed runs. A file of that name that is not a marker of ours stays.
QList<Stale> takeStale(const QString& folder, const QStringList& markers)
{
    QList<Stale> stale;
    for (const QString& name : markers) {
        const QString path = folder + QLatin1Char('/') + name;
        const int fd = TemporaryLock::tryLock(path);
        if (fd < 0)
            continue;
        struct stat st;
        bool ours = false;
        Stale s{ path, fd, false, PackageStore::Mark() };
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 0)
            s.names = readMarker(fd, &s.mark, &ours);
        // A run killed between making its marker and its first write: the
        // exact name mkostemp() gives, empty and no longer locked (under the
        // folder lock no marker is in the making). Nothing is lost with it.
        struct stat now;
        if (!ours && S_ISREG(st.st_mode) && st.st_nlink > 0 && st.st_size == 0
            && StaleTemporaries::hasShape(name, QLatin1String(MarkerPrefix) + QLatin1Char('*'))
            && ::lstat(QFile::encodeName(path).constData(), &now) == 0 && now.st_dev == st.st_dev
            && now.st_ino == st.st_ino) {
            if (::unlink(QFile::encodeName(path).constData()) == 0)
                qInfo().noquote() << "An empty marker a killed run left, removed:" << shownText(path);
            ::close(fd);
            continue;
        }
        if (!ours) {
            if (S_ISREG(st.st_mode) && st.st_nlink > 0)
                qInfo().noquote() << "Not a marker of ours; it stays:" << shownText(path);
            ::close(fd);
            continue;
        }
        stale.append(s);
    }
    return stale;
}

// The names live runs' markers hold (their packages, and their
// placeholders), besides the markers this reclaim holds.
QSet<QString> liveNames(const QString& folder, const QList<Stale>& stale)
{
    QSet<QString> held;
    for (const Stale& s : stale)
        held.insert(s.marker);
    QSet<QString> live;
    const QStringList markers = QDir(folder).entryList({ QLatin1String(MarkerPrefix) + QLatin1Char('*') },
                                                       QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : markers) {
        const QString path = folder + QLatin1Char('/') + name;
        if (held.contains(path))
            continue;
        const int fd = TemporaryLock::tryLock(path);
        if (fd >= 0) {
            // A run killed since this reclaim began: the next one sees to it.
            ::close(fd);
            continue;
        }
        if (errno != EWOULDBLOCK)
            continue;
        const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (reader < 0)
            continue;
        PackageStore::Mark mark;
        if (readMarker(reader, &mark)) {
            live.insert(mark.leaf);
            if (!mark.placing.isEmpty())
                live.insert(mark.placing);
        }
        ::close(reader);
    }
    return live;
}

// The package names the waiting list's records hold; false when the list
// cannot be read (it might name anything).
bool recordedNames(const QString& waitListPath, QSet<QString>* names)
{
    QList<WaitSetupSoft> records;
    struct stat listStat;
    if (::lstat(QFile::encodeName(waitListPath).constData(), &listStat) == 0
        && XmlListFile::readList(waitSetupListFormat(), &records, waitListPath, XmlListFile::CannotOpen, false) < 0) {
        qWarning().noquote() << "Packages left by killed runs stay:" << waitListPath << "cannot be read";
        return false;
    }
    for (const WaitSetupSoft& r : qAsConst(records))
        names->insert(QFileInfo(FixedText::text(r.srcPath)).fileName());
    return true;
}

// Whether the installations the killed runs' markers say were being
// recorded are in the installed list: a kill may have come after the record
// and before the marker said so.
void findRecords(QList<Stale>* stale)
{
    QSet<QByteArray> recorded;
    bool read = false;
    bool readable = true;
    for (Stale& s : *stale) {
        if (s.mark.installed) {
            s.told = Told::Recorded;
            continue;
        }
        if (!s.names || s.mark.recording.isEmpty())
            continue;
        if (!read) {
            read = true;
            // No list yet records nothing.
            const QString path = InstallRoot::setupListPath();
            QList<SetupSoft> records;
            struct stat listStat;
            if (::lstat(QFile::encodeName(path).constData(), &listStat) == 0) {
                readable = readSetupList(&records, path) >= 0;
                for (const SetupSoft& r : qAsConst(records))
                    recorded.insert(setupSoftDigest(r));
            }
        }
        if (!readable)
            s.told = Told::ListUnread;
        else if (recorded.contains(s.mark.recording))
            s.told = Told::Recorded;
    }
}

// A folder lock had, or why not given to the caller (folderHeld) or the
// log.
bool lockHad(const FolderLock& lock, QString* folderHeld)
{
    if (lock.isHeld())
        return true;
    if (lock.state() == FolderLock::Busy && folderHeld)
        *folderHeld = lock.failure();
    else if (lock.state() == FolderLock::Busy)
        qWarning().noquote() << "Packages left by killed runs stay:" << lock.failure();
    return false;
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

namespace {

// A name a package may have, as a marker writes it.
bool packageName(const QByteArray& bytes, QString* name)
{
    *name = QString::fromUtf8(bytes);
    return !name->isEmpty() && PackageFileName::sanitise(*name) == *name && name->toUtf8() == bytes;
}

// A number as markText() writes it, nothing else.
bool plainNumber(const QByteArray& text, qint64* value)
{
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok && *value >= 0 && QByteArray::number(*value) == text;
}

// Reads a marker's content: false for anything but one of ours, whole.
bool parseMark(const QByteArray& content, PackageStore::Mark* mark)
{
    if (content.size() != PackageStore::MarkerBytes)
        return false;
    const int end = content.indexOf('\0');
    const QByteArray text = end < 0 ? content : content.left(end);
    if (!text.endsWith('\n'))
        return false;
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    if (lines.first() != MarkerHeading)
        return false;
    PackageStore::Mark m;
    // "<word> <size> <md5 in hex>"
    const auto digestLine = [](const QByteArray& line, const char* word, PackageStore::FileDigest* digest) {
        const QList<QByteArray> parts = line.split(' ');
        const QByteArray md5 = parts.value(2);
        if (parts.size() != 3 || parts.at(0) != word || !plainNumber(parts.at(1), &digest->size) || md5.size() != 32
            || md5 != md5.toLower() || QByteArray::fromHex(md5).toHex() != md5)
            return false;
        digest->md5 = QByteArray::fromHex(md5);
        return true;
    };
    if (lines.size() >= 3 && lines.size() <= 7) {
        const QByteArray leaf = "leaf ";
        if (!lines.at(1).startsWith(leaf) || !packageName(lines.at(1).mid(leaf.size()), &m.leaf))
            return false;
        if (!digestLine(lines.at(2), "file", &m.file))
            return false;
        int next = 3;
        if (next < lines.size() && lines.at(next).startsWith("plain ") && !digestLine(lines.at(next++), "plain", &m.plain))
            return false;
        const QByteArray placing = "placing ";
        if (next < lines.size() && lines.at(next).startsWith(placing)) {
            const QByteArray& line = lines.at(next++);
            const int at = line.lastIndexOf(' ');
            if (at < placing.size() || !packageName(line.mid(placing.size(), at - placing.size()), &m.placing)
                || !plainNumber(line.mid(at + 1), &m.placingAt))
                return false;
        }
        const QByteArray recording = "recording ";
        if (next < lines.size() && lines.at(next).startsWith(recording)) {
            const QByteArray digest = lines.at(next++).mid(recording.size());
            if (digest.size() != 32 || digest != digest.toLower() || QByteArray::fromHex(digest).toHex() != digest)
                return false;
            m.recording = QByteArray::fromHex(digest);
        }
        if (next < lines.size() && lines.at(next) == "installed") {
            m.installed = true;
            ++next;
        }
        if (next != lines.size())
            return false;
    } else if (lines.size() != 1) {
        return false;
    }
    // Exactly as written, padding and all.
    if (PackageStore::markText(m) != content)
        return false;
    *mark = m;
    return true;
}

} // namespace

QByteArray PackageStore::markText(const Mark& mark)
{
    QByteArray text = QByteArray(MarkerHeading) + '\n';
    if (!mark.leaf.isEmpty()) {
        text += "leaf " + mark.leaf.toUtf8() + '\n';
        text += "file " + QByteArray::number(mark.file.size) + ' ' + mark.file.md5.toHex() + '\n';
        if (mark.plain.size >= 0)
            text += "plain " + QByteArray::number(mark.plain.size) + ' ' + mark.plain.md5.toHex() + '\n';
        if (!mark.placing.isEmpty())
            text += "placing " + mark.placing.toUtf8() + ' ' + QByteArray::number(mark.placingAt) + '\n';
        if (!mark.recording.isEmpty())
            text += "recording " + mark.recording.toHex() + '\n';
        if (mark.installed)
            text += "installed\n";
    }
    // Names a package may have fit many times over.
    if (text.size() < MarkerBytes)
        text.append(MarkerBytes - text.size(), '\0');
    return text;
}

bool PackageStore::readMark(const QByteArray& content, Mark* mark)
{
    Mark m;
    if (!parseMark(content, &m) || m.leaf.isEmpty())
        return false;
    *mark = m;
    return true;
}

bool PackageStore::isMarker(const QByteArray& content)
{
    Mark m;
    return parseMark(content, &m);
}

QByteArray PackageStore::placeholderText()
{
    return QByteArray(PlaceholderLine);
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
    if (folderHeld)
        *folderHeld = false;
    // Read before the folder is locked: a large package must not hold up
    // another program's keep or reclaim.
    Mark mark;
    if (keeping) {
        Seen seen;
        if (!digestFile(from, stop, &mark.file, &seen)) {
            *error = errno == ECANCELED
                ? QStringLiteral("stopped while reading the downloaded package %1").arg(shownText(tempPath))
                : QStringLiteral("cannot read the downloaded package %1: %2")
                      .arg(shownText(tempPath), QString::fromLocal8Bit(strerror(errno)));
            return QString();
        }
    }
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
    if (keeping && lock.isHeld()) {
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
        // else after all, the mark names a package that is not there:
        // reclaim() leaves that file be.
        if (marker.isHeld()) {
            mark.leaf = leaf;
            mark.placing.clear();
            mark.placingAt = 0;
            if (!writeMarker(marker.m_fd, mark)) {
                *error = QStringLiteral("cannot mark the package kept as %1: %2")
                             .arg(shownText(path), QString::fromLocal8Bit(strerror(errno)));
                return QString();
            }
        }
        const auto placing = [&] {
            if (!marker.isHeld())
                return true;
            mark.placing = leaf;
            mark.placingAt = qint64(::time(nullptr));
            return writeMarker(marker.m_fd, mark);
        };
        if (renameNoReplace(from, to, placing)) {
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

bool PackageStore::mark(const QString& packagePath, Keeping* keeping, QString* error)
{
    const QFileInfo file(packagePath);
    Mark mark;
    mark.leaf = file.fileName();
    Seen seen;
    if (PackageFileName::sanitise(mark.leaf) != mark.leaf) {
        *error = QStringLiteral("%1 is not named as a package is").arg(shownText(packagePath));
        return false;
    }
    if (!digestFile(QFile::encodeName(packagePath), nullptr, &mark.file, &seen)) {
        *error = QStringLiteral("cannot read the package %1: %2")
                     .arg(shownText(packagePath), QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    const FolderLock lock(file.absolutePath(), nullptr);
    if (!lock.isHeld()) {
        *error = lock.state() == FolderLock::Refused ? QStringLiteral("the folder cannot be locked") : lock.failure();
        return false;
    }
    Keeping marker;
    marker.m_fd = newMarker(file.absolutePath(), &marker.m_path, error);
    if (!marker.isHeld())
        return false;
    if (!writeMarker(marker.m_fd, mark)) {
        *error = QStringLiteral("cannot mark the package %1: %2")
                     .arg(shownText(packagePath), QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    *keeping = std::move(marker);
    return true;
}

CPackageCipher::Outcome PackageStore::decipher(const QString& packagePath, Keeping* keeping, QString* error,
                                               const QByteArray* key)
{
    if (!keeping || !keeping->isHeld())
        return key ? CPackageCipher::decryptPackage(packagePath, *key, error)
                   : CPackageCipher::decryptPackage(packagePath, error);
    const auto failed = [error](const QString& text) {
        if (error)
            *error = text;
        return CPackageCipher::Failed;
    };
    const QString shown = shownText(packagePath);
    QFile in(packagePath);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return failed(QStringLiteral("cannot open the package %1: %2").arg(shown, in.errorString()));
    bool enciphered = false;
    if (!CPackageCipher::readTrailer(in, &enciphered))
        return failed(QStringLiteral("cannot read the package %1: %2").arg(shown, in.errorString()));
    if (!enciphered)
        return CPackageCipher::NotEnciphered;
    QByteArray configured;
    QString why;
    if (!key && !CPackageKey::load(&configured, &why))
        return failed(QStringLiteral("cannot decipher the package %1: %2").arg(shown, why));
    const QByteArray& usedKey = key ? *key : configured;
    if (usedKey.isEmpty())
        return failed(QStringLiteral("cannot decipher the package %1: the package key is empty").arg(shown));
    Mark mark;
    if (!readMarker(keeping->m_fd, &mark) || mark.leaf != QFileInfo(packagePath).fileName())
        return failed(QStringLiteral("cannot decipher the package %1: its marker %2 does not name it")
                          .arg(shown, shownText(keeping->m_path)));
    struct stat package;
    if (::fstat(in.handle(), &package) != 0)
        return failed(QStringLiteral("cannot read the package %1: %2").arg(shown, QString::fromLocal8Bit(strerror(errno))));

    const QString folder = QFileInfo(packagePath).absolutePath();
    const QByteArray plainPath = plainOf(folder, keeping->m_path);
    const QString shownPlain = shownText(QFile::decodeName(plainPath));
    const int fd = ::open(plainPath.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return failed(QStringLiteral("cannot create the deciphered package %1: %2")
                          .arg(shownPlain, QString::fromLocal8Bit(strerror(errno))));
    bool placed = false;
    const auto closing = qScopeGuard([&] {
        if (!placed)
            ::unlink(plainPath.constData());
        ::close(fd);
    });
    // Locked while it is written, like every temporary of ours (a file
    // system without locks has no sweep to keep away either).
    ::flock(fd, LOCK_EX | LOCK_NB);
    const auto step = [](int done) {
        if (const auto deciphering = currentLimits().deciphering)
            deciphering(done);
    };
    step(1);
    QFile out;
    if (!out.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return failed(QStringLiteral("cannot write the deciphered package %1: %2").arg(shownPlain, out.errorString()));
    QCryptographicHash plain(QCryptographicHash::Md5);
    if (!CPackageCipher::decipherInto(in, usedKey, out, &plain, error))
        return CPackageCipher::Failed;
    out.close();
    // Whole on the disk before it takes the package's place; owner-only
    // writable, as the package was.
    struct stat written;
    if (::fdatasync(fd) != 0 || ::fstat(fd, &written) != 0
        || ::fchmod(fd, (package.st_mode | S_IWUSR) & ~(S_IWGRP | S_IWOTH) & 07777) != 0)
        return failed(QStringLiteral("cannot write the deciphered package %1: %2")
                          .arg(shownPlain, QString::fromLocal8Bit(strerror(errno))));
    step(2);
    // The marker names both forms before the plain one takes the name.
    mark.plain.size = qint64(written.st_size);
    mark.plain.md5 = plain.result();
    if (!writeMarker(keeping->m_fd, mark))
        return failed(QStringLiteral("cannot mark the deciphered package %1: %2")
                          .arg(shown, QString::fromLocal8Bit(strerror(errno))));
    step(3);
    in.close();
    if (::rename(plainPath.constData(), QFile::encodeName(packagePath).constData()) != 0)
        return failed(QStringLiteral("cannot replace the package %1: %2")
                          .arg(shown, QString::fromLocal8Bit(strerror(errno))));
    placed = true;
    step(4);
    return CPackageCipher::Deciphered;
}

bool PackageStore::settle(const QString& packagePath, bool installed, const QByteArray& installedRecord,
                          Keeping* keeping, const std::function<bool()>& record)
{
    const auto settled = currentLimits().settled;
    // A kill before the package goes leaves it to the next reclaim, which
    // then tells from the marker, or from the record it names, whether the
    // installation was recorded.
    PackageStore::Mark mark;
    bool marked = installed && keeping->isHeld() && readMarker(keeping->m_fd, &mark);
    bool gone = false;
    if (marked) {
        mark.recording = installedRecord;
        if (!writeMarker(keeping->m_fd, mark)) {
            // What the marker holds now is unknown (after a write cut
            // short it is no marker of ours, and a reclaim would leave its
            // package for good): the package, installed, is needed no more
            // and goes first, so no kill leaves it to be told wrongly.
            qWarning().noquote() << "The marker of an installed package cannot say that it is being recorded ("
                                     + QString::fromLocal8Bit(strerror(errno)) + QStringLiteral("); it goes first:")
                                 << shownText(packagePath);
            marked = false;
            gone = true;
            QFile::remove(packagePath);
        }
    }
    const bool recorded = record();
    if (settled)
        settled(0);
    if (marked && recorded) {
        mark.installed = true;
        // Said, and the package goes next all the same.
        if (!writeMarker(keeping->m_fd, mark))
            qWarning().noquote() << "The marker of an installed package cannot say that it is recorded ("
                                     + QString::fromLocal8Bit(strerror(errno)) + QStringLiteral("):")
                                 << shownText(packagePath);
    }
    if (settled)
        settled(1);
    if (!installed && !recorded)
        qWarning().noquote() << "A package that could not be recorded as waiting is removed:" << shownText(packagePath);
    if (!gone && (installed || !recorded))
        QFile::remove(packagePath);
    if (settled)
        settled(2);
    keeping->release();
    return recorded;
}

void PackageStore::tidyUpdateFolder(const QAtomicInt* stop, QString* folderHeld)
{
    // A refused folder says why when a package is to be kept there.
    if (!InstallRoot::ensureUpdateFolder())
        return;
    StaleTemporaries::sweep(InstallRoot::updateFolder(), StaleTemporaries::updateFolderPatterns());
    reclaim(InstallRoot::updateFolder(), InstallRoot::waitSetupListPath(), stop, folderHeld);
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
    std::unique_ptr<FolderLock> lock(new FolderLock(folder, stop));
    if (!lockHad(*lock, folderHeld))
        return removed;
    const QStringList markers = QDir(folder).entryList({ QLatin1String(MarkerPrefix) + QLatin1Char('*') },
                                                       QDir::Files | QDir::Hidden | QDir::System);
    QList<Stale> stale = takeStale(folder, markers);
    const auto dropStale = qScopeGuard([&] {
        for (const Stale& s : qAsConst(stale))
            ::close(s.fd);
    });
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
    // Placeholders nothing names any more (their runs made them without a
    // marker): nothing here but this reclaim acts meanwhile.
    QStringList placeholders;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::System);
    for (const QFileInfo& f : files) {
        if (!f.isSymLink() && f.size() == placeholderText().size())
            placeholders << f.fileName();
    }
    if (stale.isEmpty() && placeholders.isEmpty())
        return removed;

    // Files of a marked package's size are read whole for their digests,
    // with the folder let go: that may take long for a large one. The
    // markers stay locked meanwhile, so no other reclaim acts on them.
    Digests digests;
    QStringList toRead;
    for (const Stale& s : qAsConst(stale)) {
        if (!s.names)
            continue;
        for (const QByteArray& path : { asideOf(folder, s.marker), QFile::encodeName(folder + QLatin1Char('/') + s.mark.leaf) }) {
            struct stat st;
            if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && isMarkedSize(qint64(st.st_size), s.mark)
                && !toRead.contains(QFile::decodeName(path)))
                toRead << QFile::decodeName(path);
        }
    }
    if (!toRead.isEmpty()) {
        lock.reset();
        for (const QString& path : qAsConst(toRead)) {
            Seen seen;
            FileDigest digest;
            if (digestFile(QFile::encodeName(path), stop, &digest, &seen))
                digests.insert(path, qMakePair(seen, digest));
            else if (errno == ECANCELED)
                return removed;
            else
                qWarning().noquote() << "A file where a killed run kept a package cannot be read:" << shownText(path)
                                     << strerror(errno);
        }
        lock.reset(new FolderLock(folder, stop));
        if (!lockHad(*lock, folderHeld))
            return removed;
    }

    // What a waiting record names stays, whoever kept it, and so does what
    // a live run's marker names; a list that cannot be read might name
    // anything.
    QSet<QString> spared = liveNames(folder, stale);
    if (!recordedNames(waitListPath, &spared))
        return removed;
    findRecords(&stale);
    for (const Stale& s : qAsConst(stale)) {
        removePlain(folder, s.marker);
        // A marker of ours that names nothing: its run ended before it did.
        if (!s.names) {
            ::unlink(QFile::encodeName(s.marker).constData());
            continue;
        }
        // A placeholder made for this marker's package (or for a file a
        // reclaim put back) goes first, so the name serves again.
        if (!s.mark.placing.isEmpty() && !spared.contains(s.mark.placing))
            removePlaceholder(folder + QLatin1Char('/') + s.mark.placing, &s.mark);
        // What a reclaim killed halfway left aside is settled first,
        // whatever holds the name now. A name a live run's marker holds may
        // be that run's package.
        const QByteArray aside = asideOf(folder, s.marker);
        const bool done = settleAside(folder, aside, s, digests, &removed)
                          && (spared.contains(s.mark.leaf) || removeMarked(folder, s, aside, digests, &removed));
        // Its marker stays for the next try when the package does.
        if (done)
            ::unlink(QFile::encodeName(s.marker).constData());
    }
    for (const QString& name : qAsConst(placeholders)) {
        if (!spared.contains(name))
            removePlaceholder(folder + QLatin1Char('/') + name, nullptr);
    }
    return removed;
}
