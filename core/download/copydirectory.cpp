#include "copydirectory.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QFile::Permissions OthersWrite = QFile::WriteGroup | QFile::WriteOther;

bool copyTree(const QDir& source, const QDir& target, const QString* skipName, bool replace)
{
    if (skipName && source.dirName().compare(*skipName, Qt::CaseInsensitive) == 0)
        return true;
    const QString targetPath = target.absolutePath();
    if (!QFileInfo(targetPath).isDir() && !QDir().mkdir(targetPath))
        return false;

    const QFileInfoList entries = source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString to = targetPath + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (!copyTree(QDir(entry.absoluteFilePath()), QDir(to), skipName, replace))
                return false;
            continue;
        }
        if (replace && QFileInfo(to).isFile()) {
            // Read-only files are replaced too: owner write is enough to delete.
            const QFile::Permissions p = QFile::permissions(to);
            if (!(p & QFile::WriteOwner))
                QFile::setPermissions(to, p | QFile::WriteOwner | QFile::WriteUser);
            QFile::remove(to);
        }
        if (!QFile::copy(entry.absoluteFilePath(), to))
            return false;
        const QFile::Permissions p = QFile::permissions(to);
        if (p & OthersWrite)
            QFile::setPermissions(to, p & ~OthersWrite);
    }
    return true;
}

} // namespace

bool copyDirectory(const QDir& source, const QDir& target, bool replace)
{
    return copyTree(source, target, nullptr, replace);
}

bool copyDirectoryTree(const QDir& source, const QDir& target, const QString& skipName, bool replace)
{
    return copyTree(source, target, &skipName, replace);
}
