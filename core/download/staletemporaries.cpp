#include "staletemporaries.h"

#include "temporarylock.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

QStringList StaleTemporaries::sweep(const QString& folder, const QStringList& patterns)
{
    QStringList removed;
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return removed;
    const QFileInfoList entries =
        dir.entryInfoList(patterns, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        bool ok;
        if (entry.isSymLink()) {
            ok = QFile::remove(entry.filePath());
        } else {
            // Removed while its lock is ours, so nobody starts using it meanwhile.
            const int lock = TemporaryLock::tryLock(entry.filePath());
            if (lock < 0) {
                if (errno != EWOULDBLOCK)
                    qWarning().noquote() << "Left over from an earlier run?" << entry.filePath()
                                         << "cannot be locked:" << strerror(errno);
                continue; // in use now
            }
            if (entry.isDir())
                ok = QDir(entry.filePath()).removeRecursively(); // does not follow links inside
            else
                ok = QFile::remove(entry.filePath());
            ::close(lock);
        }
        if (ok) {
            removed << entry.filePath();
            qInfo().noquote() << "Left over from an earlier run, removed:" << entry.filePath();
        } else {
            qWarning().noquote() << "Left over from an earlier run, cannot be removed:" << entry.filePath();
        }
    }
    return removed;
}
