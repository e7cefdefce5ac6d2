#ifndef DIFFERENTIAL_JUDGE_H
#define DIFFERENTIAL_JUDGE_H

// The judge of two readings of one reply by one call: as the calls read it
// (its normal form) and by the runtime alone. Where they differ, the
// difference is judged from outside the form: by what the runtime alone
// made of the reply and by the readers that know nothing of the form. Each
// difference allowed names the runtime's result that allows it and what the
// form may give there; any other difference fails.

#include "childreader.h"
#include "independent.h"

#include <functional>

namespace Differential {

// The caps of the normal form, as the README gives them (written here, not
// taken from the form's header, so that a form that refuses below them
// fails): more distinct namespaces than this, or more attributes on one
// element (declarations among them), are refused as too much; of the names
// of attributes the runtime only carries along, the first OtherNameCap are
// kept.
constexpr int NamespaceCap = 32;
constexpr int AttributeCap = 1024;
constexpr int OtherNameCap = 64;

// Where the two readings may part, each by the runtime's own result or an
// independent reader's verdict, and what the form may give there.
enum Excuse {
    Same,
    // The runtime alone was still reading at the end of its allowance (it
    // pays the square of some shapes): nothing to compare with.
    RuntimeOutOfTime,
    // The runtime alone ran out of the reply's budget (SOAP_EOM): the form
    // refuses it as too much too (SOAP_EOM), or, where Qt's reader finds ids
    // or references in it, reads it within the budget (it makes no object
    // for an id or a reference).
    RuntimeTooMuch,
    // The runtime alone read it, but what it read, written out, is more than
    // half the reply's budget (values shared by reference, copied where they
    // are referred to): with a caller's copy of it, past the budget, so
    // every caller copying it out is refused; the form refuses it as too
    // much (SOAP_EOM).
    PastBudget,
    // The runtime alone misses a value the reply holds (SOAP_MISSING_ID while
    // every reference names an id of the reply: it looks a value up by its
    // id only for types it reads on their own, not TavroDiag's texts); the
    // form reads it, or, where values with ids stand within others (more
    // than the form's base of work of them), refuses it as too much
    // (SOAP_EOM): texts read as they came within texts read so pass the
    // bytes it kept.
    Missed,
    // The runtime alone finds a value of another type where a reference
    // leads (SOAP_HREF) while every reference names an id of the reply; the
    // form reads the value where it is referred to.
    OtherType,
    // Not XML to Qt's reader, and refused by the runtime alone as a reader
    // refuses what is not XML (notXmlError()): the form refuses it so too,
    // with the fault the runtime meets in what it is handed (the form up to
    // the fault and a little of what follows).
    NotXml,
    // The head names a package with attachments (MIME or DIME), which the
    // runtime reads as such; the calls refuse those (SOAP_MIME_ERROR).
    Attachments,
    // The runtime alone misreads character references it cannot take whole
    // (a ';' left after a character above U+FFFF, the digits past its seven
    // bytes): reading the reply with each written as it reads it whole (the
    // character in UTF-8), it gives exactly the form's result.
    CharacterReferences,
    // The runtime alone fails on a name longer than its tag buffer (as Qt's
    // reader finds one: a long prefix in use); the form writes a short
    // prefix of its own and reads the reply.
    LongNames,
    // More namespaces or attributes than the form's caps, counted by Qt's
    // reader: the form refuses the reply as too much (SOAP_EOM), where the
    // runtime alone may read on.
    PastCaps,
    // The runtime alone reads a reply whose references, followed wherever
    // they stand (by Qt's reader), loop or write out more than half the
    // budget: it follows none in elements the call does not read. The form
    // follows every reference and refuses it as too much (SOAP_EOM).
    Expands,
    // Only the literal or the fault's detail differs: where the reply had an
    // id or a reference the runtime would not resolve, the form's element
    // carries its mark (MarkId, MarkReference) in place of it.
    Marks,
    // Only the literal (the first child no member takes) differs, and Qt's
    // reader counts more names of attributes the runtime only carries along
    // than the form keeps (64): the form leaves the others out.
    OtherNames,
    // Only the literal differs, by the prefix of a namespace the reply
    // declares under several, or by the declarations on its elements (the
    // form declares each namespace once, on its root, under one prefix):
    // the same names by their namespaces, each prefix of the reply bound to
    // one namespace.
    Prefixes,
    // The reply holds named references no DTD defines (so not XML to Qt's
    // reader), which the runtime alone reads, looking each up in its table:
    // the form prices each such reference it hands the runtime (copies
    // included) at that look-up and may refuse the reply as too much
    // (SOAP_EOM), where the runtime alone reads it or refuses it itself.
    NamedReferences,
    // The runtime alone reads a reply whose references copy values holding
    // more attributes and elements (counted by Qt's reader, each followed
    // wherever it stands) than a quarter of the work the reply may buy pays
    // the runtime's look-ups and readings of: the form prices each
    // attribute and element of each copy and refuses it as too much
    // (SOAP_EOM).
    CopiedLookUps,
    // The runtime alone reads a reply whose elements, each priced at the
    // runtime's clearing of the list of attribute names the form's tags may
    // make (counted by Qt's reader: one prefix a namespace, where the reply
    // may bind one prefix to many), pass the work the reply may buy: the
    // form refuses it as too much (SOAP_EOM).
    LongList,
    // The head gives a length short of the bytes that came after it: the
    // calls read the body to that length, as HTTP delimits it, where the
    // runtime alone reads on. Cut there it is not XML to Qt's reader, and
    // the form refuses it as a reader refuses what is not XML.
    PastLength,
    // The runtime alone copies an id onto itself (strncpy in soap_id_enter,
    // with an id given twice or past the length it keeps), which
    // AddressSanitizer stops: nothing to compare with in that build (the
    // normal build compares them).
    RuntimeOverlap,
    Excuses
};

extern const char *const ExcuseNames[Excuses];

// Whether an excuse still compares the whole of both readings (up to what it
// names), rather than leaving them apart.
bool compares(Excuse e);

// Whether a call's error is one a reader gives for text that is not XML: it
// ends early, a tag stands where none may or is closed by another, a
// character, reference or prefix XML does not allow, or a value cut off by
// such a fault.
bool notXmlError(int error);

struct Verdict
{
    bool pass = false;
    Excuse excuse = Same;
};

// The verdict on two readings. The independent readers' verdict, and the
// runtime alone's reading of the reply with its character references
// written in UTF-8, may cost as much as the reading itself: they are asked
// for only where the readings differ.
Verdict judge(const Reading &normal, const Reading &bare, const std::function<const Independent &()> &independent,
              const std::function<Reading()> &bareOfShortReferences);

struct JudgeCase
{
    Reading normal;
    Reading bare;
    Independent ind;
    Reading shortReferences; // of the reply with its character references in UTF-8
};

} // namespace Differential

#endif
