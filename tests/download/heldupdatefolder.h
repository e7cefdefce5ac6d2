/*
 * Takes an exclusive flock on the install root's Update folder, after making the folder, and sets
 * the package store's folder-lock wait for as long as the object lives. The destructor puts back
 * default limits only if the lock was taken, and closes the descriptor, which drops the lock.
 */
#ifndef HELDUPDATEFOLDER_H
#define HELDUPDATEFOLDER_H

#include "installroot.h"
#include "packagestore.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// "Update" as another program holds it locked, until this goes; the store
// waits for it waitMs at the most meanwhile.
class HeldUpdateFolder
{
public:
    explicit HeldUpdateFolder(int waitMs)
    {
        if (!InstallRoot::ensureUpdateFolder())
            return;
        m_fd = ::open(QFile::encodeName(InstallRoot::updateFolder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Without LOCK_NB the flock call blocks until no other holder has the folder. On any
        // failure held() stays false and the store's limits are left alone.
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX) != 0)
            return;
        PackageStore::Limits limits;
        limits.folderLockWaitMs = waitMs;
        PackageStore::setLimits(limits);
        m_held = true;
    }
    ~HeldUpdateFolder()
    {
        if (m_held)
            PackageStore::setLimits(PackageStore::Limits());
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    HeldUpdateFolder(const HeldUpdateFolder&) = delete;
    HeldUpdateFolder& operator=(const HeldUpdateFolder&) = delete;

    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

#endif
