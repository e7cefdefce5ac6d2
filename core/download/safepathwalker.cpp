/*
 * Keeps paths from an archive inside a target folder. sanitiseName strips drive prefixes, leading
 * separators and ".." steps from stored names. resolve turns a relative path into a folder and
 * file name, refusing one that climbs out, and makeBelow refuses an absolute folder that is not at
 * or below a root. Both create the top folder with makeChain, which uses stat and so follows
 * links, and then walk each lower component with walkBelow, which uses lstat so a link on the way
 * gives Refused. resolve writes its outputs only when it returns Ok.
 */
#include "safepathwalker.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>

// Loops until no rule applies, starting over after every cut so that what a cut uncovers is
// checked again. For example, "C:/a/../b" loses "C:", then "/", then everything through "/../",
// leaving "b".
QString SafePathWalker::sanitiseName(const QString& stored)
{
    static const QString patterns[] = {
        QStringLiteral("\\..\\"), QStringLiteral("\\../"), QStringLiteral("/../"), QStringLiteral("/..\\")
    };
    QString n = stored;
    for (;;) {
        // Any ':' in the second position counts as a drive prefix, whatever the first character
        // is.
        if (n.size() >= 2 && n.at(1) == QLatin1Char(':')) {
            n.remove(0, 2);
            continue;
        }
        if (n.startsWith(QLatin1Char('\\')) || n.startsWith(QLatin1Char('/'))) {
            n.remove(0, 1);
            continue;
        }
        int at = -1;
        // The patterns are tried in array order, and the first one found anywhere in the name
        // wins, not the match that comes earliest.
        for (const QString& p : patterns) {
            at = n.indexOf(p);
            if (at >= 0)
                break;
        }
        if (at >= 0) {
            // Drops everything up to and including the matched four characters, so the folders
            // before the step are lost along with it.
            n.remove(0, at + 4);
            continue;
        }
        // Steps up at the start or the end of the name, and a bare "..".
        if (n.startsWith(QLatin1String("../")) || n.startsWith(QLatin1String("..\\"))) {
            n.remove(0, 3);
            continue;
        }
        if (n == QLatin1String("..")) {
            n.clear();
            continue;
        }
        if (n.endsWith(QLatin1String("/..")) || n.endsWith(QLatin1String("\\.."))) {
            n.chop(3);
            continue;
        }
        break;
    }
    return n;
}

bool SafePathWalker::isAbsoluteForm(const QString& p)
{
    return p.startsWith(QLatin1Char('/')) || p.startsWith(QLatin1Char('\\'))
           || (p.size() >= 2 && p.at(1) == QLatin1Char(':'));
}

bool SafePathWalker::makeChain(const QString& path)
{
    const QByteArray full = QFile::encodeName(path);
    struct stat st;
    if (::stat(full.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // Visits each prefix that ends just before a '/', and then the full path. For "/a/b" that is
    // "/a", then "/a/b". Links among them are followed, not refused.
    for (int i = 1; i <= full.size(); ++i) {
        if (i < full.size() && full.at(i) != '/')
            continue;
        const QByteArray part = full.left(i);
        if (::stat(part.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return false;
            continue;
        }
        // EEXIST is accepted because the folder may appear between stat and mkdir. The final stat
        // then confirms that a folder stands there.
        if (::mkdir(part.constData(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return ::stat(full.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// Walks (and creates) the folders `components` below `base`.
SafePathWalker::Result walkBelow(const QString& base, const QStringList& components)
{
    // Components are appended straight to base, so base must end with '/'.
    QString path = base;
    for (const QString& c : components) {
        path += c;
        const QByteArray native = QFile::encodeName(path);
        struct stat st;
        // A missing component is created and then looked at again with lstat. A link is therefore
        // seen as a link and never followed.
        if (::lstat(native.constData(), &st) != 0) {
            if (::mkdir(native.constData(), 0755) != 0 && errno != EEXIST)
                return SafePathWalker::Result::Failed;
            if (::lstat(native.constData(), &st) != 0)
                return SafePathWalker::Result::Failed;
        }
        if (S_ISLNK(st.st_mode))
            return SafePathWalker::Result::Refused;
        if (!S_ISDIR(st.st_mode))
            return SafePathWalker::Result::Failed;
        path += QLatin1Char('/');
    }
    return SafePathWalker::Result::Ok;
}

} // namespace

SafePathWalker::Result SafePathWalker::resolve(const QString& targetDir, const QString& path, bool isFolder,
                                               QString* folder, QString* fileName)
{
    QString rel = path;
    // Backslashes become slashes before cleaning, so "a\\..\\..\\b" cleans to "../b" and is
    // refused.
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    rel = QDir::cleanPath(rel);
    if (rel == QLatin1String("."))
        rel.clear();
    if (rel == QLatin1String("..") || rel.startsWith(QLatin1String("../")) || rel.startsWith(QLatin1Char('/')))
        return Result::Refused;
    QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString name;
    // For a file, the last component is the name and only the folders before it are walked. A file
    // path that is empty or "." has no components and is refused.
    if (!isFolder) {
        if (parts.isEmpty())
            return Result::Refused;
        name = parts.takeLast();
    }
    if (!makeChain(targetDir))
        return Result::Failed;
    const Result walked = walkBelow(targetDir, parts);
    if (walked != Result::Ok)
        return walked;
    *folder = targetDir + (parts.isEmpty() ? QString() : parts.join(QLatin1Char('/')) + QLatin1Char('/'));
    *fileName = name;
    return Result::Ok;
}

SafePathWalker::Result SafePathWalker::makeBelow(const QString& root, const QString& folder)
{
    // Both paths are cleaned before comparison. The trailing '/' added to the prefix keeps
    // "/rootx" from counting as below "/root".
    const QString base = QDir::cleanPath(root);
    const QString target = QDir::cleanPath(folder);
    if (base.isEmpty() || !QDir::isAbsolutePath(base) || !QDir::isAbsolutePath(target))
        return Result::Refused;
    QString rel;
    if (target != base) {
        const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
        if (!target.startsWith(prefix))
            return Result::Refused;
        rel = target.mid(prefix.size());
    }
    if (!makeChain(base))
        return Result::Failed;
    const QString start = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    return walkBelow(start, rel.split(QLatin1Char('/'), Qt::SkipEmptyParts));
}
