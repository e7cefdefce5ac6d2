#ifndef SOAPREPLYBOUNDS_H
#define SOAPREPLYBOUNDS_H

// The bounds every SOAP call of the suite holds its reply to, whichever code
// set makes it (TavroDiag's or the library's); their call stubs apply them.
// Header only: each deliverable compiles its own copy, and the library
// exports nothing for it.
//
// - Size: a reply is read whole before it is parsed; past MaxReplyBytes the
//   call ends as if memory had run out (SOAP_EOM). A lower cap set on the
//   context stays.
// - Time: the runtime bounds each wait by its own time-out (connect, send,
//   receive). A reply that keeps coming, however slowly, is bounded here:
//   from its first byte, each receive time-out in turn must bring at least
//   MinBytesPerWindow, and the call as a whole, its parsing included, ends
//   at its ceiling (the context's transfer_timeout when set, else
//   CeilingSeconds), as a time-out (SOAP_EOF). The runtime's own transfer
//   time-out (the whole reply within it, counted from the request) is off
//   during the call.
// - Head: a length that is not a plain number is refused (SOAP_LENGTH).
// - Shape: the runtime is handed the reply's normal form (soapreplyform.h),
//   never the reply itself: no id or reference, each namespace declared
//   once, only the attributes it reads. Its walks of names, ids and
//   references then never grow with the reply. The form's own work is
//   charged to the call's budget with it.
// - Marks: where the form could not resolve a reference or met an id given
//   twice, it marks the element; the readers of both code sets look at the
//   marks as they take elements (valueTaken, recordBegun), and the call
//   ends as the runtime alone would have ended it (end). The marks' entries
//   in the runtime's list of attributes are found once, among the entries
//   it appended since the last look (it only appends while it reads), not
//   by walking the list at each element; whether the form kept an
//   element's content as it came is searched once for the element and kept
//   for the readers of every member it is offered to: no reader walks or
//   searches a list the reply lengthens for each member or element.
// - Texts: where the form writes markup within an element's content
//   otherwise than the reply, it keeps the content as it came; a reader that
//   takes the element as a text takes the runtime's own reading of that
//   content (textAsCame), as the runtime keeps a string's markup, and the
//   runtime is handed the element's content in the form as empty: it reads
//   the member once.

#include "soapcallstate.h"
#include "soapreplybudget.h"
#include "soapreplyform.h"

#include <stdsoap2.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace SoapReplyBounds {

// The largest reply of these services, a software list with its release
// notes, is well under 1 MB (a few hundred entries of one to a few KB).
constexpr ULONG64 MaxReplyBytes = 8 * 1024 * 1024;
// A reply slower than this per receive time-out is taken for a stalled one.
constexpr ULONG64 MinBytesPerWindow = 1024;
constexpr int CeilingSeconds = 300;
// The runtime is handed the form in slices of this size: the ceiling is
// looked at before each.
constexpr size_t SliceBytes = 4096;
#if defined(RXWIDGETS_TEST_EXPORTS)
// A test seam, in a build for the tests only: a context that carries a
// plugin of this name is handed its replies as they came, so that the tests
// compare what the runtime alone makes of a reply.
constexpr char BareRuntimeId[] = "rx-reply-bare";
#endif

// Sets a context up for a call with these time-outs, in seconds: each
// bounds one wait. The call's ceiling is CeilingSeconds.
inline void setTimeouts(struct soap *soap, int connect, int send, int receive)
{
    soap->connect_timeout = connect;
    soap->send_timeout = send;
    soap->recv_timeout = receive;
    soap->transfer_timeout = CeilingSeconds;
}

namespace Detail {

using Clock = std::chrono::steady_clock;

// What a context of our own reads: the contents read as they came, one
// after another, from where the last one ended.
struct Input
{
    std::string text;
    size_t at = 0;
};

// What the readers looked up, for the tests and benchmarks: an element's
// marks, the entries of the runtime's list of attributes passed to find
// the marks' own (in all, not per element), and searches of the contents
// kept as they came.
struct Looks
{
    ULONG64 marks = 0;
    ULONG64 entries = 0;
    ULONG64 textSearches = 0;
};

struct State
{
    size_t (*recv)(struct soap *, char *, size_t) = nullptr;
    int transferTimeout = 0;
    ULONG64 cap = 0;
    Clock::time_point ceiling;
    bool started = false; // the reply's first byte has come: windows are counted
    Clock::time_point windowEnd;
    ULONG64 windowBytes = 0;
    bool expired = false;
    // The normal form, once the reply has been read, handed to the runtime
    // in its place.
    bool handing = false;
    std::string form;
    size_t formAt = 0;
    size_t formTail = 0; // the reply's own text that ends it, past a fault
    size_t formWork = 0; // the work the form took, refused or not
    soap_mode imode = 0;
    int (*parseHeader)(struct soap *, const char *, const char *) = nullptr;
    // What the readers met of the form's marks: a reference to nothing read,
    // a reference to an id given twice read, the ids given twice taken (by
    // their numbers), and where the last element looked at began.
    bool marked = false;
    bool missingRead = false;
    bool twiceRead = false;
    std::vector<bool> idsTaken;
    ULONG64 lastNoted = ~ULONG64(0);
    // The entries of the runtime's list of attributes that hold the marks,
    // once met, and the last entry passed: the runtime only appends to the
    // list as it reads, so each entry is passed once in all.
    const struct soap_attribute *markReferenceEntry = nullptr;
    const struct soap_attribute *markIdEntry = nullptr;
    const struct soap_attribute *entriesPassed = nullptr;
    // The content kept of the element last looked at, and where it began.
    ULONG64 keptLookedAt = ~ULONG64(0);
    const SoapReplyForm::Text *keptFound = nullptr;
    Looks looks;
    // The contents the form kept as they came, where they are in it (from
    // formBase on, as the runtime counts what it reads), and each once read
    // as a text, by a context of their own.
    std::vector<SoapReplyForm::Text> texts;
    std::vector<SoapReplyForm::Span> contents;
    std::string raw;
    bool unicode = true;
    ULONG64 formBase = 0;
    std::vector<const char *> read;
    size_t contentBytesRead = 0;
    std::shared_ptr<struct soap> scratch;
    Input scratchInput;
    bool scratchOpen = false; // it reads on, each content after the last
    unsigned scratchReads = 0; // since it began
#if defined(RXWIDGETS_TEST_EXPORTS)
    // A context that is handed its replies as they came counts them as the
    // runtime receives them.
    int (*prepare)(struct soap *, const char *, size_t) = nullptr;
    bool bare = false;
#endif
};

// The plugin's name; a context finds its state under it. Compared as text:
// each deliverable has its own copy of this code.
inline constexpr char PluginId[] = "rx-reply-bounds";

using Plugin = SoapCallState::Plugin<State, PluginId>;

inline State *state(const struct soap *soap)
{
    return Plugin::find(soap);
}

// A time-out of the runtime, in its own form: seconds when positive,
// microseconds when negative.
inline std::chrono::microseconds span(int timeout)
{
    return std::chrono::microseconds(timeout > 0 ? timeout * 1000000LL : -static_cast<long long>(timeout));
}

// The runtime's own receive time-out bounds each wait; this bounds the
// reply as it keeps coming, and the call as a whole.
inline size_t receive(struct soap *soap, char *buffer, size_t length)
{
    State *s = state(soap);
    if (!s || !s->recv)
        return 0;
    const Clock::time_point now = Clock::now();
    if (now >= s->ceiling) {
        s->expired = true;
        return 0;
    }
    if (s->handing) {
        const size_t n = std::min({length, SliceBytes, s->form.size() - s->formAt});
        std::memcpy(buffer, s->form.data() + s->formAt, n);
        s->formAt += n;
        return n;
    }
    const int timeout = soap->recv_timeout;
    if (timeout && s->started) {
        // Each receive time-out that is over must have brought its share;
        // the next one begins where it ended.
        while (now >= s->windowEnd) {
            if (s->windowBytes < MinBytesPerWindow) {
                s->expired = true;
                return 0;
            }
            s->windowBytes = 0;
            s->windowEnd += span(timeout);
        }
    }
    const size_t got = s->recv(soap, buffer, length);
    if (got && timeout && !s->started) {
        s->started = true;
        s->windowEnd = Clock::now() + span(timeout);
    }
    s->windowBytes += got;
    return got;
}

// The rest of the reply's body after its head, as the runtime takes it off
// the connection (its length, chunks and encoding); false, with the error
// in the context, when it fails.
inline bool readBody(struct soap *soap, std::string &body)
{
    if (soap->ahead > 0) {
        // A character the runtime has taken back.
        const soap_wchar c = soap->ahead;
        soap->ahead = 0;
        if (c < 0x80) {
            body += char(c);
        } else if (c < 0x800) {
            body += char(0xC0 | (c >> 6));
            body += char(0x80 | (c & 0x3F));
        } else {
            body += char(0xE0 | ((c >> 12) & 0x0F));
            body += char(0x80 | ((c >> 6) & 0x3F));
            body += char(0x80 | (c & 0x3F));
        }
    }
    // The body ends at its length, where the head gives one: the
    // connection may stay open after it. Held once, not in a buffer twice
    // its size.
    const ULONG64 length = (soap->mode & SOAP_ENC_ZLIB) ? 0 : soap->length;
    if (length && (!soap->recv_maxlength || length <= soap->recv_maxlength))
        body.reserve(size_t(length));
    for (;;) {
        if (soap->buflen > soap->bufidx) {
            body.append(soap->buf + soap->bufidx, soap->buflen - soap->bufidx);
            soap->bufidx = soap->buflen;
        }
        if (length && body.size() >= length) {
            body.resize(size_t(length));
            return true;
        }
        if (soap_recv(soap)) {
            const int error = soap->error;
            if (error && error != SOAP_EOF)
                return false;
            soap->error = SOAP_OK;
            return true;
        }
    }
}

// Whether a length is a plain number: digits, blanks around them.
inline bool plainNumber(const char *value)
{
    const char *v = value ? value : "";
    while (*v == ' ' || *v == '\t')
        ++v;
    const char *digits = v;
    while (*v >= '0' && *v <= '9')
        ++v;
    if (v == digits)
        return false;
    while (*v == ' ' || *v == '\t')
        ++v;
    return !*v;
}

// The runtime takes a negative length as a huge allocation on its error
// path, and reads the digits of "12abc" as a length; a length that is not a
// plain number is no reply to read.
inline int parseHeader(struct soap *soap, const char *key, const char *value)
{
    State *s = state(soap);
    if (!soap_tag_cmp(key, "Content-Length") && !plainNumber(value))
        return SOAP_LENGTH;
    return s && s->parseHeader ? s->parseHeader(soap, key, value) : SOAP_OK;
}

#if defined(RXWIDGETS_TEST_EXPORTS)
inline bool bare(const struct soap *soap)
{
    for (const struct soap_plugin *p = soap->plugins; p; p = p->next) {
        if (p->id && !std::strcmp(p->id, BareRuntimeId))
            return true;
    }
    return false;
}

inline int countBare(struct soap *soap, const char *data, size_t n)
{
    State *s = state(soap);
    if (!s)
        return SOAP_OK;
    SoapReplyBudget::received(soap, n);
    return s->prepare ? s->prepare(soap, data, n) : SOAP_OK;
}

inline int bareCreate(struct soap *, struct soap_plugin *plugin, void *)
{
    plugin->id = BareRuntimeId;
    plugin->fdelete = [](struct soap *, struct soap_plugin *) {};
    return SOAP_OK;
}
#endif

// The marks the form wrote on the element the runtime has peeked.
struct Marks
{
    const char *reference = nullptr;
    const char *id = nullptr;
    // Whether a reader taking the element has something to note.
    bool noted() const { return reference || (id && *id); }
};

// Where the runtime reads in the form: the same for an element peeked again.
inline ULONG64 readAt(const struct soap *soap)
{
    return soap->count - soap->buflen + soap->bufidx;
}

// The marks of the element the runtime has peeked: the values of the
// marks' entries in the runtime's list of attributes, where the element
// carries them. That list holds every name the runtime has met in the reply
// (declarations among them); it clears it at each element, but only ever
// appends to it while it reads, so the marks' entries are looked for among
// the entries appended since the last look: no walk of the list for an
// element, or for each member it is offered to.
inline Marks marksOf(const struct soap *soap, State *s)
{
    ++s->looks.marks;
    const struct soap_attribute *tp = s->entriesPassed ? s->entriesPassed->next : soap->attributes;
    for (; tp; tp = tp->next) {
        ++s->looks.entries;
        s->entriesPassed = tp;
        if (!std::strcmp(tp->name, SoapReplyForm::MarkReference))
            s->markReferenceEntry = tp;
        else if (!std::strcmp(tp->name, SoapReplyForm::MarkId))
            s->markIdEntry = tp;
    }
    const auto value = [](const struct soap_attribute *entry) {
        return entry && entry->visible && entry->value ? entry->value : nullptr;
    };
    return Marks{value(s->markReferenceEntry), value(s->markIdEntry)};
}

// Notes what a reader that takes the element (a text's or number's reader
// when value) meets in its marks, as the runtime alone would have met the
// reference or id: false, with the error in the context, for the second
// element of an id given twice, which the runtime refuses at once.
inline bool note(struct soap *soap, State *s, const Marks &m, bool value)
{
    s->lastNoted = readAt(soap);
    if (m.reference) {
        if (!std::strcmp(m.reference, SoapReplyForm::MarkTwice))
            s->twiceRead = true;
        else if (value || !std::strcmp(m.reference, SoapReplyForm::MarkMissing))
            s->missingRead = true;
    }
    // The number of an id given more than once; an id given once has none.
    const size_t group = m.id ? size_t(std::strtoul(m.id, nullptr, 10)) : 0;
    if (group) {
        if (group >= s->idsTaken.size())
            s->idsTaken.resize(group + 1);
        if (s->idsTaken[group]) {
            soap->error = SOAP_DUPLICATE_ID;
            return false;
        }
        s->idsTaken[group] = true;
    }
    return true;
}

// Forgets what the readers found of a reply's marks and kept contents:
// pointers into the runtime's list of attributes, which it frees as a
// receive begins, and into the contents kept of a form, which go with their
// call. Done as each receive begins and as each call ends, so that no call
// looks through another call's entries.
inline void forgetReading(State *s)
{
    s->marked = false;
    s->lastNoted = ~ULONG64(0);
    s->markReferenceEntry = s->markIdEntry = s->entriesPassed = nullptr;
    s->keptLookedAt = ~ULONG64(0);
    s->keptFound = nullptr;
}

} // namespace Detail

#if defined(RXWIDGETS_TEST_EXPORTS)
// For the tests: the context's calls hand the runtime each reply as it came
// (from a call hook, before the call begins). False when out of memory.
inline bool handRepliesAsTheyCame(struct soap *soap)
{
    return Detail::bare(soap) || !soap_register_plugin_arg(soap, Detail::bareCreate, nullptr);
}
#endif

// What a reader of a text or number does with the element it is about to
// read (peeked, to be taken by the name tag).
enum class Value
{
    Read,    // read it as always
    Skipped, // taken: it refers to a value the runtime would not have found,
             // so the reader leaves its value unset, as the runtime does
             // until the reply is read (the call then ends with
             // SOAP_MISSING_ID, see end)
    Failed,  // not taken, or refused: the error is in the context
};

// Whether the element the runtime has peeked carried an id in the reply
// (the form keeps the mark of it in its place).
inline bool carriedId(struct soap *soap)
{
    Detail::State *s = Detail::state(soap);
    return s && s->marked && Detail::marksOf(soap, s).id;
}

inline Value valueTaken(struct soap *soap, const char *tag)
{
    Detail::State *s = Detail::state(soap);
    if (!s || !s->marked || soap_peek_element(soap))
        return Value::Read;
    const Detail::Marks m = Detail::marksOf(soap, s);
    if (!m.noted())
        return Value::Read;
    if (soap_element_begin_in(soap, tag, 1, nullptr))
        return Value::Failed;
    if (!Detail::note(soap, s, m, true))
        return Value::Failed;
    if (m.reference && std::strcmp(m.reference, SoapReplyForm::MarkTwice)) {
        if (soap->body && soap_element_end_in(soap, tag))
            return Value::Failed;
        return Value::Skipped;
    }
    soap_revert(soap);
    return Value::Read;
}

// A value a reader leaves unset (Value::Skipped): where the caller gave no
// place for it, a new one with the type's default, charged to the budget
// as every other allocation of the reply's values.
template <typename T>
inline T *unsetValue(struct soap *soap, T *p)
{
    if (p)
        return p;
    p = static_cast<T *>(SoapReplyBudget::allocate(soap, sizeof(T)));
    if (p)
        *p = T();
    return p;
}

// What a reader of a text or number does first: the element, when the form
// marked it as a reference the runtime would not have found, is taken with
// the value left unset. True when that is done (the reader returns p, null
// where it failed, the error in the context).
template <typename T>
inline bool markedValue(struct soap *soap, const char *tag, T *&p)
{
    switch (valueTaken(soap, tag)) {
    case Value::Read:
        return false;
    case Value::Skipped:
        p = unsetValue(soap, p);
        return true;
    case Value::Failed:
        break;
    }
    p = nullptr;
    return true;
}

// Called by a reader of a record (a class, a pointer to one, an entry of a
// list) once it has begun its element: false, with the error in the
// context, where the runtime alone would have refused the element.
inline bool recordBegun(struct soap *soap)
{
    Detail::State *s = Detail::state(soap);
    if (!s || !s->marked || s->lastNoted == Detail::readAt(soap))
        return true;
    const Detail::Marks m = Detail::marksOf(soap, s);
    return !m.noted() || Detail::note(soap, s, m, false);
}

namespace Detail {

// The content the form kept as it came for the element the runtime has
// peeked, where it has one: searched for once an element, kept for the
// readers of the other members it is offered to.
inline const SoapReplyForm::Text *keptAt(struct soap *soap)
{
    State *s = state(soap);
    if (!s || s->texts.empty() || !s->handing || soap_peek_element(soap))
        return nullptr;
    const ULONG64 read = readAt(soap);
    if (read == s->keptLookedAt)
        return s->keptFound;
    const ULONG64 at = read - s->formBase;
    ++s->looks.textSearches;
    const auto found = std::lower_bound(s->texts.begin(), s->texts.end(), at,
                                        [](const SoapReplyForm::Text &t, ULONG64 k) { return t.at < k; });
    s->keptLookedAt = read;
    s->keptFound = found != s->texts.end() && found->at == at ? &*found : nullptr;
    return s->keptFound;
}

// The runtime, just past the start tag of that element, goes on from where
// its content ends in the form: what it reads there is an empty content.
// Where it reads from then is counted as if it had read the content.
inline void passContent(struct soap *soap, State *s, const SoapReplyForm::Text &kept)
{
    ULONG64 n = kept.end - kept.at;
    const size_t buffered = soap->buflen - soap->bufidx;
    if (n <= buffered) {
        soap->bufidx += size_t(n);
        return;
    }
    soap->bufidx = soap->buflen;
    n -= buffered;
    s->formAt += size_t(n);
    s->formBase -= n;
}

inline size_t fromInput(struct soap *soap, char *buffer, size_t length)
{
    Input *in = static_cast<Input *>(soap->user);
    const size_t n = std::min(length, in->text.size() - in->at);
    std::memcpy(buffer, in->text.data() + in->at, n);
    in->at += n;
    return n;
}

// Texts a context of our own reads, one after another, before it lets go
// of what it made for them: a few KB of its allocations at most.
constexpr unsigned ScratchReads = 64;

// The runtime's own reading of a kept content as a text, by a context of
// its own in the mode of the call's, in place of the element's content in
// the form (place), which the runtime passes over: false, with its error in
// the call's context, where it fails.
inline bool readContent(struct soap *soap, State *s, const SoapReplyForm::Text &place, char **p, int flag, long minlen,
                        long maxlen, const char *pattern)
{
    const size_t content = place.content;
    if (s->read[size_t(content)]) {
        *p = const_cast<char *>(s->read[size_t(content)]);
        return true;
    }
    if (!s->scratch) {
        s->scratch.reset(soap_new(), [](struct soap *x) {
            soap_destroy(x);
            soap_end(x);
            soap_free(x);
        });
        if (!s->scratch) {
            soap->error = SOAP_EOM;
            return false;
        }
    }
    struct soap *x = s->scratch.get();
    const SoapReplyForm::Span &span = s->contents[size_t(content)];
    // The contents nest (each holds those within it), and the runtime alone
    // reads no text within a text it read: read as they came, they take no
    // more than the bytes kept, each once (and NestedTextBytes, for a few
    // texts within texts). Each is charged before it is read: its bytes
    // twice (copied, read) and the runtime's price of the named references
    // among them, less the look-ups the form paid for in the content the
    // runtime passes over in its place, which holds the same texts: a text
    // kept as it came is charged its named references once, not once more
    // beside the form's. (References in names, which the form writes as
    // they came and pays no look-up for, are charged here.)
    const std::string_view kept = std::string_view(s->raw).substr(span.at, span.length);
    if (span.length > s->raw.size() + SoapReplyForm::NestedTextBytes - s->contentBytesRead) {
        soap->error = SOAP_EOM;
        return false;
    }
    const size_t price = 2 * size_t(span.length) + SoapReplyForm::NamePrice * SoapReplyForm::namedReferences(kept);
    const size_t paid = SoapReplyForm::NamePrice * size_t(place.names);
    if (!SoapReplyBudget::chargeWork(soap, price > paid ? price - paid : 0)) {
        soap->error = SOAP_EOM;
        return false;
    }
    s->contentBytesRead += span.length;
    // One reading goes on from content to content: a reading begun anew
    // for each (its tables cleared) cost many times a short text. What the
    // reading holds is within the bytes kept.
    Input &in = s->scratchInput;
    in.text.erase(0, in.at);
    in.at = 0;
    in.text += "<x>";
    in.text += SoapReplyForm::contentAsWritten(kept, s->unicode);
    in.text += "</x>";
    const auto restart = [s, x] {
        s->scratchOpen = false;
        s->scratchReads = 0;
        s->scratchInput = Input();
        soap_destroy(x);
        soap_end(x);
    };
    if (!s->scratchOpen) {
        const soap_mode kept = SOAP_C_UTFSTRING | SOAP_C_MBSTRING | SOAP_ENC_LATIN;
        x->imode = x->omode = x->mode = (soap->mode & kept) | SOAP_ENC_XML;
        x->namespaces = soap->namespaces;
        x->frecv = fromInput;
        x->user = &in;
        if (soap_begin_recv(x)) {
            soap->error = x->error ? x->error : SOAP_EOM;
            restart();
            return false;
        }
        s->scratchOpen = true;
    }
    char *text = nullptr;
    if (!soap_instring(x, "x", &text, nullptr, 0, flag, minlen, maxlen, pattern)) {
        soap->error = x->error ? x->error : SOAP_EOM;
        restart();
        return false;
    }
    *p = soap_strdup(soap, text ? text : "");
    // A reading that left some of its content unread begins anew, and so
    // does one every ScratchReads texts: what it holds is let go.
    if (in.at != in.text.size() || x->bufidx != x->buflen || ++s->scratchReads >= ScratchReads)
        restart();
    if (!*p) {
        soap->error = SOAP_EOM;
        return false;
    }
    s->read[size_t(content)] = *p;
    return true;
}

} // namespace Detail

// A reader of a text (read(minlen, maxlen, pattern), the runtime's reading
// of element tag from the form): where the form writes markup within the
// element's content otherwise than the reply, the text is the runtime's own
// reading of the content as the reply had it, and the runtime, taking the
// element, reads an empty content in the form there (its length and pattern
// then judged on the text). Null, with the error in the context, where
// either fails.
template <typename Read>
inline char **textAsCame(struct soap *soap, const char *tag, int flag, long minlen, long maxlen, const char *pattern,
                         Read read)
{
    const SoapReplyForm::Text *kept = flag == 1 ? Detail::keptAt(soap) : nullptr;
    // (Only an element the reader takes: another reader's is left as it is.)
    if (!kept || soap_element_begin_in(soap, tag, 1, nullptr)) {
        if (kept)
            soap->error = SOAP_OK;
        return read(minlen, maxlen, pattern);
    }
    soap_revert(soap);
    Detail::State *s = Detail::state(soap);
    const SoapReplyForm::Text text = *kept;
    Detail::passContent(soap, s, text);
    char **p = read(0, -1, nullptr);
    if (!p || !*p)
        return p;
    return Detail::readContent(soap, s, text, p, flag, minlen, maxlen, pattern) ? p : nullptr;
}

// Called by a call stub once the context is set up (a test's or fuzz
// target's transport in place), before it connects: the cap, the ceiling
// from now and the pacing receive. Returns false when out of memory.
inline bool begin(struct soap *soap)
{
    // As new: nothing of the last call's reading (forgetReading) either.
    Detail::State *s = Detail::Plugin::fresh(soap);
    if (!s)
        return false;
    if (!soap->recv_maxlength || soap->recv_maxlength > MaxReplyBytes)
        soap->recv_maxlength = MaxReplyBytes;
    s->cap = soap->recv_maxlength;
    s->transferTimeout = soap->transfer_timeout;
    s->ceiling = Detail::Clock::now()
                 + (soap->transfer_timeout ? Detail::span(soap->transfer_timeout)
                                           : std::chrono::microseconds(std::chrono::seconds(CeilingSeconds)));
    soap->transfer_timeout = 0;
    s->recv = soap->frecv;
    soap->frecv = Detail::receive;
    s->parseHeader = soap->fparsehdr;
    soap->fparsehdr = Detail::parseHeader;
#if defined(RXWIDGETS_TEST_EXPORTS)
    if (Detail::bare(soap)) {
        s->bare = true;
        s->prepare = soap->fpreparerecv;
        soap->fpreparerecv = Detail::countBare;
    }
#endif
    return true;
}

// Called by a call stub in place of soap_begin_recv: reads the reply's head
// and body, and hands the runtime the body's normal form to parse. Returns
// the error, also in the context.
inline int beginReceive(struct soap *soap)
{
    Detail::State *s = Detail::state(soap);
    if (s)
        Detail::forgetReading(s);
    if (soap_begin_recv(soap))
        return soap->error;
    if (!s || soap->frecv != Detail::receive)
        return SOAP_OK;
#if defined(RXWIDGETS_TEST_EXPORTS)
    if (s->bare)
        return SOAP_OK;
#endif
    // MIME and DIME packages hold more than the message: these services
    // send none.
    if (soap->mode & (SOAP_ENC_MIME | SOAP_ENC_DIME))
        return soap->error = SOAP_MIME_ERROR;
    std::string body;
    if (!Detail::readBody(soap, body))
        return soap->error;
    if (s->expired)
        return soap->error = SOAP_EOF;
    if (s->cap && soap->count > s->cap)
        return soap->error = SOAP_EOM;
    SoapReplyBudget::received(soap, body.size());
    const ULONG64 spent = SoapReplyBudget::spent(soap);
    const ULONG64 allowance = SoapReplyBudget::allowance(soap);
    const ULONG64 workAllowance = SoapReplyBudget::workAllowance(soap);
    const ULONG64 worked = SoapReplyBudget::worked(soap);
    SoapReplyForm::Limits limits;
    limits.maxBytes = size_t(allowance > spent ? allowance - spent : 0);
    limits.maxWork = size_t(workAllowance > worked ? workAllowance - worked : 0);
    limits.deadline = s->ceiling;
    // The reply goes once it is read, before the form is put together.
    SoapReplyForm::Form form = SoapReplyForm::normalize(std::move(body),
                                                        SoapReplyForm::Vocabulary::of(soap->namespaces), limits);
    s->formWork = form.work;
    if (form.expired)
        s->expired = true;
    if (form.error)
        return soap->error = form.error;
    if (!SoapReplyBudget::charge(soap, ULONG64(form.text.size()) + form.workBytes)
        || !SoapReplyBudget::chargeWork(soap, form.work))
        return soap->error = SOAP_EOM;
    s->marked = form.marked;
    // The runtime reads on from where the head ended, the form in place of
    // the body: from its buffer, without length, chunks or compression, not
    // capped again (what it holds was within the budget), and as a tree, as
    // it holds no ids or references.
    s->form = std::move(form.text);
    s->formAt = 0;
    s->formTail = form.tailBytes;
    s->texts = std::move(form.texts);
    s->contents = std::move(form.contents);
    s->raw = std::move(form.raw);
    s->unicode = form.unicode;
    s->read.assign(s->contents.size(), nullptr);
    s->contentBytesRead = 0;
    // (The form's own memory, what it kept among it, is charged above.)
    if (!SoapReplyBudget::charge(soap, s->contents.size() * sizeof(char *)))
        return soap->error = SOAP_EOM;
    s->handing = true;
    soap->bufidx = soap->buflen = 0;
    s->formBase = soap->count;
    soap->ahead = 0;
    soap->error = SOAP_OK;
    soap->mode = (soap->mode & ~(SOAP_IO | SOAP_ENC_ZLIB)) | (soap->imode & SOAP_IO);
    s->imode = soap->imode;
    soap->imode |= SOAP_XML_TREE;
    soap->recv_maxlength = 0;
    return SOAP_OK;
}

// The work the normal form of the call's reply took (bytes looked at,
// hashed, compared and copied), whether or not it was refused.
inline size_t formWork(const struct soap *soap)
{
    const Detail::State *s = Detail::state(soap);
    return s ? s->formWork : 0;
}

// What the call's readers looked up for the elements they took.
inline Detail::Looks readerLooks(const struct soap *soap)
{
    const Detail::State *s = Detail::state(soap);
    return s ? s->looks : Detail::Looks();
}

// Called with the call's result once the call is over: puts the receive
// step, the cap and the ceiling back, and gives a reply cut short by a bound
// that bound's result.
inline int end(struct soap *soap, int result)
{
    Detail::State *s = Detail::state(soap);
    if (!s || soap->frecv != Detail::receive)
        return result;
    soap->frecv = s->recv;
    s->recv = nullptr;
#if defined(RXWIDGETS_TEST_EXPORTS)
    if (s->bare && soap->fpreparerecv == Detail::countBare)
        soap->fpreparerecv = s->prepare;
#endif
    if (soap->fparsehdr == Detail::parseHeader)
        soap->fparsehdr = s->parseHeader;
    soap->transfer_timeout = s->transferTimeout;
    soap->recv_maxlength = s->cap;
    if (s->handing)
        soap->imode = s->imode;
    s->handing = false;
    s->form = std::string();
    s->texts = {};
    s->contents = {};
    s->raw = std::string();
    s->read = {};
    s->contentBytesRead = 0;
    s->scratch.reset();
    s->scratchInput = Detail::Input();
    s->scratchOpen = false;
    s->scratchReads = 0;
    // The runtime frees its list of attributes before it reads again, and
    // the kept contents are gone: nothing of either is kept past the call.
    Detail::forgetReading(s);
    // Read whole, the reply ends as the runtime alone ends it: with an id
    // given twice where a value after the response repeats one a reader
    // referred to, with an id missing where a reader took a reference to
    // nothing.
    if (result == SOAP_OK && s->twiceRead)
        return SOAP_DUPLICATE_ID;
    if (result == SOAP_OK && s->missingRead)
        return SOAP_MISSING_ID;
    if (result == SOAP_OK)
        return result;
    if (s->expired)
        return SOAP_EOF;
    if (result == SOAP_EOF && s->cap && soap->count >= s->cap && !s->formAt)
        return SOAP_EOM;
    return result;
}

// A call stub's start: the bounds, then the reply's budget. False when out
// of memory, nothing of either then left on the context: bounds kept
// without their call would have the next call take their receive step for
// the runtime's, and call itself through it.
inline bool beginCall(struct soap *soap)
{
    if (!begin(soap))
        return false;
    if (!SoapReplyBudget::begin(soap)) {
        end(soap, SOAP_EOM);
        return false;
    }
    return true;
}

// A call stub's end, with the call's result: the result as the bounds and
// the budget give it.
inline int endCall(struct soap *soap, int result)
{
    return SoapReplyBudget::end(soap, end(soap, result));
}

} // namespace SoapReplyBounds

#endif
