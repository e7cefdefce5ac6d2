#ifndef HELDFILE_H
#define HELDFILE_H

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The file under a path now, kept by a descriptor that reads nothing (a
// look for the user's connections to a store passes it by), so its inode
// number is not handed to a new file while the test compares: a fresh file
// made once the old one is gone may take its number.
class HeldFile
{
public:
    explicit HeldFile(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC))
    {
    }
    ~HeldFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool isValid() const { return m_fd >= 0; }
    // Whether path still leads to the file held.
    bool isAt(const QString& path) const
    {
        struct stat held;
        struct stat there;
        return m_fd >= 0 && ::fstat(m_fd, &held) == 0 && ::lstat(QFile::encodeName(path).constData(), &there) == 0
               && held.st_dev == there.st_dev && held.st_ino == there.st_ino;
    }

private:
    int m_fd;
};

#endif
