#ifndef PEERCREDENTIALS_H
#define PEERCREDENTIALS_H

#include "rxexport.h"

#include <QtGlobal>

#include <functional>

// The user id of the process at the other end of a connected local socket
// (SO_PEERCRED). A window message is taken only from a peer of our own user.
class RXWIDGETS_TEST_EXPORT PeerCredentials
{
public:
    using Lookup = std::function<bool(qintptr fd, quint32* uid)>;

    // False when the kernel cannot tell.
    static bool uidOf(qintptr fd, quint32* uid);
    // True when the peer is known and is this process's user.
    static bool isSameUser(qintptr fd);
    static quint32 ownUid();

    // Test seam: replaces the kernel's answer for every socket (empty
    // function restores it).
    static void setLookup(const Lookup& lookup);

private:
    PeerCredentials() = delete;
};

#endif
