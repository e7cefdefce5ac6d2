#ifndef TEMPORARYLOCK_H
#define TEMPORARYLOCK_H

#include "rxexport.h"

#include <QString>

#include <functional>
#include <sys/types.h>

// An advisory lock (flock) on one of our temporary files or staging folders
// while it is in use. The kernel lets it go however its holder ends, so the
// sweep of what a killed run left (StaleTemporaries) takes every entry whose
// lock it can take, and only those. The lock belongs to its own descriptor:
// closing another one of the same file keeps it.
//
// A temporary is locked from the moment it exists: make() locks what it has
// just created and then checks that its name still leads there, since a
// sweep may have come between the two; one taken so is left to the sweep
// and another made. Never re-created under the same name.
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

    // Creates a new entry of a fresh name and returns a descriptor of it
    // (which stays the creator's), its path in *path; or -1 with errno set.
    // Called again when a sweep took the last one.
    using Creator = std::function<int(QString* path)>;
    // Makes one of our temporaries through create and locks it before any
    // sweep can take it. False, errno set and *why saying it, when none can
    // be made. Where the file system takes no locks at all (no sweep can
    // take anything there either), the entry is used without.
    static bool make(const Creator& create, TemporaryLock* lock, QString* why);
    // A new folder from pattern (ending in "XXXXXX"), as make(); *path is its
    // path.
    static bool makeFolder(const QString& pattern, QString* path, TemporaryLock* lock, QString* why);
    // How many entries make() creates before it gives up when sweeps take
    // each one as it is made.
    static constexpr int MakeTries = 8;

    bool isHeld() const { return m_fd >= 0; }
    // The entry this lock was taken on (or made unlocked) is still the one
    // at path: nobody has removed or replaced it since.
    bool isAt(const QString& path) const;
    // Lets go at once.
    void release();

    // Tries to lock path without waiting; a descriptor holding the lock, or
    // -1 (errno says why: EWOULDBLOCK while someone holds it). The caller
    // closes it.
    static int tryLock(const QString& path);

    // Test seam: called with the path of every entry make() creates, before
    // it is locked (a sweep there is one that came in between). Empty: none.
    using MadeHook = std::function<void(const QString& path)>;
    RXWIDGETS_TEST_SEAM static void setMadeHook(const MadeHook& hook);

private:
    int m_fd = -1;
    // What the lock was taken on.
    bool m_known = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;

    void remember(int fd);

    TemporaryLock(const TemporaryLock&) = delete;
    TemporaryLock& operator=(const TemporaryLock&) = delete;
};

#endif
