/*
 * Walks vehiclesDir two levels deep: each real subfolder is a software folder, and inside it only
 * folders that match the version pattern are collected. When there are more than Kept, they are
 * sorted newest first and every folder past the first Kept is removed through removeFolderTree.
 * Canonical paths are checked at each step, so any folder that resolves outside its parent is
 * skipped.
 */
#include "versionpruner.h"

#include "versionorder.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

bool isInside(const QString& canonicalPath, const QString& canonicalParent)
{
    // The added slash keeps a sibling such as "/a/bc" from passing as inside "/a/b". An empty
    // path, which canonicalFilePath gives for a missing file, never counts as inside.
    return !canonicalPath.isEmpty() && !canonicalParent.isEmpty()
        && canonicalPath.startsWith(canonicalParent + QLatin1Char('/'));
}

QFileInfoList subfolders(const QString& folder)
{
    QFileInfoList folders;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                                             QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries)
        if (entry.isDir() && !entry.isSymLink())
            folders.append(entry);
    return folders;
}

} // namespace

bool VersionPruner::isVersionFolderName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[Vv][0-9]+(\\.[0-9]+)*$"));
    return pattern.match(name).hasMatch();
}

bool VersionPruner::prune(const QString& vehiclesDir, QStringList* removed)
{
    if (vehiclesDir.isEmpty())
        return false;
    const QFileInfo vehicles(vehiclesDir);
    if (!vehicles.isDir())
        return false;
    const QString root = vehicles.canonicalFilePath();

    for (const QFileInfo& software : subfolders(root)) {
        const QString softwareDir = software.canonicalFilePath();
        if (!isInside(softwareDir, root))
            continue;
        QStringList versions;
        for (const QFileInfo& version : subfolders(softwareDir))
            if (isVersionFolderName(version.fileName()))
                versions.append(version.fileName());
        // With Kept or fewer version folders, nothing is sorted or removed.
        if (versions.size() <= Kept)
            continue;
        // Newest first; everything behind the kept ones goes.
        std::sort(versions.begin(), versions.end(),
                  [](const QString& a, const QString& b) { return compareVersions(a, b) > 0; });
        for (int i = Kept; i < versions.size(); ++i) {
            const QString path = softwareDir + QLatin1Char('/') + versions.at(i);
            const QFileInfo info(path);
            if (info.isSymLink() || !isInside(info.canonicalFilePath(), softwareDir))
                continue;
            if (removeFolderTree(path)) {
                if (removed)
                    removed->append(path);
            } else {
                // A folder that was only partly deleted is logged and left out of removed, and
                // prune still returns true.
                qWarning().noquote() << "Old version folder" << path << "could not be deleted whole";
            }
        }
    }
    return true;
}

bool VersionPruner::removeFolderTree(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isSymLink() || !info.isDir())
        return false;
    return QDir(path).removeRecursively();
}
