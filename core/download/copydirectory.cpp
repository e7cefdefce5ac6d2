/*
 * Copies folder trees and single files so that a file appears under its final name only once it is
 * complete. The recursive walker creates each target folder, sweeps leftovers of killed copies
 * there, descends into sub-folders, and hands each file to copyFileThroughTemporary. That function
 * streams the file into a locked temporary beside the target, sets its mode, flushes it, and
 * renames it in without overwriting. The two directory entry points differ only in whether a
 * folder name is skipped, and the first folder or file that fails stops the whole copy with false.
 */
#include "copydirectory.h"

#include "staletemporaries.h"
#include "temporarylock.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 1 << 18 = 262144 bytes, read per step into one heap buffer allocated for each file copy.
const int CopyChunk = 1 << 18;

bool copyTree(const QDir& source, const QDir& target, const QString* skipName, bool replace)
{
    // This is checked at every level, so with skipName "Cache" a sub-folder "cache" is left out
    // with all it holds; a matching source returns true before any target folder is made.
    if (skipName && source.dirName().compare(*skipName, Qt::CaseInsensitive) == 0)
        return true;
    const QString targetPath = target.absolutePath();
    // mkdir, not mkpath, makes only one level: each recursion creates its child after its parent,
    // and the root's parent must already exist.
    if (!QFileInfo(targetPath).isDir() && !QDir().mkdir(targetPath))
        return false;

    // The sweep runs once the folder exists and before any file is copied into it, so only what
    // earlier runs left there is in its way.
    StaleTemporaries::sweep(targetPath, StaleTemporaries::installPatterns());

    // No QDir::Hidden, so hidden entries are not listed and not copied; the name order keeps the
    // copy order fixed.
    const QFileInfoList entries = source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString to = targetPath + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (!copyTree(QDir(entry.absoluteFilePath()), QDir(to), skipName, replace))
                return false;
            continue;
        }
        // Without replace, an existing file makes the copy fail, because the final rename never
        // overwrites.
        if (replace && QFileInfo(to).isFile()) {
            // Read-only files are replaced too: owner write is enough to delete.
            const QFile::Permissions p = QFile::permissions(to);
            if (!(p & QFile::WriteOwner))
                QFile::setPermissions(to, p | QFile::WriteOwner | QFile::WriteUser);
            QFile::remove(to);
        }
        if (!copyFileThroughTemporary(entry.absoluteFilePath(), to))
            return false;
    }
    return true;
}

} // namespace

bool copyFileThroughTemporary(const QString& from, const QString& to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const auto closeIn = qScopeGuard([in] { ::close(in); });
    struct stat source;
    // fstat on the open descriptor checks the very file being read; anything but a regular file
    // fails.
    if (::fstat(in, &source) != 0 || !S_ISREG(source.st_mode))
        return false;
    const QByteArray target = QFile::encodeName(to);
    QByteArray temp;
    int fd = -1;
    TemporaryLock inUse;
    const bool made = TemporaryLock::make(
        [&](QString* path) {
            // The factory may run more than once, so the previous attempt's descriptor is closed
            // before a new temporary is made.
            if (fd >= 0)
                ::close(fd); // one a sweep took as it was made
            // mkostemp fills in the six X's in place, which is why temp is a writable buffer;
            // being in the target's folder, the rename stays on one file system.
            temp = QFile::encodeName(QFileInfo(to).absolutePath()) + "/.tavro-copy-XXXXXX";
            fd = ::mkostemp(temp.data(), O_CLOEXEC);
            *path = QFile::decodeName(temp);
            return fd;
        },
        &inUse, nullptr);
    if (!made) {
        // A descriptor can be open even though make failed, and the cleanup guard does not exist
        // yet, so it is closed here.
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    bool placed = false;
    // From here every early return closes and unlinks the temporary; once placed is set, the name
    // belongs to the target and only the descriptor is closed.
    const auto cleanUp = qScopeGuard([&] {
        ::close(fd);
        if (!placed)
            ::unlink(temp.constData());
    });
    const std::unique_ptr<char[]> buffer(new char[CopyChunk]);
    for (;;) {
        const ssize_t n = ::read(in, buffer.get(), CopyChunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        // A write may take fewer bytes than asked: n = 262144 with a first write of 200000 leaves
        // 62144 for the next. A zero write fails, so the loop cannot spin.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, buffer.get() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
    // The source's mode without group or other write: 0775 becomes 0755, 0666 becomes 0644. fsync
    // comes before the rename so the final name never points at unflushed data.
    if (::fchmod(fd, source.st_mode & 07777 & ~(S_IWGRP | S_IWOTH)) != 0 || ::fsync(fd) != 0)
        return false;
    // Never over a file that is there (as QFile::copy()).
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0) {
        // Only "not supported" errors fall back; EEXIST and every other error fail.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        struct stat st;
        // The plain rename would overwrite, so it runs only when lstat finds nothing at the target
        // (ENOENT).
        if (::lstat(target.constData(), &st) == 0 || errno != ENOENT
            || ::rename(temp.constData(), target.constData()) != 0)
            return false;
    }
    placed = true;
    return true;
}

bool copyDirectory(const QDir& source, const QDir& target, bool replace)
{
    // No skip name: every folder is copied.
    return copyTree(source, target, nullptr, replace);
}

bool copyDirectoryTree(const QDir& source, const QDir& target, const QString& skipName, bool replace)
{
    return copyTree(source, target, &skipName, replace);
}
