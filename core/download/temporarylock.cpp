#include "temporarylock.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TemporaryLock::TemporaryLock(const QString& path)
{
    m_fd = tryLock(path);
    if (m_fd < 0)
        qWarning().noquote() << "Cannot lock" << path << ":" << strerror(errno);
}

TemporaryLock::~TemporaryLock()
{
    release();
}

TemporaryLock::TemporaryLock(TemporaryLock&& other) noexcept
    : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

TemporaryLock& TemporaryLock::operator=(TemporaryLock&& other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void TemporaryLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

TemporaryLock TemporaryLock::ofDescriptor(int fd)
{
    TemporaryLock lock;
    lock.m_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lock.m_fd >= 0 && ::flock(lock.m_fd, LOCK_EX | LOCK_NB) != 0)
        lock.release();
    return lock;
}

int TemporaryLock::tryLock(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int why = errno;
        ::close(fd);
        errno = why;
        return -1;
    }
    return fd;
}
