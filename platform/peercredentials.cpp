/*
 * Peer user ids come from a test hook when one is set, else from the kernel through SO_PEERCRED;
 * the hook is shared process-wide under one mutex.
 */
#include "peercredentials.h"

#include <QMutex>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
QMutex g_lock;
PeerCredentials::Lookup g_lookup;
} // namespace

bool PeerCredentials::uidOf(qintptr fd, quint32* uid)
{
    {
        QMutexLocker lock(&g_lock);
        // The hook runs while the mutex is held, so it must not call setLookup itself.
        if (g_lookup)
            return g_lookup(fd, uid);
    }
    struct ucred cred;
    socklen_t len = sizeof(cred);
    if (fd < 0 || ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred))
        return false;
    *uid = quint32(cred.uid);
    return true;
}

bool PeerCredentials::isSameUser(qintptr fd)
{
    quint32 uid = 0;
    return uidOf(fd, &uid) && uid == ownUid();
}

quint32 PeerCredentials::ownUid()
{
    // The effective user id is compared, not the real one.
    return quint32(::geteuid());
}

void PeerCredentials::setLookup(const Lookup& lookup)
{
    QMutexLocker lock(&g_lock);
    g_lookup = lookup;
}
