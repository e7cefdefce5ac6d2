#ifndef SOAPENVHEADER_H
#define SOAPENVHEADER_H

// Hand-written serializers of the one SOAP_ENV__Header of the process (the
// record itself is generated from env.h). The header has two forms on the
// wire, and the writer and reader take the form of the code set that makes
// the call, told apart by the namespace table it set on the context:
// - TavroDiag's table binds the prefix "auth": the block auth:authenticate is
//   written only when cc is set, cc and sign carry the ids _1 and _2, a null
//   sign is written as a nil element, and a reply's header is skipped;
// - the library's tables do not: the block is always written, null fields are
//   left out, and a reply's header fills code and message.

#include <stdsoap2.h>

#include <functional>

SOAP_FMAC3 void SOAP_FMAC4 soap_default_SOAP_ENV__Header(struct soap *soap, struct SOAP_ENV__Header *a);
SOAP_FMAC3 void SOAP_FMAC4 soap_serialize_SOAP_ENV__Header(struct soap *soap, const struct SOAP_ENV__Header *a);
SOAP_FMAC3 int SOAP_FMAC4 soap_out_SOAP_ENV__Header(struct soap *soap, const char *tag, int id,
                                                   const struct SOAP_ENV__Header *a, const char *type);
SOAP_FMAC3 struct SOAP_ENV__Header *SOAP_FMAC4 soap_in_SOAP_ENV__Header(struct soap *soap, const char *tag,
                                                                       struct SOAP_ENV__Header *a,
                                                                       const char *type);

// Lets a child named without a prefix take an element of that local name
// whatever its prefix (not one of the envelope's namespace): drops the
// prefix from the peeked name. False when the next element could not be read.
SOAP_FMAC3 bool SOAP_FMAC4 soap_take_by_local_name(struct soap *soap, const char *tag);

// Sends one request document: the context's header record, then the body
// that putBody writes, without encoding style; counted first when the
// context sends the length. serialize runs the reference pass of the body.
// The connection stays open for the reply unless sending failed.
SOAP_FMAC3 int SOAP_FMAC4 soap_send_document(struct soap *soap, const char *endpoint, const char *action,
                                            const std::function<void()> &serialize,
                                            const std::function<int()> &putBody);

// Writes a text as element content: "&", "<", ">", carriage return and line
// feed as references, every other byte unchanged (texts are UTF-8).
SOAP_FMAC3 int SOAP_FMAC4 soap_out_text_content(struct soap *soap, const char *text);

// A header record in the context's memory, every field null (n records when
// n >= 0). It goes with the context's memory.
SOAP_FMAC3 struct SOAP_ENV__Header *SOAP_FMAC4 soap_new_SOAP_ENV__Header(struct soap *soap, int n = -1);

#endif
