// The hand-written part of the library's web-service messages: the namespace
// table, the four call stubs and the prefix-free child match of the
// generated readers. Everything else is generated from gsoap/*.h.

#include "usercentersoap.h"

#include "boundedxml.h"
#include "soapreplybounds.h"
#include "soapreplybudget.h"

#include <sys/socket.h>

#include <atomic>

namespace UserCenterSoap {

// No "auth" entry: the header block declares that prefix itself, and its
// absence tells the shared header code to use the library's form.
const struct Namespace namespaces[] = {
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope", nullptr},
    {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding", nullptr},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    {"tavro", ServiceNamespace, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

namespace {

std::atomic<CallHook> callHook{nullptr};

} // namespace

void setCallHook(CallHook hook)
{
    callHook.store(hook);
}

namespace {

// What one operation adds to the common call: its wrapper's serialize and
// put, and how its response is read.
struct Operation
{
    virtual ~Operation() = default;
    virtual void serialize(struct soap *soap) const = 0;
    virtual int put(struct soap *soap) const = 0;
    virtual void reset(struct soap *soap) const = 0;
    virtual bool get(struct soap *soap) const = 0;
    // The message service reads its response only when the reply has no
    // header.
    bool bodyOnlyWithoutHeader = false;
};

int send(struct soap *soap, const char *endpoint, const char *action, const Operation &op)
{
    return soap_send_document(
        soap, endpoint, action, [&] { op.serialize(soap); }, [&] { return op.put(soap); });
}

// Everything in the body, a Fault among it, is passed over.
int skipBody(struct soap *soap)
{
    while (!soap_element_begin_in(soap, nullptr, 1, nullptr)) {
        if (soap->body && soap_element_end_in(soap, nullptr))
            return soap->error;
    }
    if (soap->error != SOAP_NO_TAG)
        return soap->error;
    return soap->error = SOAP_OK;
}

// The runtime reports a nil required number and an empty number as their
// own errors; both are type errors of the reply.
int typeError(int error)
{
    return error == SOAP_EMPTY || error == SOAP_NULL ? SOAP_TYPE : error;
}

int receive(struct soap *soap, const Operation &op)
{
    if (SoapReplyBounds::beginReceive(soap) || soap_envelope_begin_in(soap) || soap_recv_header(soap) || soap_body_begin_in(soap))
        return soap->error;
    if (op.bodyOnlyWithoutHeader && soap->header) {
        if (skipBody(soap))
            return soap->error;
    } else if (!op.get(soap)) {
        if (soap->error == SOAP_TAG_MISMATCH || soap->error == SOAP_NO_TAG) {
            if (soap_recv_fault(soap, 0))
                return soap->error;
        }
        return typeError(soap->error);
    }
    if (soap_body_end_in(soap) || soap_envelope_end_in(soap) || soap_end_recv(soap))
        return soap->error;
    return SOAP_OK;
}

int call(struct soap *soap, const char *endpoint, const char *action, bool wantsReply, const Operation &op)
{
    // A peer that closes early gives an error, not a SIGPIPE.
    soap->socket_flags |= MSG_NOSIGNAL;
    soap_set_namespaces(soap, namespaces);
    // The nesting bound of every XML reader here, in place of the runtime's
    // 10 000 levels.
    soap->maxlevel = BoundedXml::MaxDepth;
    if (const CallHook hook = callHook.load())
        hook(soap);
    // The reply's size, time and what it makes are bounded as TavroDiag's,
    // and the runtime is handed its normal form.
    if (!SoapReplyBounds::beginCall(soap))
        return soap->error = SOAP_EOM;
    int result = SOAP_OK;
    if (send(soap, endpoint, action, op))
        result = soap->error;
    else if (!wantsReply)
        result = soap_closesock(soap);
    else {
        op.reset(soap);
        result = receive(soap, op);
        soap_closesock(soap);
    }
    return soap->error = SoapReplyBounds::endCall(soap, result);
}

} // namespace
} // namespace UserCenterSoap

#define USERCENTER_SOAP_CALL(ns, op, headerRule)                                                              \
    namespace ns {                                                                                            \
    SOAP_FMAC5 int SOAP_FMAC6 soap_call___tavro__##op(struct soap *soap, const char *endpoint, const char *action, \
                                                      tavro__##op *request, tavro__##op##Response *response)  \
    {                                                                                                         \
        struct Call : UserCenterSoap::Operation                                                               \
        {                                                                                                     \
            struct __tavro__##op wrapper;                                                                     \
            tavro__##op##Response *response = nullptr;                                                        \
            void serialize(struct soap *s) const override { soap_serialize___tavro__##op(s, &wrapper); }      \
            int put(struct soap *s) const override                                                            \
            {                                                                                                 \
                return soap_put___tavro__##op(s, &wrapper, "-tavro:" #op, "");                                \
            }                                                                                                 \
            void reset(struct soap *s) const override { response->soap_default(s); }                          \
            bool get(struct soap *s) const override                                                           \
            {                                                                                                 \
                return response->soap_get(s, "tavro:" #op "Response", nullptr) != nullptr;                    \
            }                                                                                                 \
        } operation;                                                                                          \
        operation.wrapper.tavro__##op##_ = request;                                                           \
        operation.response = response;                                                                        \
        operation.bodyOnlyWithoutHeader = headerRule;                                                         \
        return UserCenterSoap::call(soap, endpoint, action, response != nullptr, operation);                 \
    }                                                                                                         \
    }

USERCENTER_SOAP_CALL(login, userLogin, false)
USERCENTER_SOAP_CALL(product, getRegisteredProductsForJox, false)
USERCENTER_SOAP_CALL(mailbox, getVender, true)
USERCENTER_SOAP_CALL(mailbox, queryNewMessageCount, true)

// The generated readers begin each element, and read each text and number,
// through these functions (the build renames their calls, see
// widgets/CMakeLists.txt): a child named without a prefix takes an element of
// that local name whatever its prefix. The runtime's functions have C
// linkage, and so have the renamed declarations in stdsoap2.h.
extern "C" {

SOAP_FMAC1 int SOAP_FMAC2 usercenter_element_begin_in(struct soap *soap, const char *tag, int nillable,
                                                      const char *type)
{
    if (!soap_take_by_local_name(soap, tag) || soap_element_begin_in(soap, tag, nillable, type)
        || !SoapReplyBounds::recordBegun(soap))
        return soap->error;
    return SOAP_OK;
}

SOAP_FMAC1 char **SOAP_FMAC2 usercenter_instring(struct soap *soap, const char *tag, char **p, const char *type,
                                                int t, int flag, long minlen, long maxlen, const char *pattern)
{
    if (!soap_take_by_local_name(soap, tag))
        return nullptr;
    if (SoapReplyBounds::markedValue(soap, tag, p))
        return p;
    char **s = SoapReplyBounds::textAsCame(soap, tag, flag, minlen, maxlen, pattern, [&](long min, long max, const char *pat) {
        return soap_instring(soap, tag, p, type, t, flag, min, max, pat);
    });
    // The runtime's copy of the text; a reference to another element's text
    // makes none.
    if (s && *soap->href != '#' && !SoapReplyBudget::chargeText(soap, *s)) {
        soap->error = SOAP_EOM;
        return nullptr;
    }
    return s;
}

SOAP_FMAC1 int *SOAP_FMAC2 usercenter_inint(struct soap *soap, const char *tag, int *p, const char *type, int t)
{
    if (!soap_take_by_local_name(soap, tag))
        return nullptr;
    if (SoapReplyBounds::markedValue(soap, tag, p))
        return p;
    return soap_inint(soap, tag, p, type, t);
}

SOAP_FMAC1 char *SOAP_FMAC2 usercenter_inbyte(struct soap *soap, const char *tag, char *p, const char *type, int t)
{
    if (!soap_take_by_local_name(soap, tag))
        return nullptr;
    if (SoapReplyBounds::markedValue(soap, tag, p))
        return p;
    return soap_inbyte(soap, tag, p, type, t);
}

SOAP_FMAC1 LONG64 *SOAP_FMAC2 usercenter_inLONG64(struct soap *soap, const char *tag, LONG64 *p, const char *type,
                                                 int t)
{
    if (!soap_take_by_local_name(soap, tag))
        return nullptr;
    if (SoapReplyBounds::markedValue(soap, tag, p))
        return p;
    return soap_inLONG64(soap, tag, p, type, t);
}

SOAP_FMAC1 time_t *SOAP_FMAC2 usercenter_indateTime(struct soap *soap, const char *tag, time_t *p, const char *type,
                                                   int t)
{
    if (!soap_take_by_local_name(soap, tag))
        return nullptr;
    if (SoapReplyBounds::markedValue(soap, tag, p))
        return p;
    return soap_indateTime(soap, tag, p, type, t);
}

// The readers make their objects and values through these, which charge
// them to the call's budget (soapreplybudget.h).
SOAP_FMAC1 struct soap_clist *SOAP_FMAC2 usercenter_link(struct soap *soap, int type, int n,
                                                         int (*fdelete)(struct soap *, struct soap_clist *))
{
    return SoapReplyBudget::link(soap, type, n, fdelete);
}

SOAP_FMAC1 void *SOAP_FMAC2 usercenter_malloc(struct soap *soap, size_t n)
{
    return SoapReplyBudget::allocate(soap, n);
}

} // extern "C"
