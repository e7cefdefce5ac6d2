#ifndef MEMORYREPLY_H
#define MEMORYREPLY_H

// A SOAP reply served from memory to the calls of both deliverables, through
// their call hooks: each call's context reads the reply through its
// transport callbacks in place of a socket, from the start. Optionally the
// runtime is handed the reply as it came (a test seam: in a build for the
// tests only). Header only (the benchmarks use it too).
//
//     MemoryReply::install();
//     MemoryReply::set(http);            // every call reads this reply
//     MemoryReply::setBare(true);        // ... handed to the runtime as it came

#include "soapreplybounds.h"
#include "tavrosoap.h"
#include "usercentersoap.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace MemoryReply {

struct State
{
    QByteArray reply;
    int offset = 0;
    bool bare = false;
};

inline State &state()
{
    static State s;
    return s;
}

inline void set(const QByteArray &reply)
{
    state().reply = reply;
}

// False where the build has no such seam.
inline bool setBare(bool bare)
{
#if defined(RXWIDGETS_TEST_EXPORTS)
    state().bare = bare;
    return true;
#else
    return !bare;
#endif
}

namespace Detail {
inline SOAP_SOCKET open(struct soap *, const char *, const char *, int) { return 3; }
inline int close(struct soap *, SOAP_SOCKET) { return SOAP_OK; }
inline int send(struct soap *, const char *, size_t) { return SOAP_OK; }
inline size_t receive(struct soap *, char *buffer, size_t length)
{
    State &s = state();
    const size_t n = std::min(length, size_t(s.reply.size() - s.offset));
    std::memcpy(buffer, s.reply.constData() + s.offset, n);
    s.offset += int(n);
    return n;
}
inline void hook(struct soap *soap)
{
    soap->fopen = open;
    soap->fclosesocket = close;
    soap->fsend = send;
    soap->frecv = receive;
    state().offset = 0;
#if defined(RXWIDGETS_TEST_EXPORTS)
    if (state().bare)
        SoapReplyBounds::handRepliesAsTheyCame(soap);
#endif
}
} // namespace Detail

// Every call of either deliverable reads the reply set.
inline void install()
{
    tavrows::setCallHook(Detail::hook);
    UserCenterSoap::setCallHook(Detail::hook);
}

} // namespace MemoryReply

#endif
