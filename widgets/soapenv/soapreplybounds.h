#ifndef SOAPREPLYBOUNDS_H
#define SOAPREPLYBOUNDS_H

// The bounds every SOAP call of the suite holds its reply to, whichever code
// set makes it (TavroDiag's or the library's); their call stubs apply them.
// Header only: each deliverable compiles its own copy, and the library
// exports nothing for it.
//
// - Size: a reply is read whole into the context; past MaxReplyBytes the
//   call ends as if memory had run out (SOAP_EOM). A lower cap set on the
//   context stays.
// - Time: the runtime bounds each wait by its own time-out (connect, send,
//   receive). A reply that keeps coming, however slowly, is bounded here,
//   and this is the call's only bound on the whole: once the reply has
//   begun (the connection and the request are not counted), each receive
//   time-out in turn must bring at least MinBytesPerWindow, and the call
//   as a whole ends after its ceiling (the context's transfer_timeout when
//   set, else CeilingSeconds). Both are checked as each piece of the reply
//   is asked for, so a call ends at most one receive time-out past them, as
//   a time-out (SOAP_EOF). The runtime's own transfer time-out (the whole
//   reply within it, counted from the request) is off during the call.
// - Attribute names: the runtime keeps every attribute name met in a reply
//   (namespace declarations among them) in one list that it walks for every
//   element and searches for every attribute, and every live namespace
//   declaration in a stack searched for every prefix. Its time grows with
//   the names times the elements and attributes read after them: 160 000
//   names took minutes. The text is read here before the runtime parses it
//   (in slices of at most SliceBytes), its elements and attribute names
//   counted, and each weighed by the length of list and stack; past
//   MaxNameWork the call ends with SOAP_OCCURS before the slice is parsed.
//   Real multi-reference lists, with a new prefix for every entry, stay well
//   within it up to the size cap.
// - References: as the runtime gathers a list, it moves every reference
//   (href, ref) met so far for each entry it lays down, so its time grows
//   with the references times the elements after them: 45 000 entries
//   sharing one text took seconds, an 8 MB reply of them minutes. The same
//   reading counts the references and weighs each element by them; past
//   MaxReferenceWork the call ends with SOAP_OCCURS.

#include "soapcallstate.h"

#include <stdsoap2.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace SoapReplyBounds {

// The largest reply of these services, a software list with its release
// notes, is well under 1 MB (a few hundred entries of one to a few KB).
constexpr ULONG64 MaxReplyBytes = 8 * 1024 * 1024;
// Elements and attribute names read, each times the names and live
// declarations the runtime walks for it. A list that fills the size cap
// with a new prefix for every entry (1 400 software records of full size)
// weighs about 55 million; at the bound the runtime has spent about a
// second however the names are laid out.
constexpr unsigned long long MaxNameWork = 200000000ULL;
// (Elements count their end tags too.) A products list of 4 000
// multi-reference values, as many as the name bound lets through with a
// prefix each, weighs about 160 million, 15 000 entries sharing one serial
// number about 800 million; 45 000 software records sharing one text reach
// the bound at about a third of their reply.
constexpr unsigned long long MaxReferenceWork = 2000000000ULL;
constexpr size_t SliceBytes = 4096;
// A reply slower than this per receive time-out is taken for a stalled one.
constexpr ULONG64 MinBytesPerWindow = 1024;
constexpr int CeilingSeconds = 300;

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

// Reads the text as the runtime will (tags, attribute values, entities,
// comments, processing instructions and CDATA sections) to count what makes
// it walk its name list: the elements and the attribute names. Where the
// text is not well formed in a way the runtime might read otherwise (a '<'
// inside a tag, a value or an entity, a value without quotes), every word is counted from there on,
// so that the count never falls short of the runtime's work.
class NameScan
{
public:
    struct Found
    {
        unsigned long long elements = 0; // and other markup
        unsigned long long names = 0;    // attribute names: each may be new
        unsigned long long references = 0; // values of attributes named *ref
    };

    // What the next bytes of the text hold.
    Found scan(const char *data, size_t length)
    {
        Found found;
        for (size_t i = 0; i < length; ++i) {
            const unsigned what = step(static_cast<unsigned char>(data[i]));
            if (what == Element)
                ++found.elements;
            else if (what == Name)
                ++found.names;
            else if (what == Reference)
                ++found.references;
        }
        return found;
    }

private:
    enum Where { Text, Open, Bang, BangDash, Comment, CommentDash, Skip, CdataOpen, Cdata, TagName, Tag,
                 AfterEquals, Quoted, Entity, Anything };

    enum { None, Element, Name, Reference };

    static bool blank(unsigned char c) { return c <= 32; }

    // A word begins: an attribute name, or what may be one. The name's last
    // three bytes are kept to tell a reference's.
    unsigned word(unsigned char c)
    {
        const bool starts = !blank(c) && m_between;
        if (!blank(c))
            m_nameTail = starts ? c : ((m_nameTail << 8) | c) & 0xFFFFFFu;
        m_between = blank(c);
        return starts ? Name : None;
    }

    unsigned step(unsigned char c)
    {
        switch (m_where) {
        case Text:
            if (c == '<') {
                m_where = Open;
                return Element;
            }
            if (c == '&')
                enterEntity(Text);
            return None;
        case Open: // blanks after '<' are skipped
            if (blank(c))
                return None;
            if (c == '!')
                m_where = Bang;
            else if (c == '?') {
                m_where = Comment; // up to the first '?', then to '>'
                m_pi = true;
            } else if (c == '%' || c == '/')
                m_where = Skip;
            else if (c == '<')
                return poison();
            else if (c == '>')
                m_where = Text;
            else
                m_where = TagName;
            return None;
        case Bang:
            if (c == '[')
                m_where = CdataOpen;
            else if (c == '-')
                m_where = BangDash;
            else
                return skip(c);
            return None;
        case BangDash:
            if (c == '-') {
                m_where = Comment;
                m_pi = false;
                return None;
            }
            return skip(c);
        case Comment: // up to "--" (an instruction: up to '?')
            if (m_pi ? c == '?' : c == '-')
                m_where = m_pi ? Skip : CommentDash;
            return None;
        case CommentDash:
            m_where = c == '-' ? Skip : Comment;
            return None;
        case Skip: // up to '>'
            return skip(c);
        case CdataOpen:
            if (c == '[') {
                m_where = Cdata;
                m_brackets = 0;
            }
            return None;
        case Cdata: // up to the first "]]>"
            if (c == '>' && m_brackets >= 2)
                m_where = Text;
            m_brackets = c == ']' ? m_brackets + 1 : 0;
            return None;
        case TagName: // up to a blank, '/' or '>'
            if (c == '<')
                return poison();
            if (c == '>' || c == '/')
                m_where = Text;
            else if (blank(c)) {
                m_where = Tag;
                m_between = true;
            }
            return None;
        case Tag:
            if (c == '<')
                return poison();
            if (c == '>' || c == '/') {
                m_where = Text;
                return None;
            }
            if (c == '=') {
                m_where = AfterEquals;
                m_between = true;
                m_referenceName = m_nameTail == ((unsigned('r') << 16) | (unsigned('e') << 8) | unsigned('f'));
                m_nameTail = 0;
                return None;
            }
            return word(c);
        case AfterEquals:
            if (blank(c))
                return None;
            if (c == '"' || c == '\'') {
                m_where = Quoted;
                m_quote = c;
                return m_referenceName ? Reference : None;
            }
            // An unquoted value: where the runtime ends it depends on
            // what its entities stand for.
            return poison();
        case Quoted:
            if (c == '<')
                return poison();
            if (c == m_quote) {
                m_where = Tag;
                m_between = true;
            } else if (c == '&')
                enterEntity(Quoted);
            return None;
        case Entity: // up to seven bytes, to the first ';'
            if (c == '<')
                return poison();
            if (c == ';' || ++m_entityBytes == 7)
                m_where = m_afterEntity;
            return None;
        case Anything:
            if (c == '<') {
                m_between = false;
                return Name;
            }
            return word(c);
        }
        return None;
    }

    void enterEntity(Where after)
    {
        m_where = Entity;
        m_afterEntity = after;
        m_entityBytes = 0;
    }

    unsigned skip(unsigned char c)
    {
        m_where = Skip;
        if (c == '<')
            return poison();
        if (c == '>')
            m_where = Text;
        return None;
    }

    unsigned poison()
    {
        m_where = Anything;
        m_between = false;
        return Name;
    }

    Where m_where = Text;
    Where m_afterEntity = Text;
    bool m_between = true;
    bool m_referenceName = false;
    unsigned m_nameTail = 0;
    bool m_pi = false;
    unsigned char m_quote = 0;
    int m_brackets = 0;
    int m_entityBytes = 0;
};

struct State
{
    size_t (*recv)(struct soap *, char *, size_t) = nullptr;
    int (*prepare)(struct soap *, const char *, size_t) = nullptr;
    int (*parse)(struct soap *) = nullptr;
    int transferTimeout = 0;
    Clock::time_point ceiling;
    bool started = false; // the reply has begun: windows are counted
    Clock::time_point windowEnd;
    ULONG64 windowBytes = 0;
    bool expired = false;
    NameScan scan;
    unsigned long long nameWork = 0;
    unsigned long long references = 0;
    unsigned long long referenceWork = 0;
    bool tooManyNames = false; // or references
};

// The plugin's name; a context finds its state under it. Compared as text:
// each deliverable has its own copy of this code.
constexpr char PluginId[] = "rx-reply-bounds";

using Plugin = SoapCallState::Plugin<State, PluginId>;

inline State *state(const struct soap *soap)
{
    return Plugin::find(soap);
}

// What one element or attribute name costs the runtime now: its walk of
// the names met so far and, for a prefix, of the live declarations.
inline unsigned long long walkLength(const struct soap *soap)
{
    unsigned long long n = 1;
    for (const struct soap_attribute *a = soap->attributes; a && n <= MaxNameWork; a = a->next)
        ++n;
    for (const struct soap_nlist *d = soap->nlist; d && n <= MaxNameWork; d = d->next)
        ++n;
    return n;
}

// Called by the runtime with each piece of the text before it parses it.
inline int prepare(struct soap *soap, const char *data, size_t length)
{
    State *s = state(soap);
    if (!s)
        return SOAP_OK;
    if (s->prepare) {
        if (const int error = s->prepare(soap, data, length))
            return error;
    }
    const NameScan::Found found = s->scan.scan(data, length);
    const unsigned long long reads = found.elements + found.names;
    if (reads) {
        // The names this piece adds are walked too.
        const unsigned long long walk = walkLength(soap) + found.names;
        if (reads > MaxNameWork / walk || s->nameWork + reads * walk > MaxNameWork) {
            s->tooManyNames = true;
            return SOAP_OCCURS;
        }
        s->nameWork += reads * walk;
    }
    s->references += found.references;
    if (found.elements && s->references) {
        if (found.elements > MaxReferenceWork / s->references
            || s->referenceWork + found.elements * s->references > MaxReferenceWork) {
            s->tooManyNames = true;
            return SOAP_OCCURS;
        }
        s->referenceWork += found.elements * s->references;
    }
    return SOAP_OK;
}

// The runtime reads the HTTP head, then hands the body that came with it
// over again: the count starts afresh on the body.
inline int parse(struct soap *soap)
{
    State *s = state(soap);
    if (!s || !s->parse)
        return SOAP_EOF;
    const int result = s->parse(soap);
    s->scan = NameScan();
    return result;
}

// A time-out of the runtime, in its own form: seconds when positive,
// microseconds when negative.
inline std::chrono::microseconds span(int timeout)
{
    return std::chrono::microseconds(timeout > 0 ? timeout * 1000000LL : -static_cast<long long>(timeout));
}

// The runtime's own receive time-out bounds each wait; this bounds the
// reply as it keeps coming.
inline size_t receive(struct soap *soap, char *buffer, size_t length)
{
    State *s = state(soap);
    if (!s || !s->recv || s->tooManyNames)
        return 0;
    const Clock::time_point now = Clock::now();
    if (now >= s->ceiling) {
        s->expired = true;
        return 0;
    }
    if (const int timeout = soap->recv_timeout) {
        if (!s->started) {
            s->started = true;
            s->windowEnd = now + span(timeout);
        }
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
    const size_t got = s->recv(soap, buffer, std::min(length, SliceBytes));
    s->windowBytes += got;
    return got;
}

} // namespace Detail

// Called by a call stub once the context is set up (a test's or fuzz
// target's transport in place), before it connects: the cap, the ceiling
// from now, the slicing receive and the name count. Returns false when out
// of memory.
inline bool begin(struct soap *soap)
{
    if (!soap->recv_maxlength || soap->recv_maxlength > MaxReplyBytes)
        soap->recv_maxlength = MaxReplyBytes;
    Detail::State *s = Detail::Plugin::fresh(soap);
    if (!s)
        return false;
    s->transferTimeout = soap->transfer_timeout;
    const int ceiling = soap->transfer_timeout > 0 ? soap->transfer_timeout : CeilingSeconds;
    s->ceiling = Detail::Clock::now() + std::chrono::seconds(ceiling);
    soap->transfer_timeout = 0;
    s->recv = soap->frecv;
    soap->frecv = Detail::receive;
    s->prepare = soap->fpreparerecv;
    soap->fpreparerecv = Detail::prepare;
    s->parse = soap->fparse;
    soap->fparse = Detail::parse;
    return true;
}

// Called with the call's result once the call is over: puts the callbacks
// and the ceiling back and gives a reply cut short by a bound that bound's
// result.
inline int end(struct soap *soap, int result)
{
    Detail::State *s = Detail::state(soap);
    if (!s || soap->frecv != Detail::receive)
        return result;
    soap->frecv = s->recv;
    s->recv = nullptr;
    soap->fpreparerecv = s->prepare;
    s->prepare = nullptr;
    soap->fparse = s->parse;
    s->parse = nullptr;
    soap->transfer_timeout = s->transferTimeout;
    if (result == SOAP_OK)
        return result;
    if (s->tooManyNames)
        return SOAP_OCCURS;
    if (s->expired)
        return SOAP_EOF;
    if (result == SOAP_EOF && soap->count >= soap->recv_maxlength)
        return SOAP_EOM;
    return result;
}

} // namespace SoapReplyBounds

#endif
