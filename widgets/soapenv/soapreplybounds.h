#ifndef SOAPREPLYBOUNDS_H
#define SOAPREPLYBOUNDS_H

// The bounds every SOAP call of the suite holds its reply to, whichever code
// set makes it (TavroDiag's or the library's); their call stubs apply them.
// Header only: each deliverable compiles its own copy, and the library
// exports nothing for it.
//
// - Size: a reply is read whole before it is parsed; past MaxReplyBytes the
//   call ends as if memory had run out (SOAP_EOM). A lower cap set on the
//   context stays.
// - Time: the runtime bounds each wait by its own time-out (connect, send,
//   receive). A reply that keeps coming, however slowly, is bounded here:
//   from its first byte, each receive time-out in turn must bring at least
//   MinBytesPerWindow, and the call as a whole, its parsing included, ends
//   at its ceiling (the context's transfer_timeout when set, else
//   CeilingSeconds), as a time-out (SOAP_EOF). The runtime's own transfer
//   time-out (the whole reply within it, counted from the request) is off
//   during the call.
// - Head: a length that is not a plain number is refused (SOAP_LENGTH).
// - Shape: the runtime is handed the reply's normal form (soapreplyform.h),
//   never the reply itself: no id or reference, each namespace declared
//   once, only the attributes it reads. Its walks of names, ids and
//   references then never grow with the reply.

#include "soapcallstate.h"
#include "soapreplybudget.h"
#include "soapreplyform.h"

#include <stdsoap2.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

namespace SoapReplyBounds {

// The largest reply of these services, a software list with its release
// notes, is well under 1 MB (a few hundred entries of one to a few KB).
constexpr ULONG64 MaxReplyBytes = 8 * 1024 * 1024;
// A reply slower than this per receive time-out is taken for a stalled one.
constexpr ULONG64 MinBytesPerWindow = 1024;
constexpr int CeilingSeconds = 300;
// The runtime is handed the form in slices of this size: the ceiling is
// looked at before each.
constexpr size_t SliceBytes = 4096;
// A context that carries a plugin of this name is handed its replies as
// they came: the tests compare what the runtime alone makes of a reply.
constexpr char BareRuntimeId[] = "rx-reply-bare";

// Sets a context up for a call with these time-outs, in seconds: each
// bounds one wait. The call's ceiling is CeilingSeconds.
inline void setTimeouts(struct soap *soap, int connect, int send, int receive)
{
    soap->connect_timeout = connect;
    soap->send_timeout = send;
    soap->recv_timeout = receive;
    soap->transfer_timeout = CeilingSeconds;
}

namespace Detail {

using Clock = std::chrono::steady_clock;

struct State
{
    size_t (*recv)(struct soap *, char *, size_t) = nullptr;
    int transferTimeout = 0;
    ULONG64 cap = 0;
    Clock::time_point ceiling;
    bool started = false; // the reply's first byte has come: windows are counted
    Clock::time_point windowEnd;
    ULONG64 windowBytes = 0;
    bool expired = false;
    // The normal form, once the reply has been read, handed to the runtime
    // in its place.
    bool handing = false;
    std::string form;
    size_t formAt = 0;
    size_t formTail = 0; // the reply's own text that ends it, past a fault
    soap_mode imode = 0;
    int (*parseHeader)(struct soap *, const char *, const char *) = nullptr;
    // A context that is handed its replies as they came counts them as the
    // runtime receives them.
    int (*prepare)(struct soap *, const char *, size_t) = nullptr;
    bool bare = false;
};

// The plugin's name; a context finds its state under it. Compared as text:
// each deliverable has its own copy of this code.
constexpr char PluginId[] = "rx-reply-bounds";

using Plugin = SoapCallState::Plugin<State, PluginId>;

inline State *state(const struct soap *soap)
{
    return Plugin::find(soap);
}

// A time-out of the runtime, in its own form: seconds when positive,
// microseconds when negative.
inline std::chrono::microseconds span(int timeout)
{
    return std::chrono::microseconds(timeout > 0 ? timeout * 1000000LL : -static_cast<long long>(timeout));
}

// The runtime's own receive time-out bounds each wait; this bounds the
// reply as it keeps coming, and the call as a whole.
inline size_t receive(struct soap *soap, char *buffer, size_t length)
{
    State *s = state(soap);
    if (!s || !s->recv)
        return 0;
    const Clock::time_point now = Clock::now();
    if (now >= s->ceiling) {
        s->expired = true;
        return 0;
    }
    if (s->handing) {
        const size_t n = std::min({length, SliceBytes, s->form.size() - s->formAt});
        std::memcpy(buffer, s->form.data() + s->formAt, n);
        s->formAt += n;
        return n;
    }
    const int timeout = soap->recv_timeout;
    if (timeout && s->started) {
        // Each receive time-out that is over must have brought its share;
        // the next one begins where it ended.
        while (now >= s->windowEnd) {
            if (s->windowBytes < MinBytesPerWindow) {
                s->expired = true;
                return 0;
            }
            s->windowBytes = 0;
            s->windowEnd += span(timeout);
        }
    }
    const size_t got = s->recv(soap, buffer, length);
    if (got && timeout && !s->started) {
        s->started = true;
        s->windowEnd = Clock::now() + span(timeout);
    }
    s->windowBytes += got;
    return got;
}

// The rest of the reply's body after its head, as the runtime takes it off
// the connection (its length, chunks and encoding); false, with the error
// in the context, when it fails.
inline bool readBody(struct soap *soap, std::string &body)
{
    if (soap->ahead > 0) {
        // A character the runtime has taken back.
        const soap_wchar c = soap->ahead;
        soap->ahead = 0;
        if (c < 0x80) {
            body += char(c);
        } else if (c < 0x800) {
            body += char(0xC0 | (c >> 6));
            body += char(0x80 | (c & 0x3F));
        } else {
            body += char(0xE0 | ((c >> 12) & 0x0F));
            body += char(0x80 | ((c >> 6) & 0x3F));
            body += char(0x80 | (c & 0x3F));
        }
    }
    // The body ends at its length, where the head gives one: the
    // connection may stay open after it.
    const ULONG64 length = (soap->mode & SOAP_ENC_ZLIB) ? 0 : soap->length;
    for (;;) {
        if (soap->buflen > soap->bufidx) {
            body.append(soap->buf + soap->bufidx, soap->buflen - soap->bufidx);
            soap->bufidx = soap->buflen;
        }
        if (length && body.size() >= length) {
            body.resize(size_t(length));
            return true;
        }
        if (soap_recv(soap)) {
            const int error = soap->error;
            if (error && error != SOAP_EOF)
                return false;
            soap->error = SOAP_OK;
            return true;
        }
    }
}

// The runtime takes a negative length as a huge allocation on its error
// path; a length that is not a plain number is no reply to read.
inline int parseHeader(struct soap *soap, const char *key, const char *value)
{
    State *s = state(soap);
    if (!soap_tag_cmp(key, "Content-Length")) {
        const char *v = value ? value : "";
        while (*v == ' ' || *v == '\t')
            ++v;
        if (*v < '0' || *v > '9')
            return SOAP_LENGTH;
    }
    return s && s->parseHeader ? s->parseHeader(soap, key, value) : SOAP_OK;
}

inline bool bare(const struct soap *soap)
{
    for (const struct soap_plugin *p = soap->plugins; p; p = p->next) {
        if (p->id && !std::strcmp(p->id, BareRuntimeId))
            return true;
    }
    return false;
}

inline int countBare(struct soap *soap, const char *data, size_t n)
{
    State *s = state(soap);
    if (!s)
        return SOAP_OK;
    SoapReplyBudget::received(soap, n);
    return s->prepare ? s->prepare(soap, data, n) : SOAP_OK;
}

inline int bareCreate(struct soap *, struct soap_plugin *plugin, void *)
{
    plugin->id = BareRuntimeId;
    plugin->fdelete = [](struct soap *, struct soap_plugin *) {};
    return SOAP_OK;
}

} // namespace Detail

// For the tests: the context's calls hand the runtime each reply as it came
// (from a call hook, before the call begins). False when out of memory.
inline bool handRepliesAsTheyCame(struct soap *soap)
{
    return Detail::bare(soap) || !soap_register_plugin_arg(soap, Detail::bareCreate, nullptr);
}

// Called by a call stub once the context is set up (a test's or fuzz
// target's transport in place), before it connects: the cap, the ceiling
// from now and the pacing receive. Returns false when out of memory.
inline bool begin(struct soap *soap)
{
    Detail::State *s = Detail::Plugin::fresh(soap);
    if (!s)
        return false;
    if (!soap->recv_maxlength || soap->recv_maxlength > MaxReplyBytes)
        soap->recv_maxlength = MaxReplyBytes;
    s->cap = soap->recv_maxlength;
    s->transferTimeout = soap->transfer_timeout;
    s->ceiling = Detail::Clock::now()
                 + (soap->transfer_timeout ? Detail::span(soap->transfer_timeout)
                                           : std::chrono::microseconds(std::chrono::seconds(CeilingSeconds)));
    soap->transfer_timeout = 0;
    s->recv = soap->frecv;
    soap->frecv = Detail::receive;
    s->parseHeader = soap->fparsehdr;
    soap->fparsehdr = Detail::parseHeader;
    if (Detail::bare(soap)) {
        s->bare = true;
        s->prepare = soap->fpreparerecv;
        soap->fpreparerecv = Detail::countBare;
    }
    return true;
}

// Called by a call stub in place of soap_begin_recv: reads the reply's head
// and body, and hands the runtime the body's normal form to parse. Returns
// the error, also in the context.
inline int beginReceive(struct soap *soap)
{
    if (soap_begin_recv(soap))
        return soap->error;
    Detail::State *s = Detail::state(soap);
    if (!s || soap->frecv != Detail::receive || s->bare)
        return SOAP_OK;
    // MIME and DIME packages hold more than the message: these services
    // send none.
    if (soap->mode & (SOAP_ENC_MIME | SOAP_ENC_DIME))
        return soap->error = SOAP_MIME_ERROR;
    std::string body;
    if (!Detail::readBody(soap, body))
        return soap->error;
    if (s->expired)
        return soap->error = SOAP_EOF;
    if (s->cap && soap->count > s->cap)
        return soap->error = SOAP_EOM;
    SoapReplyBudget::received(soap, body.size());
    const ULONG64 spent = SoapReplyBudget::spent(soap);
    const ULONG64 allowance = SoapReplyBudget::allowance(soap);
    SoapReplyForm::Limits limits;
    limits.maxBytes = size_t(allowance > spent ? allowance - spent : 0);
    limits.deadline = s->ceiling;
    SoapReplyForm::Form form = SoapReplyForm::normalize(body.data(), body.size(),
                                                        SoapReplyForm::Vocabulary::of(soap->namespaces), limits);
    body = std::string();
    if (form.expired)
        s->expired = true;
    if (form.error)
        return soap->error = form.error;
    if (!SoapReplyBudget::charge(soap, form.text.size() + form.workBytes))
        return soap->error = SOAP_EOM;
    // The runtime reads on from where the head ended, the form in place of
    // the body: from its buffer, without length, chunks or compression, not
    // capped again (what it holds was within the budget), and as a tree, as
    // it holds no ids or references.
    s->form = std::move(form.text);
    s->formAt = 0;
    s->formTail = form.tailBytes;
    s->handing = true;
    soap->bufidx = soap->buflen = 0;
    soap->ahead = 0;
    soap->error = SOAP_OK;
    soap->mode = (soap->mode & ~(SOAP_IO | SOAP_ENC_ZLIB)) | (soap->imode & SOAP_IO);
    s->imode = soap->imode;
    soap->imode |= SOAP_XML_TREE;
    soap->recv_maxlength = 0;
    return SOAP_OK;
}

// Called with the call's result once the call is over: puts the receive
// step, the cap and the ceiling back, and gives a reply cut short by a bound
// that bound's result.
inline int end(struct soap *soap, int result)
{
    Detail::State *s = Detail::state(soap);
    if (!s || soap->frecv != Detail::receive)
        return result;
    soap->frecv = s->recv;
    s->recv = nullptr;
    if (s->bare && soap->fpreparerecv == Detail::countBare)
        soap->fpreparerecv = s->prepare;
    if (soap->fparsehdr == Detail::parseHeader)
        soap->fparsehdr = s->parseHeader;
    soap->transfer_timeout = s->transferTimeout;
    soap->recv_maxlength = s->cap;
    if (s->handing)
        soap->imode = s->imode;
    s->handing = false;
    s->form = std::string();
    if (result == SOAP_OK)
        return result;
    if (s->expired)
        return SOAP_EOF;
    if (result == SOAP_EOF && s->cap && soap->count >= s->cap && !s->formAt)
        return SOAP_EOM;
    return result;
}

} // namespace SoapReplyBounds

#endif
