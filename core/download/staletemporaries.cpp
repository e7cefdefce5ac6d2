#include "staletemporaries.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

QStringList StaleTemporaries::sweep(const QString& folder, const QStringList& patterns, int maxAgeSeconds)
{
    QStringList removed;
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return removed;
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-qint64(maxAgeSeconds));
    const QFileInfoList entries =
        dir.entryInfoList(patterns, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.lastModified().toUTC() > limit)
            continue; // may belong to a run going on now
        bool ok;
        if (entry.isSymLink() || !entry.isDir())
            ok = QFile::remove(entry.filePath());
        else
            ok = QDir(entry.filePath()).removeRecursively(); // does not follow links inside
        if (ok) {
            removed << entry.filePath();
            qInfo().noquote() << "Left over from an earlier run, removed:" << entry.filePath();
        } else {
            qWarning().noquote() << "Left over from an earlier run, cannot be removed:" << entry.filePath();
        }
    }
    return removed;
}
