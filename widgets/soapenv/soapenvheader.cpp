#include "envexports.h"

#include "envH.h"
#include "soapreplybounds.h"

#include <cstring>

// The runtime's default table, for contexts that have not yet set their code
// set's own table (every call stub sets it).
RX_SOAP_CALLBACK SOAP_NMAC struct Namespace namespaces[] = {
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope", nullptr},
    {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding", nullptr},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

namespace {

const char *boundNamespace(const struct soap *soap, const char *prefix)
{
    for (const Namespace *p = soap->namespaces; p && p->id; ++p) {
        if (!std::strcmp(p->id, prefix))
            return p->ns;
    }
    return nullptr;
}

// TavroDiag's table binds "auth" itself; the library's bind the service
// namespace to "tavro" and leave "auth" to the block.
bool isTavroForm(const struct soap *soap)
{
    return boundNamespace(soap, "auth") != nullptr;
}

const char *serviceNamespace(const struct soap *soap)
{
    const char *ns = boundNamespace(soap, "auth");
    return ns ? ns : boundNamespace(soap, "tavro");
}

int putText(struct soap *soap, const char *tag, int id, const char *text)
{
    if (soap_element(soap, tag, id, nullptr) || soap_element_start_end_out(soap, nullptr)
        || soap_out_text_content(soap, text))
        return soap->error;
    return soap_element_end_out(soap, tag);
}

int beginBlock(struct soap *soap)
{
    if (soap_element(soap, "auth:authenticate", 0, nullptr))
        return soap->error;
    const char *ns = serviceNamespace(soap);
    if (ns && soap_attribute(soap, "xmlns:auth", ns))
        return soap->error;
    return soap_element_start_end_out(soap, nullptr);
}

int putTavroBlock(struct soap *soap, const struct SOAP_ENV__Header *a)
{
    if (!a->cc)
        return SOAP_OK;
    if (beginBlock(soap) || putText(soap, "cc", 1, a->cc)
        || (a->sign ? putText(soap, "sign", 2, a->sign) : soap_element_null(soap, "sign", 2, nullptr)))
        return soap->error;
    return soap_element_end_out(soap, "auth:authenticate");
}

int putLibraryBlock(struct soap *soap, const struct SOAP_ENV__Header *a)
{
    if (beginBlock(soap) || (a->cc && putText(soap, "cc", 1, a->cc))
        || (a->sign && putText(soap, "sign", 2, a->sign)))
        return soap->error;
    return soap_element_end_out(soap, "auth:authenticate");
}

// TavroDiag reads nothing out of a reply's header: every child is skipped,
// except that one the reader must understand fails the call.
bool skipChildren(struct soap *soap)
{
    while (!soap_ignore_element(soap)) {
    }
    if (soap->error != SOAP_NO_TAG)
        return false;
    soap->error = SOAP_OK;
    return true;
}

// An optional int child; a nil one leaves the field null.
bool readInt(struct soap *soap, const char *tag, int **field)
{
    if (!soap_take_by_local_name(soap, tag))
        return false;
    int *unset = nullptr;
    if (SoapReplyBounds::markedValue(soap, tag, unset)) {
        *field = unset;
        return unset != nullptr;
    }
    if (soap_element_begin_in(soap, tag, 1, nullptr))
        return false;
    if (soap->null) {
        *field = nullptr;
        return !soap->body || soap_element_end_in(soap, tag) == SOAP_OK;
    }
    soap_revert(soap);
    int *value = static_cast<int *>(soap_malloc(soap, sizeof(int)));
    if (!value)
        return false;
    if (!soap_in_int(soap, tag, value, "xsd:int"))
        return false;
    *field = value;
    return true;
}

// The library's reply header: one child whose content begins with code and
// message. Each cycle enters an element of any name, reads code, and, when
// message follows, reads it and leaves the element; then the next element
// is skipped, and an end tag in its place closes the header whatever its
// name. Anything else fails the call.
bool readLibraryHeader(struct soap *soap, struct SOAP_ENV__Header *a)
{
    for (;;) {
        if (soap_element_begin_in(soap, nullptr, 0, nullptr))
            return false;
        if (!readInt(soap, "code", &a->code))
            return false;
        if (!soap_take_by_local_name(soap, "message"))
            return false;
        char **message = &a->message;
        if (SoapReplyBounds::markedValue(soap, "message", message) ? message != nullptr
                                                                    : soap_in_string(soap, "message", &a->message,
                                                                                     "xsd:string") != nullptr) {
            if (soap_element_end_in(soap, nullptr))
                return false;
        } else if (soap->error != SOAP_TAG_MISMATCH && soap->error != SOAP_NO_TAG) {
            return false;
        }
        soap->error = SOAP_OK;
        if (soap_peek_element(soap)) {
            soap->error = SOAP_OK;
            return soap_element_end_in(soap, nullptr) == SOAP_OK;
        }
        if (soap_ignore_element(soap))
            return false;
    }
}

} // namespace

SOAP_FMAC3 void SOAP_FMAC4 soap_default_SOAP_ENV__Header(struct soap *, struct SOAP_ENV__Header *a)
{
    a->cc = nullptr;
    a->sign = nullptr;
    a->code = nullptr;
    a->message = nullptr;
}

// The header stays outside the multi-reference bookkeeping.
SOAP_FMAC3 void SOAP_FMAC4 soap_serialize_SOAP_ENV__Header(struct soap *, const struct SOAP_ENV__Header *)
{
}

SOAP_FMAC3 int SOAP_FMAC4 soap_out_SOAP_ENV__Header(struct soap *soap, const char *tag, int,
                                                   const struct SOAP_ENV__Header *a, const char *)
{
    if (soap_element_begin_out(soap, tag, 0, nullptr))
        return soap->error;
    if (isTavroForm(soap) ? putTavroBlock(soap, a) : putLibraryBlock(soap, a))
        return soap->error;
    return soap_element_end_out(soap, tag);
}

SOAP_FMAC3 struct SOAP_ENV__Header *SOAP_FMAC4 soap_in_SOAP_ENV__Header(struct soap *soap, const char *tag,
                                                                       struct SOAP_ENV__Header *,
                                                                       const char *)
{
    // No header (also where the envelope ends at once): no record, and no
    // error for the receive step.
    if (soap_element_begin_in(soap, tag, 0, nullptr)) {
        if (soap->error == SOAP_NO_TAG)
            soap->error = SOAP_TAG_MISMATCH;
        return nullptr;
    }
    // Always a new record: the caller's request header is never overwritten.
    struct SOAP_ENV__Header *a = soap_new_SOAP_ENV__Header(soap);
    if (!a)
        return nullptr;
    if (!soap->body)
        return a;
    if (isTavroForm(soap)) {
        if (!skipChildren(soap) || soap_element_end_in(soap, tag))
            return nullptr;
        return a;
    }
    return readLibraryHeader(soap, a) ? a : nullptr;
}

// The fault's readers (envC.cpp) begin elements and read texts through
// these (the build renames their calls): the marks of a reply's normal form
// are seen to as by the message readers. The runtime's functions have C
// linkage, and so have the renamed declarations in stdsoap2.h.
extern "C" {

SOAP_FMAC1 int SOAP_FMAC2 rxenv_element_begin_in(struct soap *soap, const char *tag, int nillable, const char *type)
{
    if (soap_element_begin_in(soap, tag, nillable, type) || !SoapReplyBounds::recordBegun(soap))
        return soap->error;
    return SOAP_OK;
}

SOAP_FMAC1 char **SOAP_FMAC2 rxenv_instring(struct soap *soap, const char *tag, char **p, const char *type, int t,
                                            int flag, long minlen, long maxlen, const char *pattern)
{
    if (SoapReplyBounds::markedValue(soap, tag, p))
        return p;
    return SoapReplyBounds::textAsCame(soap, tag, flag, minlen, maxlen, pattern, [&](long min, long max, const char *pat) {
        return soap_instring(soap, tag, p, type, t, flag, min, max, pat);
    });
}

} // extern "C"
