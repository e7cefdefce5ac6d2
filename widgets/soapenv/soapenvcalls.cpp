#include "envH.h"

#include <cstring>

// The envelope helpers that TavroDiag's messages call as well as the
// library's: compiled into both (rxsoapenvcalls), as the library exports only
// what the gSOAP runtime calls back. They keep no state.

// A child's name is expected without a prefix; an element of that local name
// is taken whatever prefix or namespace it carries (<ns1:code>, <ax21:code>),
// except the envelope's own namespace: envelope elements are not content.
// The prefix is dropped from the peeked name so that the runtime's match
// takes it. Expected names with a prefix (the response element, the
// envelope) keep their namespace check, and an element no name takes keeps
// its prefix, so a stray child in the envelope namespace is still refused.
// (The runtime's ignore-namespaces mode cannot be scoped so finely: inside the
// response it would still refuse every prefixed stray child as an envelope
// element and pick result classes by xsi:type without their namespace.)
// A prefix that no declaration in scope binds is left as it is. False when
// the next element could not be read (the error is in the context): the
// element is then not to be read again.
SOAP_FMAC3 bool SOAP_FMAC4 soap_take_by_local_name(struct soap *soap, const char *tag)
{
    if (!tag || !*tag || *tag == '-' || std::strchr(tag, ':'))
        return true;
    if (soap_peek_element(soap))
        return soap->error == SOAP_NO_TAG;
    char *colon = std::strchr(soap->tag, ':');
    if (!colon || std::strcmp(colon + 1, tag))
        return true;
    const size_t prefixLength = size_t(colon - soap->tag);
    const struct soap_nlist *binding = soap->nlist;
    while (binding && (std::strncmp(binding->id, soap->tag, prefixLength) || binding->id[prefixLength]))
        binding = binding->next;
    if (!binding)
        return true;
    if (binding->index >= 0 && soap->local_namespaces
        && !std::strcmp(soap->local_namespaces[binding->index].id, "SOAP-ENV"))
        return true;
    std::memmove(soap->tag, colon + 1, std::strlen(colon + 1) + 1);
    return true;
}

namespace {
int putDocument(struct soap *soap, const std::function<int()> &putBody)
{
    if (soap_envelope_begin_out(soap) || soap_putheader(soap) || soap_body_begin_out(soap) || putBody()
        || soap_body_end_out(soap) || soap_envelope_end_out(soap))
        return soap->error;
    return SOAP_OK;
}
} // namespace

SOAP_FMAC3 int SOAP_FMAC4 soap_send_document(struct soap *soap, const char *endpoint, const char *action,
                                            const std::function<void()> &serialize,
                                            const std::function<int()> &putBody)
{
    soap_begin(soap);
    soap->encodingStyle = nullptr;
    soap_serializeheader(soap);
    serialize();
    if (soap_begin_count(soap) || ((soap->mode & SOAP_IO_LENGTH) && putDocument(soap, putBody))
        || soap_end_count(soap))
        return soap->error;
    if (soap_connect(soap, endpoint, action ? action : "") || putDocument(soap, putBody) || soap_end_send(soap))
        return soap_closesock(soap);
    return SOAP_OK;
}

SOAP_FMAC3 int SOAP_FMAC4 soap_out_text_content(struct soap *soap, const char *text)
{
    const char *run = text;
    for (const char *p = text; *p; ++p) {
        const char *entity = nullptr;
        switch (*p) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '\r': entity = "&#xD;"; break;
        case '\n': entity = "&#xA;"; break;
        default: break;
        }
        if (entity) {
            if (soap_send_raw(soap, run, p - run) || soap_send_raw(soap, entity, std::strlen(entity)))
                return soap->error;
            run = p + 1;
        }
    }
    return soap_send_raw(soap, run, std::strlen(run));
}

SOAP_FMAC3 struct SOAP_ENV__Header *SOAP_FMAC4 soap_new_SOAP_ENV__Header(struct soap *soap, int n)
{
    const size_t count = n < 0 ? 1 : static_cast<size_t>(n);
    auto *a = static_cast<struct SOAP_ENV__Header *>(soap_malloc(soap, count * sizeof(struct SOAP_ENV__Header)));
    for (size_t i = 0; a && i < count; ++i)
        a[i] = SOAP_ENV__Header();
    return a;
}
