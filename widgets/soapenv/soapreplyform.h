#ifndef SOAPREPLYFORM_H
#define SOAPREPLYFORM_H

// The form of a SOAP reply that the runtime is handed, in place of the reply
// itself: the same document, read first by a strict XML reader of our own,
// with every reference resolved (the referred value copied into the element
// that refers to it, cycles refused), no id or reference left, each
// namespace declared once on the root under one prefix, and of the
// attributes that mean nothing to the runtime only the first few names. The
// texts are the reply's own bytes, entities, CDATA sections and white space
// as they came, so the runtime decodes them as it always has. The runtime's walks of names, ids and
// references then stay short however the reply is laid out.
//
// A reply that is not well formed is handed over in its normal form up to
// the last whole tag before the fault, followed by at most TailBytes of the
// reply's own text from there, so that the runtime meets the fault itself
// and reports it as it would have.
//
// Compiled into each deliverable (no state).

#include <chrono>
#include <cstddef>
#include <string>

struct Namespace;

namespace SoapReplyForm {

// Distinct namespaces a reply may declare. Replies of these services use
// fewer than ten (the envelope's, the schema's, the encoding's and the
// services' own, however many prefixes they declare for them).
constexpr std::size_t MaxNamespaces = 32;
// Attributes of one element, declarations among them: no element of these
// services carries more than a few. Past these the reply is refused.
constexpr std::size_t MaxAttributes = 1024;
// Distinct names of attributes that mean nothing to the runtime, which it
// carries into a literal member: past these, such attributes are left out.
// Replies of these services carry none.
constexpr std::size_t MaxOtherNames = 64;
// What the runtime is handed of a reply past its first fault.
constexpr std::size_t TailBytes = 4096;

// The namespaces whose attributes the runtime reads, as a code set's table
// names them (its "SOAP-ENV", "SOAP-ENC" and "xsi" entries): a name and a
// wildcard pattern each.
struct Vocabulary
{
    const char *envelope = nullptr;
    const char *envelopePattern = nullptr;
    const char *encoding = nullptr;
    const char *encodingPattern = nullptr;
    const char *instance = nullptr;
    const char *instancePattern = nullptr;

    static Vocabulary of(const struct Namespace *table);
};

struct Limits
{
    // Bytes the form and the reading's own memory may take in all.
    std::size_t maxBytes = 0;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

struct Form
{
    // 0, or the SOAP error the reply is refused with: SOAP_EOM past the
    // limit, past MaxNamespaces or where references loop; SOAP_DUPLICATE_ID
    // and SOAP_MISSING_ID as the runtime has them.
    int error = 0;
    bool expired = false;  // refused at the deadline (error SOAP_EOF)
    bool faulted = false;  // not well formed: text ends with the reply's own text
    std::size_t faultAt = 0; // where that text begins in the reply
    std::size_t tailBytes = 0; // how much of it ends the form
    std::string text;
    std::size_t workBytes = 0; // memory the reading took besides the text
};

Form normalize(const char *data, std::size_t size, const Vocabulary &vocabulary, const Limits &limits);

} // namespace SoapReplyForm

#endif
