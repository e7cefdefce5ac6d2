// The normal form a SOAP reply's body is read into before the runtime
// parses it. Whatever the bytes: it holds no id or reference, declares each
// namespace once and only on its root (FormCheck, a reader of its own); it
// stays within its limit; what follows a fault is the reply's own text, no
// more than TailBytes of it; each content it kept lies between the start
// and end tags of its element in the form; and the form of a form is itself
// (of a marked form, once its marks are left out).
//
// Its work is never less than the runtime's price of reading the form (its
// bytes, and NamePrice for each named reference in it and for each attribute
// of a copy, ElementPrice for each element of a copy, as FormCheck counts
// them), and its own work past that price is linear in the reply and the
// form: at most OwnFactor times the reply, OwnBase (a base far below the
// call's WorkBase), and that price once more (measuring and writing the
// copies charge their own walk of what they write besides its price), so
// that a path that is not linear shows at fuzzing's sizes. That is checked
// under a work limit far above it (one that pays for any form within the
// byte limit twice over), so such a path runs past the bound and is seen,
// rather than stopping at the limit; and under the call's own limit
// (WorkFactor times the reply, and WorkBase) the form that would pass it is
// refused, its work never past that limit.
#include "formcheck.h"
#include "fuzzsupport.h"
#include "soapreplyform.h"
#include "tavrosoap.h"

#include <cstring>
#include <string>

namespace {

// The form's own work past its price, whatever the reply: OwnFactor a byte
// (a tag of attributes of one letter without values, each looked up in the
// form's maps of names, takes 44), and OwnBase, its few namespaces' patterns
// matched, its maps begun (some 4 000 units on a small reply). A path
// quadratic in the reply passes them from some 200 bytes.
constexpr size_t OwnFactor = 4 * SoapReplyForm::WorkFactor;
constexpr size_t OwnBase = 16 * 1024;
// The most the runtime's reading of one byte of a form may be priced at: a
// named reference of two bytes (&;), NamePrice.
constexpr size_t PricePerByte = 1 + SoapReplyForm::NamePrice / 2;

SoapReplyForm::Form normalize(const char* data, size_t size, size_t limit, size_t work)
{
    SoapReplyForm::Limits limits;
    limits.maxBytes = limit;
    limits.maxWork = work;
    return SoapReplyForm::normalize(data, size, SoapReplyForm::Vocabulary::of(tavrows::tavrodiag_namespaces), limits);
}

size_t callBound(size_t size)
{
    return SoapReplyForm::WorkFactor * size + SoapReplyForm::WorkBase;
}

size_t ownBound(size_t size)
{
    return OwnFactor * size + OwnBase;
}

// A limit above every bound below: the form's own work, and twice the price
// of any form within the byte limit.
size_t looseLimit(size_t size, size_t limit)
{
    return ownBound(size) + 2 * PricePerByte * limit;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const size_t limit = 8 * size + (1 << 20);
    const SoapReplyForm::Form form = normalize(text, size, limit, looseLimit(size, limit));
    FUZZ_CHECK(!form.expired);
    if (form.error) {
        FUZZ_CHECK(form.error == SOAP_EOM || form.error == SOAP_DUPLICATE_ID || form.error == SOAP_MISSING_ID);
        FUZZ_CHECK(form.text.empty());
        if (form.work > ownBound(size))
            std::fprintf(stderr, "refused after work %zu on a reply of %zu\n", form.work, size);
        FUZZ_CHECK(form.work <= ownBound(size));
        return 0;
    }
    FUZZ_CHECK(form.text.size() <= limit);
    const size_t read = FormCheck::readingPrice(form, std::string_view(text, size));
    if (form.work < read || form.work - read > ownBound(size) + read)
        std::fprintf(stderr, "work %zu on a reply of %zu and a form of %zu, which the runtime reads for %zu\n", form.work,
                     size, form.text.size(), read);
    FUZZ_CHECK(form.work >= read);
    FUZZ_CHECK(form.work - read <= ownBound(size) + read);
    if (form.work > callBound(size)) {
        // The call's limit refuses it, and is never passed.
        const SoapReplyForm::Form refused = normalize(text, size, limit, callBound(size));
        FUZZ_CHECK(refused.error == SOAP_EOM && refused.text.empty());
        FUZZ_CHECK(refused.work <= callBound(size));
    }
    FUZZ_CHECK(form.tailBytes <= SoapReplyForm::TailBytes && form.tailBytes <= form.text.size());
    FUZZ_CHECK(form.faulted || form.tailBytes == 0);
    const size_t normalized = form.text.size() - form.tailBytes;
    const std::string why = FormCheck::fault(form.text.data(), normalized);
    if (!why.empty())
        std::fprintf(stderr, "the form holds %s\n", why.c_str());
    FUZZ_CHECK(why.empty());
    // Each content kept as it came belongs just past a start tag, in order,
    // and lies within what was kept of the reply, which is no more than it.
    FUZZ_CHECK(form.raw.size() <= size);
    for (size_t t = 0; t < form.texts.size(); ++t) {
        const SoapReplyForm::Text &text = form.texts[t];
        FUZZ_CHECK(text.at > 0 && text.at <= normalized && form.text[text.at - 1] == '>');
        FUZZ_CHECK(text.end >= text.at && text.end < normalized && form.text.compare(text.end, 2, "</") == 0);
        FUZZ_CHECK(t == 0 || form.texts[t - 1].at < text.at);
        FUZZ_CHECK(text.content < form.contents.size());
        const SoapReplyForm::Span &span = form.contents[text.content];
        FUZZ_CHECK(size_t(span.at) + span.length <= form.raw.size());
    }
    if (form.faulted) {
        FUZZ_CHECK(form.faultAt <= size);
        FUZZ_CHECK(form.tailBytes == std::min(size - form.faultAt, SoapReplyForm::TailBytes));
        FUZZ_CHECK(!std::memcmp(form.text.data() + normalized, text + form.faultAt, form.tailBytes));
    } else {
        const size_t againLimit = 8 * form.text.size() + (1 << 20);
        const SoapReplyForm::Form again
            = normalize(form.text.data(), form.text.size(), againLimit, looseLimit(form.text.size(), againLimit));
        FUZZ_CHECK(again.error == 0 && !again.faulted);
        // A reply's own attributes of the marks' names are left out: the form
        // of a marked form is that form without its marks, and its form is
        // itself.
        const std::string expected = form.marked
            ? normalize(again.text.data(), again.text.size(), 8 * again.text.size() + (1 << 20),
                        looseLimit(again.text.size(), 8 * again.text.size() + (1 << 20)))
                  .text
            : form.text;
        if (again.text != expected) {
            std::size_t at = 0;
            while (at < again.text.size() && at < expected.size() && again.text[at] == expected[at])
                ++at;
            const std::size_t from = at > 80 ? at - 80 : 0;
            std::fprintf(stderr, "the form of the form differs at %zu:\n  %s\nagainst\n  %s\n", at,
                         again.text.substr(from, 200).c_str(), expected.substr(from, 200).c_str());
        }
        FUZZ_CHECK(again.text == expected);
    }
    return 0;
}
