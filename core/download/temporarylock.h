#ifndef TEMPORARYLOCK_H
#define TEMPORARYLOCK_H

#include <QString>

// An advisory lock (flock) on one of our temporary files or staging folders
// while it is in use. The kernel lets it go however its holder ends, so the
// sweep of what a killed run left (StaleTemporaries) takes every entry whose
// lock it can take, and only those. The lock belongs to its own descriptor:
// closing another one of the same file keeps it.
class TemporaryLock
{
public:
    TemporaryLock() = default;
    // Locks path (a file or a folder; a link is not followed).
    explicit TemporaryLock(const QString& path);
    ~TemporaryLock();
    TemporaryLock(TemporaryLock&& other) noexcept;
    TemporaryLock& operator=(TemporaryLock&& other) noexcept;

    // Locks the file open on fd, through a descriptor of its own: closing fd
    // keeps the lock. Not held when it cannot be taken.
    static TemporaryLock ofDescriptor(int fd);

    bool isHeld() const { return m_fd >= 0; }
    // Lets go at once.
    void release();

    // Tries to lock path without waiting; a descriptor holding the lock, or
    // -1 (errno says why: EWOULDBLOCK while someone holds it). The caller
    // closes it.
    static int tryLock(const QString& path);

private:
    int m_fd = -1;

    TemporaryLock(const TemporaryLock&) = delete;
    TemporaryLock& operator=(const TemporaryLock&) = delete;
};

#endif
