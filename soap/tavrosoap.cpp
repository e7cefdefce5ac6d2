// The hand-written part of TavroDiag's web-service messages: the namespace
// table, the serializers of texts, numbers, times and the literal member
// __item, and the thirteen call stubs. Everything else is generated from
// tavrodiag.h.

#include "tavrosoap.h"

#include "boundedxml.h"

#include <sys/socket.h>

#include "servicenamespace.h"
#include "soapreplybounds.h"
#include "soapreplybudget.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace tavrows {


const struct Namespace tavrodiag_namespaces[] = {
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope", nullptr},
    {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding", nullptr},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    {"ns1", TavroSoap::ServiceNamespace, nullptr, nullptr},
    {"auth", TavroSoap::ServiceNamespace, TavroSoap::ServiceNamespace, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

// Texts: a zero-length text is written as a start tag directly followed by
// its end tag, and line breaks are written as references.

SOAP_FMAC1 void SOAP_FMAC2 soap_default__ns1__string(struct soap *, char **a)
{
    *a = nullptr;
}

SOAP_FMAC1 void SOAP_FMAC2 soap_serialize__ns1__string(struct soap *soap, char *const *a)
{
    (void)soap_reference(soap, *a, SOAP_TYPE_tavrows__ns1__string);
}

SOAP_FMAC3S const char *SOAP_FMAC4S soap__ns1__string2s(struct soap *, char *s)
{
    return s;
}

SOAP_FMAC3S int SOAP_FMAC4S soap_s2_ns1__string(struct soap *soap, const char *s, char **t)
{
    return soap_s2char(soap, s, t, 1, 0, -1, nullptr);
}

SOAP_FMAC1 int SOAP_FMAC2 soap_out__ns1__string(struct soap *soap, const char *tag, int id, char *const *a,
                                                const char *type)
{
    // A null text, or one written before in this message, is done here.
    id = soap_element_id(soap, tag, id, *a, nullptr, 0, type, SOAP_TYPE_tavrows__ns1__string, nullptr);
    if (id < 0)
        return soap->error;
    if (soap_element_begin_out(soap, tag, id, type) || soap_out_text_content(soap, *a))
        return soap->error;
    return soap_element_end_out(soap, tag);
}

SOAP_FMAC1 char **SOAP_FMAC2 soap_in__ns1__string(struct soap *soap, const char *tag, char **a, const char *type)
{
    if (!soap_take_by_local_name(soap, tag))
        return nullptr;
    if (SoapReplyBounds::markedValue(soap, tag, a))
        return a;
    char **p = SoapReplyBounds::textAsCame(soap, tag, 1, 0, -1, nullptr, [&](long minlen, long maxlen, const char *pattern) {
        return soap_instring(soap, tag, a, type, SOAP_TYPE_tavrows__ns1__string, 1, minlen, maxlen, pattern);
    });
    // The runtime's copy of the text; a reference to another element's text
    // makes none.
    if (p && *soap->href != '#' && !SoapReplyBudget::chargeText(soap, *p)) {
        soap->error = SOAP_EOM;
        return nullptr;
    }
    return p;
}

// Numbers and times: written as decimal text or UTC calendar time without a
// type; read with the type check of their XSD type. An empty element is a
// type error, and a 64-bit number ignores what follows its digits.

SOAP_FMAC1 void SOAP_FMAC2 soap_default__ns1__int(struct soap *, int *a)
{
    *a = 0;
}

SOAP_FMAC3S const char *SOAP_FMAC4S soap__ns1__int2s(struct soap *soap, int n)
{
    return soap_int2s(soap, n);
}

SOAP_FMAC1 int SOAP_FMAC2 soap_out__ns1__int(struct soap *soap, const char *tag, int id, const int *a,
                                             const char *type)
{
    return soap_outint(soap, tag, id, a, type, SOAP_TYPE_tavrows__ns1__int);
}

SOAP_FMAC3S int SOAP_FMAC4S soap_s2_ns1__int(struct soap *soap, const char *s, int *a)
{
    return soap_s2int(soap, s, a);
}

SOAP_FMAC1 int *SOAP_FMAC2 soap_in__ns1__int(struct soap *soap, const char *tag, int *a, const char *)
{
    if (!soap_take_by_local_name(soap, tag))
        return nullptr;
    if (SoapReplyBounds::markedValue(soap, tag, a))
        return a;
    int *p = soap_inint(soap, tag, a, "xsd:int", SOAP_TYPE_tavrows__ns1__int);
    if (!p && soap->error == SOAP_EMPTY)
        soap->error = SOAP_TYPE;
    return p;
}

SOAP_FMAC1 void SOAP_FMAC2 soap_default__ns1__long(struct soap *, LONG64 *a)
{
    *a = 0;
}

SOAP_FMAC3S const char *SOAP_FMAC4S soap__ns1__long2s(struct soap *soap, LONG64 n)
{
    return soap_LONG642s(soap, n);
}

SOAP_FMAC1 int SOAP_FMAC2 soap_out__ns1__long(struct soap *soap, const char *tag, int id, const LONG64 *a,
                                              const char *type)
{
    return soap_outLONG64(soap, tag, id, a, type, SOAP_TYPE_tavrows__ns1__long);
}

// Leading white space, an optional sign and digits; anything after them is
// ignored. No digits at all is a type error.
SOAP_FMAC3S int SOAP_FMAC4S soap_s2_ns1__long(struct soap *soap, const char *s, LONG64 *a)
{
    if (!s)
        return soap->error = SOAP_TYPE;
    while (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n')
        ++s;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    if (*s < '0' || *s > '9')
        return soap->error = SOAP_TYPE;
    ULONG64 value = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        value = value * 10 + ULONG64(*s - '0');
    *a = negative ? LONG64(0 - value) : LONG64(value);
    return SOAP_OK;
}

SOAP_FMAC1 LONG64 *SOAP_FMAC2 soap_in__ns1__long(struct soap *soap, const char *tag, LONG64 *a, const char *)
{
    if (!soap_take_by_local_name(soap, tag))
        return nullptr;
    if (SoapReplyBounds::markedValue(soap, tag, a))
        return a;
    if (soap_element_begin_in(soap, tag, 0, nullptr))
        return nullptr;
    static const char *const integerTypes[]
        = {"xsd:long", ":integer", ":positiveInteger", ":negativeInteger", ":nonPositiveInteger",
           ":nonNegativeInteger", ":long", ":int", ":short", ":byte"};
    if (*soap->type) {
        bool fits = false;
        for (const char *t : integerTypes)
            fits = fits || !soap_match_tag(soap, soap->type, t);
        if (!fits) {
            soap->error = SOAP_TYPE;
            soap_revert(soap);
            return nullptr;
        }
    }
    a = static_cast<LONG64 *>(soap_id_enter(soap, soap->id, a, SOAP_TYPE_tavrows__ns1__long, sizeof(LONG64),
                                            nullptr, nullptr, nullptr, nullptr));
    if (!a)
        return nullptr;
    if (*soap->href == '#') {
        a = static_cast<LONG64 *>(soap_id_forward(soap, soap->href, a, 0, SOAP_TYPE_tavrows__ns1__long,
                                                  SOAP_TYPE_tavrows__ns1__long, sizeof(LONG64), 0, nullptr,
                                                  nullptr));
        if (!a || (soap->body && soap_element_end_in(soap, tag)))
            return nullptr;
        return a;
    }
    const int error = soap_s2_ns1__long(soap, soap->body ? soap_value(soap) : "", a);
    if ((soap->body && soap_element_end_in(soap, tag)) || error)
        return nullptr;
    return a;
}

SOAP_FMAC1 void SOAP_FMAC2 soap_default__ns1__dateTime(struct soap *, time_t *a)
{
    *a = 0;
}

SOAP_FMAC3S const char *SOAP_FMAC4S soap__ns1__dateTime2s(struct soap *soap, time_t n)
{
    return soap_dateTime2s(soap, n);
}

SOAP_FMAC1 int SOAP_FMAC2 soap_out__ns1__dateTime(struct soap *soap, const char *tag, int id, const time_t *a,
                                                  const char *type)
{
    return soap_outdateTime(soap, tag, id, a, type, SOAP_TYPE_tavrows__ns1__dateTime);
}

SOAP_FMAC3S int SOAP_FMAC4S soap_s2_ns1__dateTime(struct soap *soap, const char *s, time_t *a)
{
    return soap_s2dateTime(soap, s, a);
}

SOAP_FMAC1 time_t *SOAP_FMAC2 soap_in__ns1__dateTime(struct soap *soap, const char *tag, time_t *a, const char *)
{
    if (!soap_take_by_local_name(soap, tag))
        return nullptr;
    if (SoapReplyBounds::markedValue(soap, tag, a))
        return a;
    time_t *p = soap_indateTime(soap, tag, a, "xsd:dateTime", SOAP_TYPE_tavrows__ns1__dateTime);
    if (!p && soap->error == SOAP_EMPTY)
        soap->error = SOAP_TYPE;
    return p;
}

// The literal member __item: never written; as a class's catch-all ("-item")
// it takes the first child that no member took, except one that must be
// understood, lies in the envelope namespace or carries an id. Those are left
// to the class's loop, which fails the read or keeps the element for a
// reference.

SOAP_FMAC1 void SOAP_FMAC2 soap_default__ns1__literal(struct soap *, char **a)
{
    *a = nullptr;
}

SOAP_FMAC1 void SOAP_FMAC2 soap_serialize__ns1__literal(struct soap *, char *const *)
{
}

SOAP_FMAC3S const char *SOAP_FMAC4S soap__ns1__literal2s(struct soap *, char *s)
{
    return s;
}

SOAP_FMAC3S int SOAP_FMAC4S soap_s2_ns1__literal(struct soap *soap, const char *s, char **t)
{
    return soap_s2char(soap, s, t, 1, 0, -1, nullptr);
}

SOAP_FMAC1 int SOAP_FMAC2 soap_out__ns1__literal(struct soap *soap, const char *tag, int, char *const *a,
                                                 const char *)
{
    if (*tag == '-')
        return SOAP_OK;
    return soap_outliteral(soap, tag, a, nullptr);
}

SOAP_FMAC1 char **SOAP_FMAC2 soap_in__ns1__literal(struct soap *soap, const char *tag, char **a, const char *)
{
    if (*tag == '-') {
        if (soap_peek_element(soap))
            return nullptr;
        if ((soap->mustUnderstand && !soap->other) || *soap->id || SoapReplyBounds::carriedId(soap)
            || !soap_match_tag(soap, soap->tag, "SOAP-ENV:")) {
            soap->error = SOAP_TAG_MISMATCH;
            return nullptr;
        }
    }
    return soap_inliteral(soap, tag, a);
}

namespace {

// What one operation adds to the common call: its wrapper's serialize and
// put functions and the name of its response element.
struct Operation
{
    virtual ~Operation() = default;
    virtual void serialize(struct soap *soap) const = 0;
    virtual int put(struct soap *soap) const = 0;
    const char *responseTag = nullptr;
};

using ParseHeader = int (*)(struct soap *, const char *, const char *);

ParseHeader runtimeParseHeader()
{
    static const ParseHeader parse = [] {
        struct soap probe;
        soap_init(&probe);
        const ParseHeader f = probe.fparsehdr;
        soap_done(&probe);
        return f;
    }();
    return parse;
}

// The runtime cannot decompress and reports a compressed reply as its status;
// the call is to end with the decompression error. A call runs in one thread,
// so the note is kept per thread.
thread_local bool compressedReply = false;

int noteCompressed(struct soap *soap, const char *key, const char *value)
{
    if (!soap_tag_cmp(key, "Content-Encoding")
        && (!soap_tag_cmp(value, "gzip") || !soap_tag_cmp(value, "x-gzip") || !soap_tag_cmp(value, "deflate")))
        compressedReply = true;
    return runtimeParseHeader()(soap, key, value);
}

// Settings that hold for every call, whatever the caller set: the code set's
// namespace table, texts as UTF-8 bytes, shared texts or numbers written once
// with an id, no encoding style, and the nesting and list limits of a reply
// (its size, time and what it makes are bounded by the call, which hands
// the runtime its normal form). A peer that closes the connection while a
// request is being sent gives an error, not a SIGPIPE that would end the
// program.
void prepare(struct soap *soap)
{
    soap->socket_flags |= MSG_NOSIGNAL;
    soap_set_namespaces(soap, tavrodiag_namespaces);
    soap_set_mode(soap, SOAP_C_UTFSTRING);
    soap_set_omode(soap, SOAP_XML_GRAPH);
    soap->maxoccurs = SIZE_MAX;
    // The nesting bound of every XML reader here, in place of the runtime's
    // 10 000 levels.
    soap->maxlevel = BoundedXml::MaxDepth;
    if (soap->fparsehdr == runtimeParseHeader())
        soap->fparsehdr = noteCompressed;
}

// Counted first, so that the request goes out with its length.
int send(struct soap *soap, const char *endpoint, const char *action, const Operation &op)
{
    return soap_send_document(
        soap, endpoint, action, [&] { op.serialize(soap); }, [&] { return op.put(soap); });
}

// A reply without an envelope, or an envelope without a body, lacks the
// element expected there (3); the runtime would report the first as the
// HTTP status and take the second for an empty body (6).
int missingElement(struct soap *soap)
{
    if (soap->error == SOAP_NO_TAG)
        soap->error = SOAP_TAG_MISMATCH;
    return soap->error;
}

int beginEnvelope(struct soap *soap)
{
    if (soap_element_begin_in(soap, "SOAP-ENV:Envelope", 0, nullptr))
        return missingElement(soap);
    soap_revert(soap);
    return soap_envelope_begin_in(soap);
}

int beginBody(struct soap *soap)
{
    if (soap_element_begin_in(soap, "SOAP-ENV:Body", 0, nullptr))
        return missingElement(soap);
    soap_revert(soap);
    return soap_body_begin_in(soap);
}

// A body without the response element: a fault decides the result, and
// without one the reading error stands (3: another element, 6: none).
int readFault(struct soap *soap)
{
    const int first = soap->error;
    if (first != SOAP_NO_TAG && (first != SOAP_TAG_MISMATCH || soap->level != 2))
        return first;
    soap->error = SOAP_OK;
    if (soap_getfault(soap))
        return first;
    // The reader has written the code with the table's own prefix.
    const char *const *code = soap_faultcode(soap);
    const char *value = code && *code ? *code : "";
    auto is = [value](const char *name) { return !std::strcmp(value, name); };
    int result = SOAP_FAULT;
    if (is("SOAP-ENV:Server") || is("SOAP-ENV:Receiver"))
        result = SOAP_SVR_FAULT;
    else if (is("SOAP-ENV:Client") || is("SOAP-ENV:Sender"))
        result = SOAP_CLI_FAULT;
    else if (is("SOAP-ENV:MustUnderstand"))
        result = SOAP_MUSTUNDERSTAND;
    else if (is("SOAP-ENV:VersionMismatch"))
        result = SOAP_VERSIONMISMATCH;
    if (!soap_body_end_in(soap) && !soap_envelope_end_in(soap))
        soap_end_recv(soap);
    return result;
}

int receive(struct soap *soap, xsd__anyType *response, const char *responseTag)
{
    response->soap_default(soap);
    compressedReply = false;
    if (SoapReplyBounds::beginReceive(soap)) {
        if (compressedReply)
            return SOAP_ZLIB_ERROR;
        // A 200 reply without a body ends before its message.
        return soap->error == 200 ? SOAP_EOF : soap->error;
    }
    if (beginEnvelope(soap) || soap_recv_header(soap) || beginBody(soap))
        return soap->error;
    response->soap_get(soap, responseTag, nullptr);
    if (soap->error)
        return readFault(soap);
    if (soap_body_end_in(soap) || soap_envelope_end_in(soap) || soap_end_recv(soap))
        return soap->error;
    return SOAP_OK;
}

std::atomic<CallHook> callHook{nullptr};

int call(struct soap *soap, const char *endpoint, const char *action, xsd__anyType *response,
         const Operation &op)
{
    prepare(soap);
    if (const CallHook hook = callHook.load())
        hook(soap);
    if (!SoapReplyBounds::beginCall(soap))
        return soap->error = SOAP_EOM;
    int result = SOAP_OK;
    if (send(soap, endpoint, action, op))
        result = soap->error;
    else if (!response)
        result = soap_closesock(soap);
    else {
        result = receive(soap, response, op.responseTag);
        soap_closesock(soap);
    }
    return soap->error = SoapReplyBounds::endCall(soap, result);
}

// A nil entry of a list (a null pointer) is dropped, so that callers meet
// only real records; with none left the list is a count of 0 and no array.
template <typename T>
void dropNil(int &count, T **&entries)
{
    int kept = 0;
    for (int i = 0; entries && i < count; ++i) {
        if (entries[i])
            entries[kept++] = entries[i];
    }
    count = kept;
    if (!kept)
        entries = nullptr;
}

template <typename Response>
void dropNil(Response *)
{
}

void dropNil(ns1__TavroJoxSoftListResult *result)
{
    if (result && result->tavroJoxSoftList)
        dropNil(result->tavroJoxSoftList->__sizetavroJoxSoft, result->tavroJoxSoftList->tavroJoxSoft);
}

void dropNil(ns1__getRegisteredProductsForJoxResponse *response)
{
    if (response->return_)
        dropNil(response->return_->__sizeproductDTOs, response->return_->productDTOs);
}

void dropNil(ns1__queryLatestDiagSoftsResponse *response)
{
    dropNil(response->return_);
}

void dropNil(ns1__queryHistoryDiagSoftsResponse *response)
{
    dropNil(response->return_);
}

void dropNil(ns1__queryLatestPublicSoftsResponse *response)
{
    dropNil(response->return_);
}

void dropNil(ns1__getAllNationByLangResponse *response)
{
    if (response->return_)
        dropNil(response->return_->__sizenationList, response->return_->nationList);
}

void dropNil(ns1__getProvinceByNidAndLangResponse *response)
{
    if (response->return_)
        dropNil(response->return_->__sizeprovinceList, response->return_->provinceList);
}

void dropNil(ns1__getCityByPidAndLangResponse *response)
{
    if (response->return_)
        dropNil(response->return_->__sizecityList, response->return_->cityList);
}

} // namespace

void setCallHook(CallHook hook)
{
    callHook.store(hook);
}

#define TAVRO_SOAP_CALL(op)                                                                              \
    SOAP_FMAC5 int SOAP_FMAC6 soap_call___ns1__##op(struct soap *soap, const char *soap_endpoint,       \
                                                    const char *soap_action, ns1__##op *request,         \
                                                    ns1__##op##Response *response)                       \
    {                                                                                                    \
        struct Call : Operation                                                                          \
        {                                                                                                \
            struct __ns1__##op wrapper;                                                                  \
            void serialize(struct soap *s) const override { soap_serialize___ns1__##op(s, &wrapper); }   \
            int put(struct soap *s) const override                                                       \
            {                                                                                            \
                return soap_put___ns1__##op(s, &wrapper, "-ns1:" #op, "");                               \
            }                                                                                            \
        } operation;                                                                                     \
        operation.wrapper.ns1__##op##_ = request;                                                        \
        operation.responseTag = "ns1:" #op "Response";                                                   \
        const int result = call(soap, soap_endpoint, soap_action, response, operation);                 \
        if (result == SOAP_OK && response)                                                               \
            dropNil(response);                                                                           \
        return result;                                                                                   \
    }

TAVRO_SOAP_CALL(userLogin)
TAVRO_SOAP_CALL(registePermit)
TAVRO_SOAP_CALL(sendBindingEail)
TAVRO_SOAP_CALL(getUserFull)
TAVRO_SOAP_CALL(updateUserFull)
TAVRO_SOAP_CALL(getAllNationByLang)
TAVRO_SOAP_CALL(getProvinceByNidAndLang)
TAVRO_SOAP_CALL(getCityByPidAndLang)
TAVRO_SOAP_CALL(getRegisteredProductsForJox)
TAVRO_SOAP_CALL(queryLatestDiagSofts)
TAVRO_SOAP_CALL(queryHistoryDiagSofts)
TAVRO_SOAP_CALL(queryLatestPublicSofts)
TAVRO_SOAP_CALL(getMobileAppSoftMaxVersion)

} // namespace tavrows

// The generated readers begin their elements through this function (the
// build renames their calls, see CMakeLists.txt), so that every class member
// is matched as soap_take_by_local_name says. The runtime's functions have C linkage,
// and so has the renamed declaration in stdsoap2.h.
extern "C" SOAP_FMAC1 int SOAP_FMAC2 tavrows_element_begin_in(struct soap *soap, const char *tag, int nillable,
                                                              const char *type)
{
    if (!soap_take_by_local_name(soap, tag) || soap_element_begin_in(soap, tag, nillable, type)
        || !SoapReplyBounds::recordBegun(soap))
        return soap->error;
    return SOAP_OK;
}

// They make their objects and values through these, which charge them to
// the call's budget (soapreplybudget.h).
extern "C" SOAP_FMAC1 struct soap_clist *SOAP_FMAC2 tavrows_link(struct soap *soap, int type, int n,
                                                                 int (*fdelete)(struct soap *, struct soap_clist *))
{
    return SoapReplyBudget::link(soap, type, n, fdelete);
}

extern "C" SOAP_FMAC1 void *SOAP_FMAC2 tavrows_malloc(struct soap *soap, size_t n)
{
    return SoapReplyBudget::allocate(soap, n);
}
