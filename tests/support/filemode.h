#ifndef TESTS_SUPPORT_FILEMODE_H
#define TESTS_SUPPORT_FILEMODE_H

// A file's permission bits as it stands (a link's own, not its target's),
// or 0 where there is none.

#include <QFile>
#include <QString>

#include <sys/stat.h>

inline mode_t modeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(0);
}

#endif
