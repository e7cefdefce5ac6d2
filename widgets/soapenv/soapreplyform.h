#ifndef SOAPREPLYFORM_H
#define SOAPREPLYFORM_H

// The form of a SOAP reply that the runtime is handed, in place of the reply
// itself: the same document as the runtime reads it, read first by a reader
// of our own, with every reference resolved (the referred value copied into
// the element that refers to it, cycles refused), no id or reference left,
// each namespace declared once on the root under one short prefix (a
// default namespace said where what a name without a prefix means changes,
// as the reply said it), and of
// the attributes that mean nothing to the runtime only the first few names.
// The texts are the reply's own bytes, entities, CDATA sections and white
// space as they came, so the runtime decodes them as it always has (but for
// character references it would misread, see below). The runtime's walks of
// names, ids and references then stay short however the reply is laid out.
//
// The reader takes what the runtime takes: names of any bytes up to a blank,
// '>' or '/', undeclared prefixes, end tags of another name (they close the
// element open, as the runtime's do), entities it does not know, document
// types and other "<!" declarations. A reply it cannot follow the runtime
// through (an entity that runs into markup, a value without quotes, a
// repeated attribute) is handed over in its normal form up to the last
// whole tag before that place, followed by at most TailBytes of the reply's
// own text from there, so that the runtime meets the place itself and
// reports it as it would have.
//
// Where the reply refers to a value the runtime would not find (a reference
// to no id, or to a nil value), or gives an id twice, the form cannot know
// whether the runtime would have looked: that depends on which elements its
// readers take. It writes the element with a mark instead (MarkReference,
// MarkId), which the readers of the calls look at as they take elements
// (soapreplybounds.h), so that the call ends as the runtime alone would have:
// SOAP_MISSING_ID once the reply is read when a reader took an element that
// refers to nothing, SOAP_DUPLICATE_ID where a reader takes the second
// element of an id.
//
// The reader reads the reply in one pass, and every byte the form looks at
// (lexing, searching, decoding, hashing, comparing keys, measuring,
// copying) is charged to its work where it is looked at, through one cursor
// whose steps charge as they go (soapreplycursor.h); what it writes is
// charged besides at the runtime's price of reading it (its bytes, NamePrice
// for each named reference and each attribute of a copy the runtime looks
// up, elementPrice for each element of a copy it reads: ElementPrice, and
// the runtime's clearing of its list of attributes there), for each copy.
// The work is at least that price of the form and at most WorkFactor times
// the reply (plus WorkBase), whatever the reply's shape: the form's own
// size buys it nothing. The form stops the moment a
// charge passes its limit, or at the deadline, looked at as the work grows;
// the work is charged to the call's budget. Its maps of names and ids hash
// with a key of the process's own (siphash.h), so no server can make their
// keys collide.
//
// Compiled into each deliverable (no state).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Namespace;
namespace SipHash {
struct Key;
}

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
// What the runtime is handed of a reply past the place it cannot be followed.
constexpr std::size_t TailBytes = 4096;
// The longest prefix of the reply's the form keeps; a longer one is written
// as a short one of its own (the runtime cuts long names).
constexpr std::size_t MaxPrefixBytes = 32;
// The form's work is at most WorkFactor times the bytes of the reply, plus
// WorkBase. A byte of the reply is looked at by a dozen steps at most (its
// tag's lexing, the search for its value's end, its decoding, a QName's
// rewriting, hashing, recording, keeping a text's content as it came), and
// the runtime's reading of what the form writes is priced as above. The
// largest real replies take at most 7.3 units a byte (a list of
// multi-reference values, each copied once, its elements priced); the base
// leaves room for the copies of a small reply's shared values. A unit costs
// some 10-15 ns of the runtime's reading (a named reference, 64 units, some
// 1 us; an element of a software record, 72, some 1.1 us), so that no reply
// of the size cap costs much more than 2 s of processor time beyond what
// the runtime alone spends on it (the costliest shape measured, a text of
// named references read once to the cap: 0.94 s beyond at 8 MB, 0.03 s at
// 100 KB; bench/replies-cpu-vs-runtime.sh).
constexpr std::size_t WorkFactor = 16;
constexpr std::size_t WorkBase = 4 * 1024 * 1024;
// Texts within texts a call may read as they came besides the bytes the
// form kept (soapreplybounds.h): a few.
constexpr std::size_t NestedTextBytes = 64 * 1024;
// What the runtime spends on a look-up, in bytes of plain text it reads in
// that time: a named reference that is none of XML's five (&q;, &;, &nbsp;)
// it compares with each of its names of characters, measured 39-41 in a
// text and 57-60 in an attribute's value (&q;, &yuml;;
// bench/named-reference-price.sh); an attribute (a declaration, a mark) it
// compares with each name in its list of attributes, which the form keeps
// to MaxOtherNames and the few the runtime reads, some 0.6-0.7 us each
// (about 45 bytes). Each look-up of what the form writes costs this; an
// attribute is priced so in the copies of a value alone (once, it is the
// reply's own).
constexpr std::size_t NamePrice = 64;
// What the runtime spends reading an element that a record does not take,
// in bytes of plain text it reads in that time, in the costliest record the
// calls read (a software record, 14 members: each compared with the
// element's name, then the element passed over): 62 bytes' worth in
// instructions, 65-69 in time (some 1.1 us; a products entry, 21;
// bench/element-price.sh). Each element the form writes in a copy of a
// value costs this, for each copy (the reply's own elements, written where
// they stand, are read there by the runtime alone too).
constexpr std::size_t ElementPrice = 72;
// The runtime clears its list of attributes at each element it reads: every
// name it has met in the reply, declarations among them (the form keeps
// them to its namespaces, MaxOtherNames and the few it reads in each), some
// 10 instructions and 2.3-2.8 ns each, a ninth of a plain byte's worth in
// instructions and half a unit in time, where an element costs 72 in some
// 0.4 us (bench/element-price.sh; bench_namedprice record '<a/>' with 0 and
// 259 names, timed). The form may make that list longer than the reply
// would (each namespace under a prefix of its own, where one prefix of the
// reply's stood for many): each element it writes costs listPrice for the
// names it may give the list, and an element of a copy ElementPrice besides.
constexpr std::size_t NamesPerUnit = 2;
constexpr std::size_t listPrice(std::size_t listNames)
{
    return (listNames + NamesPerUnit - 1) / NamesPerUnit;
}
constexpr std::size_t elementPrice(std::size_t listNames)
{
    return ElementPrice + listPrice(listNames);
}

// The marks the form writes (attributes without a namespace, never taken
// from a reply: the reply's own attributes of these names are left out).
// MarkReference: the element refers to a value the runtime would not have
// found, with the reason as its value; MarkId: the element carried an id
// (the runtime takes no such element for a literal member), with the number
// of that id as its value where the id is given more than once.
constexpr char MarkReference[] = "rx-reply-ref";
constexpr char MarkId[] = "rx-reply-id";
// The name the form gives a root the reply names with nothing (<>): a tag
// without a name carries no declaration (the runtime would read one as its
// name), and the runtime matches this name with nothing either.
constexpr char MarkRoot[] = "rx-reply-root";
// The values of MarkReference: no value of that id ("missing"); a nil value
// ("nil": a reader of a text or number finds none, a reader of a record an
// empty one); a value whose id is given twice, once after the response
// ("twice": the runtime reads both there, and the second fails the reply).
constexpr char MarkMissing[] = "missing";
constexpr char MarkNil[] = "nil";
constexpr char MarkTwice[] = "twice";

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
    // The work the form may do.
    std::size_t maxWork = SIZE_MAX;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    // Seams for tests: the clock the deadline is read on (never null), and
    // the key the form's maps hash with (null: the process's own).
    std::chrono::steady_clock::time_point (*now)() = &std::chrono::steady_clock::now;
    const SipHash::Key *mapKey = nullptr;
};

// An element whose content the form writes otherwise than the reply (a
// reference resolved, an id or a declaration left out, a prefix changed),
// with that content as the reply had it: a reader that takes the element
// as a text takes this, as the runtime keeps a string's markup as it came.
struct Text
{
    uint32_t at = 0;      // in the form, just past the element's start tag
    uint32_t end = 0;     // ... and where its end tag begins
    uint32_t content = 0; // in Form::contents
    // The runtime's look-ups of named references the form paid for within
    // it (NamePrice each), which the runtime, reading the kept content in
    // its place, does not make there.
    uint32_t names = 0;
};

struct Span
{
    uint32_t at = 0, length = 0;
};

struct Form
{
    // 0, or the SOAP error the reply is refused with: SOAP_EOM past the
    // limit, past MaxNamespaces or MaxAttributes, or where references loop;
    // SOAP_EOF at the deadline.
    int error = 0;
    bool expired = false;  // refused at the deadline (error SOAP_EOF)
    bool faulted = false;  // not followed to its end: text ends with the reply's own text
    bool marked = false;   // the text holds MarkReference or MarkId
    std::size_t faultAt = 0; // where that text begins in the reply
    std::size_t tailBytes = 0; // how much of it ends the form
    std::string text;
    std::vector<Text> texts;   // in the order of the form
    std::vector<Span> contents; // in raw
    std::string raw;           // what they keep of the reply
    bool unicode = true;       // the reply is in UTF-8
    std::size_t workBytes = 0; // memory the reading took besides the text and raw
    std::size_t work = 0;      // bytes looked at, hashed, compared and copied (refused or not)
};

Form normalize(const char *data, std::size_t size, const Vocabulary &vocabulary, const Limits &limits);

// The same, letting the reply go once it has been read, before the form is
// put together: the two are not held whole at once.
Form normalize(std::string &&reply, const Vocabulary &vocabulary, const Limits &limits);

// A content kept as it came with the character references the runtime would
// misread written as the form writes them in its texts (unicode: as in
// Form), so that a text read from it reads them as a text of the form does.
std::string contentAsWritten(std::string_view content, bool unicode);

// The named references of a text (or a content kept as it came) the
// runtime looks up in its table of names as it reads it: those that are
// none of XML's five and no character reference, outside CDATA sections,
// comments and instructions. Each costs it NamePrice.
std::size_t namedReferences(std::string_view text);

// The character the runtime reads for a named reference, &name; (the name
// as its window holds it, not one that starts with '#'): one of the five of
// XML, one of Latin-1's upper half, or 0x7F, its mark for a name it does not
// know.
uint32_t namedCharacter(std::string_view name);

} // namespace SoapReplyForm

#endif
