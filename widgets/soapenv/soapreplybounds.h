#ifndef SOAPREPLYBOUNDS_H
#define SOAPREPLYBOUNDS_H

// The bounds every SOAP call of the suite holds its reply to, whichever code
// set makes it (TavroDiag's or the library's); their call stubs apply them.
// Header only: each deliverable compiles its own copy, and the library
// exports nothing for it.
//
// - Size: a reply is read whole into the context; past MaxReplyBytes the
//   call ends as if memory had run out (SOAP_EOM). A lower cap set on the
//   context stays.
// - Time: the whole reply must be in within the call's time-out of the call's
//   start (the context's transfer_timeout, else its receive time-out), however
//   it trickles in; past it the call ends as a time-out (SOAP_EOF). No
//   wait for input outlasts what is left of it.
// - Attribute names: the runtime keeps every attribute name met in a reply
//   (namespace declarations among them) in one list, searched for every
//   attribute read and walked for every element, so its time grows with
//   the square of the distinct names: 160 000 of them, 1.8 MB, took minutes.
//   Past MaxAttributeNames the call ends with SOAP_OCCURS. The runtime is
//   handed the reply in slices of at most SliceBytes, and the names are
//   counted before each, so it never takes in more than one slice's worth
//   past the bound, nor runs long past the deadline.

#include <stdsoap2.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

namespace SoapReplyBounds {

// The largest reply of these services, a software list with its release
// notes, is well under 1 MB (a few hundred entries of one to a few KB).
constexpr ULONG64 MaxReplyBytes = 8 * 1024 * 1024;
// Their replies use fewer than ten distinct names (the envelope's
// declarations, xsi:type, id, href).
constexpr int MaxAttributeNames = 256;
constexpr size_t SliceBytes = 4096;

// Sets a context up for a call with these time-outs, in seconds; the
// receive time-out is also the call's whole time-out.
inline void setTimeouts(struct soap *soap, int connect, int send, int receive)
{
    soap->connect_timeout = connect;
    soap->send_timeout = send;
    soap->recv_timeout = receive;
    soap->transfer_timeout = receive;
}

namespace Detail {

using Clock = std::chrono::steady_clock;

struct State
{
    size_t (*recv)(struct soap *, char *, size_t) = nullptr;
    bool timed = false;
    Clock::time_point deadline;
    bool expired = false;
    bool tooManyNames = false;
};

// The plugin's name; a context finds its state under it. Compared as text:
// each deliverable has its own copy of this code.
constexpr char PluginId[] = "rx-reply-bounds";

inline void deleteState(struct soap *, struct soap_plugin *plugin)
{
    delete static_cast<State *>(plugin->data);
    plugin->data = nullptr;
}

inline int copyState(struct soap *, struct soap_plugin *to, struct soap_plugin *from)
{
    to->data = new State(*static_cast<State *>(from->data));
    return SOAP_OK;
}

inline int createState(struct soap *, struct soap_plugin *plugin, void *)
{
    plugin->id = PluginId;
    plugin->data = new State;
    plugin->fcopy = copyState;
    plugin->fdelete = deleteState;
    return SOAP_OK;
}

inline State *state(struct soap *soap)
{
    for (struct soap_plugin *p = soap->plugins; p; p = p->next) {
        if (p->id && !std::strcmp(p->id, PluginId))
            return static_cast<State *>(p->data);
    }
    return nullptr;
}

inline bool tooManyNames(const struct soap *soap)
{
    int names = 0;
    for (const struct soap_attribute *a = soap->attributes; a; a = a->next) {
        if (++names > MaxAttributeNames)
            return true;
    }
    return false;
}

// A wait of the runtime, in its own form: seconds when positive,
// microseconds when negative, none when 0.
inline long long microseconds(int timeout)
{
    return timeout > 0 ? timeout * 1000000LL : -static_cast<long long>(timeout);
}

inline size_t receive(struct soap *soap, char *buffer, size_t length)
{
    State *s = state(soap);
    if (!s || !s->recv)
        return 0;
    if (tooManyNames(soap)) {
        s->tooManyNames = true;
        return 0;
    }
    const int timeout = soap->recv_timeout;
    if (s->timed) {
        const long long left
            = std::chrono::duration_cast<std::chrono::microseconds>(s->deadline - Clock::now()).count();
        if (left <= 0) {
            s->expired = true;
            return 0;
        }
        if (!timeout || microseconds(timeout) > left)
            soap->recv_timeout = left >= INT_MAX ? int(left / 1000000) : -int(left);
    }
    const size_t got = s->recv(soap, buffer, std::min(length, SliceBytes));
    soap->recv_timeout = timeout;
    if (!got && s->timed && Clock::now() >= s->deadline)
        s->expired = true;
    return got;
}

} // namespace Detail

// Called by a call stub once the context is set up (a test's or fuzz
// target's transport in place), before it connects: the cap, the deadline
// from now and the slicing receive. Returns false when out of memory.
inline bool begin(struct soap *soap)
{
    if (!soap->recv_maxlength || soap->recv_maxlength > MaxReplyBytes)
        soap->recv_maxlength = MaxReplyBytes;
    Detail::State *s = Detail::state(soap);
    if (!s) {
        if (soap_register_plugin_arg(soap, Detail::createState, nullptr))
            return false;
        s = Detail::state(soap);
        if (!s)
            return false;
    }
    *s = Detail::State();
    const int seconds = soap->transfer_timeout > 0 ? soap->transfer_timeout : soap->recv_timeout;
    if (seconds > 0) {
        s->timed = true;
        s->deadline = Detail::Clock::now() + std::chrono::seconds(seconds);
    }
    s->recv = soap->frecv;
    soap->frecv = Detail::receive;
    return true;
}

// Called with the call's result once the call is over: puts the receive
// back and gives a reply cut short by a bound that bound's result.
inline int end(struct soap *soap, int result)
{
    Detail::State *s = Detail::state(soap);
    if (!s || soap->frecv != Detail::receive)
        return result;
    soap->frecv = s->recv;
    s->recv = nullptr;
    if (result == SOAP_OK)
        return result;
    if (s->tooManyNames)
        return SOAP_OCCURS;
    if (s->expired)
        return SOAP_EOF;
    if (result == SOAP_EOF && soap->count >= soap->recv_maxlength)
        return SOAP_EOM;
    return result;
}

} // namespace SoapReplyBounds

#endif
