#ifndef REPLYFORMCHECK_H
#define REPLYFORMCHECK_H

// The checks of the reply form's fuzz target (fuzz_replyform.cpp), apart
// from it so that a normal test can show each of them able to fail: they
// take the maker of forms as a parameter, the form itself in the target,
// one that charges more or less than the form, or ignores its limit, in
// the test (tst_replyform).
//
// Whatever the bytes: the form holds no id or reference, declares each
// namespace once and only on its root (FormCheck, a reader of its own); it
// stays within its limit; what follows a fault is the reply's own text, no
// more than TailBytes of it; each content it kept lies between the start
// and end tags of its element in the form; and the form of a form is itself
// (of a marked form, once its marks are left out).
//
// Its work is never less than the runtime's price of reading the form (its
// bytes, and NamePrice for each named reference in it and for each attribute
// of a copy, ElementPrice for each element of a copy, and for each element
// its clearing of the runtime's list of attributes, of the form's names, as
// FormCheck counts them), and its own work past that price is linear in the
// reply and the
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
#include "soapreplyform.h"

#include <stdsoap2.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace ReplyFormCheck {

// The form's own work past its price, whatever the reply: OwnFactor a byte
// (a tag of attributes of one letter without values, each looked up in the
// form's maps of names, takes 44), and OwnBase, its few namespaces' patterns
// matched, its maps begun (some 4 000 units on a small reply). A path
// quadratic in the reply passes them from some 200 bytes.
constexpr std::size_t OwnFactor = 4 * SoapReplyForm::WorkFactor;
constexpr std::size_t OwnBase = 16 * 1024;
// The most the runtime's reading of one byte of a form may be priced at: a
// named reference of two bytes (&;), NamePrice.
constexpr std::size_t PricePerByte = 1 + SoapReplyForm::NamePrice / 2;

inline std::size_t callBound(std::size_t size)
{
    return SoapReplyForm::WorkFactor * size + SoapReplyForm::WorkBase;
}

inline std::size_t ownBound(std::size_t size)
{
    return OwnFactor * size + OwnBase;
}

// A limit above every bound below: the form's own work, and twice the price
// of any form within the byte limit.
inline std::size_t looseLimit(std::size_t size, std::size_t limit)
{
    return ownBound(size) + 2 * PricePerByte * limit;
}

// The bytes the form of a reply may take: eight times it and 1 MiB.
inline std::size_t byteLimit(std::size_t size)
{
    return 8 * size + (1 << 20);
}

// Which check failed: those of the work named, the others together.
enum class Check { None, Refused, Floor, OwnWork, CallLimit, Other };

struct Broken
{
    Check check = Check::None;
    const char *condition = nullptr;
    int line = 0;
    std::string figures; // the work's, where a check of it failed

    explicit operator bool() const { return check != Check::None; }
};

#define REPLYFORMCHECK(which, cond, figures)                                                                           \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            return Broken{which, #cond, __LINE__, figures};                                                          \
    } while (0)

// The checks on one reply. normalize(data, size, maxBytes, maxWork) makes a
// form under those limits.
template <typename Normalize>
Broken check(const char *text, std::size_t size, Normalize &&normalize)
{
    using SoapReplyForm::Form;
    const std::size_t limit = byteLimit(size);
    const Form form = normalize(text, size, limit, looseLimit(size, limit));
    REPLYFORMCHECK(Check::Other, !form.expired, std::string());
    if (form.error) {
        const std::string figures
            = "refused after work " + std::to_string(form.work) + " on a reply of " + std::to_string(size);
        REPLYFORMCHECK(Check::Other,
                       form.error == SOAP_EOM || form.error == SOAP_DUPLICATE_ID || form.error == SOAP_MISSING_ID,
                       figures);
        REPLYFORMCHECK(Check::Other, form.text.empty(), figures);
        REPLYFORMCHECK(Check::Refused, form.work <= ownBound(size), figures);
        return Broken();
    }
    REPLYFORMCHECK(Check::Other, form.text.size() <= limit, std::string());
    const std::size_t read = FormCheck::readingPrice(form, std::string_view(text, size));
    const std::string figures = "work " + std::to_string(form.work) + " on a reply of " + std::to_string(size)
                                + " and a form of " + std::to_string(form.text.size())
                                + ", which the runtime reads for " + std::to_string(read);
    REPLYFORMCHECK(Check::Floor, form.work >= read, figures);
    REPLYFORMCHECK(Check::OwnWork, form.work - read <= ownBound(size) + read, figures);
    if (form.work > callBound(size)) {
        // The call's limit refuses it, and is never passed.
        const Form refused = normalize(text, size, limit, callBound(size));
        const std::string figures = "under the call's limit " + std::to_string(callBound(size)) + ": error "
                                    + std::to_string(refused.error) + ", work " + std::to_string(refused.work);
        REPLYFORMCHECK(Check::CallLimit, refused.error == SOAP_EOM && refused.text.empty(), figures);
        REPLYFORMCHECK(Check::CallLimit, refused.work <= callBound(size), figures);
    }
    REPLYFORMCHECK(Check::Other, form.tailBytes <= SoapReplyForm::TailBytes && form.tailBytes <= form.text.size(),
                   std::string());
    REPLYFORMCHECK(Check::Other, form.faulted || form.tailBytes == 0, std::string());
    const std::size_t normalized = form.text.size() - form.tailBytes;
    const std::string why = FormCheck::fault(form.text.data(), normalized);
    REPLYFORMCHECK(Check::Other, why.empty(), "the form holds " + why);
    // Each content kept as it came belongs just past a start tag, in order,
    // and lies within what was kept of the reply, which is no more than it.
    REPLYFORMCHECK(Check::Other, form.raw.size() <= size, std::string());
    for (std::size_t t = 0; t < form.texts.size(); ++t) {
        const SoapReplyForm::Text &kept = form.texts[t];
        REPLYFORMCHECK(Check::Other, kept.at > 0 && kept.at <= normalized && form.text[kept.at - 1] == '>',
                       std::string());
        REPLYFORMCHECK(Check::Other,
                       kept.end >= kept.at && kept.end < normalized && form.text.compare(kept.end, 2, "</") == 0,
                       std::string());
        REPLYFORMCHECK(Check::Other, t == 0 || form.texts[t - 1].at < kept.at, std::string());
        REPLYFORMCHECK(Check::Other, kept.content < form.contents.size(), std::string());
        const SoapReplyForm::Span &span = form.contents[kept.content];
        REPLYFORMCHECK(Check::Other, std::size_t(span.at) + span.length <= form.raw.size(), std::string());
    }
    if (form.faulted) {
        REPLYFORMCHECK(Check::Other, form.faultAt <= size, std::string());
        REPLYFORMCHECK(Check::Other, form.tailBytes == std::min(size - form.faultAt, SoapReplyForm::TailBytes),
                       std::string());
        REPLYFORMCHECK(Check::Other, !std::memcmp(form.text.data() + normalized, text + form.faultAt, form.tailBytes),
                       std::string());
        return Broken();
    }
    const auto formOf = [&normalize](const std::string &reply) {
        const std::size_t limit = byteLimit(reply.size());
        return normalize(reply.data(), reply.size(), limit, looseLimit(reply.size(), limit));
    };
    const Form again = formOf(form.text);
    REPLYFORMCHECK(Check::Other, again.error == 0 && !again.faulted, std::string());
    // A reply's own attributes of the marks' names are left out: the form
    // of a marked form is that form without its marks, and its form is
    // itself.
    const std::string expected = form.marked ? formOf(again.text).text : form.text;
    std::string differs;
    if (again.text != expected) {
        std::size_t at = 0;
        while (at < again.text.size() && at < expected.size() && again.text[at] == expected[at])
            ++at;
        const std::size_t from = at > 80 ? at - 80 : 0;
        differs = "the form of the form differs at " + std::to_string(at) + ":\n  " + again.text.substr(from, 200)
                  + "\nagainst\n  " + expected.substr(from, 200);
    }
    REPLYFORMCHECK(Check::Other, again.text == expected, differs);
    return Broken();
}

#undef REPLYFORMCHECK

} // namespace ReplyFormCheck

#endif
