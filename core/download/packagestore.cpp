#include "packagestore.h"

#include "packagefilename.h"
#include "waitsetupsoft.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Enough for every package a batch can leave waiting under one name.
const int MaxTries = 1000;

int utf8Size(const QString& text)
{
    return text.toUtf8().size();
}

// Moves from to to unless to exists; false with errno set otherwise
// (EEXIST: taken).
bool renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // A file system without that kind of rename: a new link fails on a
    // taken name just the same.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return false;
    struct stat st;
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

} // namespace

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
    for (int n = 1; n <= MaxTries; ++n) {
        const QString leaf = candidate(folder, name, n, maxPathBytes());
        // A shortened name may have become one that is not a package's.
        if (PackageFileName::sanitise(leaf) != leaf)
            continue;
        const QString path = folder + QLatin1Char('/') + leaf;
        if (renameNoReplace(from, QFile::encodeName(path)))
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
