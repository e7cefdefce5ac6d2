/*
 * Implements the session lock on a QLockFile in the runtime folder, plus a process-wide list that
 * keeps locks for the process's lifetime. tryLock returns at once if the lock is already held;
 * otherwise it makes the lock file and sorts any failure. unlock releases the lock and also runs
 * from the destructor. acquireForProcess checks the list by name under a mutex, then keeps the
 * lock only if it was acquired.
 */
#include "singleinstancelock.h"

#include "runtimedir.h"

#include <QList>
#include <QLockFile>
#include <QMutex>

#include <memory>
#include <vector>

namespace {
QMutex g_processLocksGuard;
// Entries are never removed, so each lock here stays held until the process ends.
std::vector<std::unique_ptr<SingleInstanceLock>> g_processLocks;
} // namespace

SingleInstanceLock::SingleInstanceLock(const QString& name)
    : m_name(name)
{
}

SingleInstanceLock::~SingleInstanceLock()
{
    unlock();
}

SingleInstanceLock::Result SingleInstanceLock::tryLock()
{
    if (m_locked)
        return Acquired;
    if (m_name.isEmpty())
        return Failed;
    const QString path = RuntimeDir::filePath(m_name, QStringLiteral(".lock"));
    if (path.isEmpty())
        return Failed;

    m_file.reset(new QLockFile(path));
    // Only a dead holder makes a lock stale, never its age.
    m_file->setStaleLockTime(0);
    if (m_file->tryLock(0)) {
        m_locked = true;
        return Acquired;
    }
    const QLockFile::LockError error = m_file->error();
    m_file.reset();
    // Only LockFailedError means a live holder. Other errors, such as an unwritable folder, give
    // Failed.
    return error == QLockFile::LockFailedError ? AlreadyHeld : Failed;
}

void SingleInstanceLock::unlock()
{
    if (m_file && m_locked)
        m_file->unlock();
    m_file.reset();
    m_locked = false;
}

bool SingleInstanceLock::isLocked() const
{
    return m_locked;
}

SingleInstanceLock::Result SingleInstanceLock::acquireForProcess(const QString& name)
{
    QMutexLocker guard(&g_processLocksGuard);
    for (const auto& held : g_processLocks) {
        if (held->name() == name)
            return AlreadyHeld;
    }
    std::unique_ptr<SingleInstanceLock> lock(new SingleInstanceLock(name));
    const Result r = lock->tryLock();
    if (r == Acquired)
        g_processLocks.push_back(std::move(lock));
    return r;
}
