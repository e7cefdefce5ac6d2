#ifndef SOAPREPLYBUDGET_H
#define SOAPREPLYBUDGET_H

// What a reply may make, for every SOAP call of the suite (TavroDiag's and
// the library's): the reply's normal form (its references resolved) with the
// memory its reading took, the runtime's object for each element, each
// allocation of its readers, and each record or text a caller copies out of
// the reply are charged to the call's budget, Factor times the bytes of the
// reply's body plus BaseBytes. A value that many elements refer to
// (href="#x") is one value in the reply, but each copy of it is charged, and
// so is each object made for an empty element: no reply makes more than a
// small multiple of its size. Past the budget the call ends as a reply past
// the size cap does, as if memory had run out (SOAP_EOM), and a caller's
// charge answers false.
// The work of putting the normal form together (bytes hashed, compared and
// copied, and the runtime's reading of what it writes, priced) is charged in
// an account of its own, set by the reply's bytes alone (soapreplyform.h):
// what a reply makes buys it no more time.
// Header only, as soapreplybounds.h: each deliverable compiles its own copy.

#include "soapcallstate.h"
#include "soapreplyform.h"

#include <stdsoap2.h>

#include <cstring>

namespace SoapReplyBudget {

// A software list of the largest replies holds about 1 400 records of a few
// KB each and makes about as much as it is; a list of short records makes
// up to some 30 times its size (a record is 5.9 KB), which the base covers
// for some thousands of them.
constexpr ULONG64 Factor = 8;
constexpr ULONG64 BaseBytes = 16 * 1024 * 1024;
// One object the runtime makes for an element: the object (the largest
// class of these replies is well under 200 bytes), its entry in the
// context's list of objects and the allocator's headers.
constexpr size_t ObjectBytes = 256;
// The headers of one allocation beside its bytes (the runtime's, the
// allocator's, a container's).
constexpr size_t AllocationBytes = 48;

namespace Detail {

struct State
{
    ULONG64 spent = 0;
    ULONG64 worked = 0;
    ULONG64 received = 0;
    bool over = false;
};

// Compared as text: each deliverable has its own copy of this code.
inline constexpr char PluginId[] = "rx-reply-budget";

using Plugin = SoapCallState::Plugin<State, PluginId>;

inline State *state(const struct soap *soap)
{
    return Plugin::find(soap);
}

} // namespace Detail

// Called by a call stub before it connects: a new budget. False when out of
// memory.
inline bool begin(struct soap *soap)
{
    return Detail::Plugin::fresh(soap) != nullptr;
}

// The reply's body has come, this many bytes: the budget is set by them.
inline void received(struct soap *soap, ULONG64 bytes)
{
    if (Detail::State *s = Detail::state(soap))
        s->received += bytes;
}

// Called by the call stub with the call's result once it is over (the
// budget stays for the caller's charges): a call whose reply went past the
// budget ends with SOAP_EOM.
inline int end(struct soap *soap, int result)
{
    const Detail::State *s = Detail::state(soap);
    return s && s->over && result != SOAP_OK ? SOAP_EOM : result;
}

// The bytes the reply of the call may make in all.
inline ULONG64 allowance(const struct soap *soap)
{
    const Detail::State *s = Detail::state(soap);
    return Factor * (s ? s->received : 0) + BaseBytes;
}

// Bytes made so far.
inline ULONG64 spent(const struct soap *soap)
{
    const Detail::State *s = Detail::state(soap);
    return s ? s->spent : 0;
}

// The work the reply's reading may take in all, and has taken: the normal
// form's, and the readings of the contents it kept.
inline ULONG64 workAllowance(const struct soap *soap)
{
    const Detail::State *s = Detail::state(soap);
    return SoapReplyForm::WorkFactor * (s ? s->received : 0) + SoapReplyForm::WorkBase;
}

inline ULONG64 worked(const struct soap *soap)
{
    const Detail::State *s = Detail::state(soap);
    return s ? s->worked : 0;
}

// Charges bytes to be made from the reply; false, with nothing charged,
// when they would go past the budget (and from then on). A context that
// made no call has no budget to keep.
inline bool charge(struct soap *soap, ULONG64 bytes)
{
    Detail::State *s = Detail::state(soap);
    if (!s)
        return true;
    if (!s->over && bytes > allowance(soap) - s->spent)
        s->over = true;
    if (s->over)
        return false;
    s->spent += bytes;
    return true;
}

// Charges work; false, with nothing charged, past the work allowance (the
// call then ends as past the budget).
inline bool chargeWork(struct soap *soap, ULONG64 work)
{
    Detail::State *s = Detail::state(soap);
    if (!s)
        return true;
    if (!s->over && work > workAllowance(soap) - s->worked)
        s->over = true;
    if (s->over)
        return false;
    s->worked += work;
    return true;
}

// A copy of a text: its bytes and the headers of its allocation.
inline bool chargeText(struct soap *soap, const char *text)
{
    return charge(soap, (text ? std::strlen(text) : 0) + AllocationBytes);
}

// For the readers' hooks: the runtime's object(s) for an element, charged
// before they are made; past the budget none is made and the reading ends.
inline struct soap_clist *link(struct soap *soap, int type, int n,
                               int (*fdelete)(struct soap *, struct soap_clist *))
{
    if (!charge(soap, (n < 0 ? 1 : ULONG64(n)) * ObjectBytes)) {
        soap->error = SOAP_EOM;
        return nullptr;
    }
    return soap_link(soap, type, n, fdelete);
}

// For the readers' hooks: an allocation of the runtime for a reply's value.
inline void *allocate(struct soap *soap, size_t n)
{
    if (!charge(soap, ULONG64(n) + AllocationBytes)) {
        soap->error = SOAP_EOM;
        return nullptr;
    }
    return soap_malloc(soap, n);
}

} // namespace SoapReplyBudget

#endif
