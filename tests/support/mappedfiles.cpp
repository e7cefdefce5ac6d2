#include "mappedfiles.h"

#include <QFile>
#include <QSet>

QStringList mappedFiles(const QString& part)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return { QStringLiteral("(cannot read /proc/self/maps)") };
    QSet<QString> files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // The path is the line's last field, the only one holding a slash.
        const int slash = line.indexOf('/');
        if (slash > 0) {
            const QString file = QString::fromLocal8Bit(line.mid(slash));
            if (file.contains(part))
                files.insert(file);
        }
    }
    QStringList list = files.values();
    list.sort();
    return list;
}
