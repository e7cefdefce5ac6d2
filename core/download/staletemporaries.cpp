#include "staletemporaries.h"

#include "temporarylock.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The one kind of folder of ours: an installation's staging folder.
const char StagingPattern[] = ".tavro-install-*";
const char StampSuffix[] = ".stamp";
const char StampLine[] = "TavroDiag: the stamp of the staging folder of an installation, named after it\n";

QString shownPath(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name;
}

bool sameEntry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The stamp at path is a regular file holding exactly ours.
bool isOurStamp(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat st;
    const QByteArray text = StaleTemporaries::stampText();
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != text.size())
        return false;
    QByteArray content(text.size() + 1, Qt::Uninitialized);
    return ::pread(fd, content.data(), size_t(content.size()), 0) == text.size() && content.left(text.size()) == text;
}

// A regular file of ours, removed while its lock is ours (so nobody starts
// using it meanwhile) and only while its name still leads to the file
// locked.
bool removeFile(const QByteArray& path, const struct stat& seen, bool* inUse)
{
    const int lock = TemporaryLock::tryLock(QFile::decodeName(path));
    if (lock < 0) {
        *inUse = errno == EWOULDBLOCK;
        return false;
    }
    const auto closing = qScopeGuard([lock] { ::close(lock); });
    struct stat locked;
    struct stat now;
    if (::fstat(lock, &locked) != 0 || !S_ISREG(locked.st_mode) || !sameEntry(locked, seen)
        || ::lstat(path.constData(), &now) != 0 || !sameEntry(now, locked))
        return false;
    return ::unlink(path.constData()) == 0;
}

// A staging folder: with its stamp, removed whole and then the stamp; an
// empty one (its run killed before the stamp was made) removed as it is.
bool removeFolder(const QByteArray& path, const struct stat& seen, bool* inUse, bool* foreign)
{
    const QByteArray stamp = path + StampSuffix;
    const int lock = TemporaryLock::tryLock(QFile::decodeName(path));
    if (lock < 0) {
        *inUse = errno == EWOULDBLOCK;
        return false;
    }
    const auto closing = qScopeGuard([lock] { ::close(lock); });
    struct stat locked;
    if (::fstat(lock, &locked) != 0 || !S_ISDIR(locked.st_mode) || !sameEntry(locked, seen))
        return false;
    if (!isOurStamp(stamp)) {
        if (::rmdir(path.constData()) == 0)
            return true;
        *foreign = errno == ENOTEMPTY || errno == EEXIST;
        return false;
    }
    // Does not follow links inside.
    if (!QDir(QFile::decodeName(path)).removeRecursively())
        return false;
    ::unlink(stamp.constData());
    return true;
}

} // namespace

bool StaleTemporaries::hasShape(const QString& name, const QString& pattern)
{
    const int star = pattern.indexOf(QLatin1Char('*'));
    if (star < 0)
        return name == pattern;
    const QString head = pattern.left(star);
    const QString tail = pattern.mid(star + 1);
    if (name.size() != head.size() + 6 + tail.size() || !name.startsWith(head) || !name.endsWith(tail))
        return false;
    // The letters mkstemp and QTemporaryFile draw from: ASCII's letters and
    // digits, nothing else.
    for (const QChar c : name.midRef(head.size(), 6)) {
        const ushort u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

QString StaleTemporaries::stagingStamp(const QString& folderPath)
{
    return folderPath + QLatin1String(StampSuffix);
}

QByteArray StaleTemporaries::stampText()
{
    return QByteArray(StampLine);
}

bool StaleTemporaries::makeStagingStamp(const QString& folderPath)
{
    const QByteArray path = QFile::encodeName(stagingStamp(folderPath));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray text = stampText();
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    const int why = written ? 0 : (errno ? errno : ENOSPC);
    ::close(fd);
    if (written)
        return true;
    ::unlink(path.constData());
    errno = why;
    return false;
}

QStringList StaleTemporaries::sweep(const QString& folder, const QStringList& patterns)
{
    QStringList removed;
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return removed;
    const bool staging = patterns.contains(QLatin1String(StagingPattern));
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList stamps;
    for (const QString& name : names) {
        if (staging && name.endsWith(QLatin1String(StampSuffix))
            && hasShape(name.chopped(int(sizeof StampSuffix) - 1), QLatin1String(StagingPattern))) {
            stamps << name;
            continue;
        }
        bool shaped = false;
        for (const QString& pattern : patterns)
            shaped = shaped || hasShape(name, pattern);
        if (!shaped)
            continue;
        const QString path = shownPath(folder, name);
        const QByteArray native = QFile::encodeName(path);
        struct stat st;
        if (::lstat(native.constData(), &st) != 0)
            continue;
        bool ok = false;
        bool inUse = false;
        bool foreign = false;
        // The staging folder's name is a folder's only.
        const bool folderName = staging && hasShape(name, QLatin1String(StagingPattern));
        if (S_ISREG(st.st_mode) && !folderName)
            ok = removeFile(native, st, &inUse);
        else if (S_ISDIR(st.st_mode) && folderName)
            ok = removeFolder(native, st, &inUse, &foreign);
        else
            foreign = true; // a link, or a kind we never make under that name
        if (ok) {
            removed << path;
            qInfo().noquote() << "Left over from an earlier run, removed:" << path;
        } else if (foreign) {
            qInfo().noquote() << "Named like a temporary of ours but not made by us; it stays:" << path;
        } else if (!inUse) {
            qWarning().noquote() << "Left over from an earlier run, cannot be removed:" << path;
        }
    }
    // A stamp whose folder went before it, or an empty one (a kill came
    // before its content, and so before anything went into its folder).
    for (const QString& name : qAsConst(stamps)) {
        const QByteArray native = QFile::encodeName(shownPath(folder, name));
        struct stat st;
        if (::lstat(native.chopped(int(sizeof StampSuffix) - 1).constData(), &st) == 0 || errno != ENOENT)
            continue;
        if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_size == 0 || isOurStamp(native))
            && ::unlink(native.constData()) == 0)
            removed << shownPath(folder, name);
    }
    return removed;
}
