#ifndef REPLYNORMALIZER_H
#define REPLYNORMALIZER_H

// The reader behind the reply's normal form (soapreplyform.h), shared by its
// phases, each in a part of its own: lexing (replylexer.inc), namespaces
// and names (replynamespaces.inc), ids and references and the form's
// assembly (replyreferences.inc), contents kept as they came
// (replykept.inc). The parts are not units: soapreplyform.cpp includes
// them, and compiles them as one unit with this header, so the compiler
// sees the reader whole and inlines across its phases (compiled apart, the
// real replies cost up to 6 % more instructions). Internal: each
// deliverable compiles its own copy.

#include "soapreplyform.h"

#include "keyedmap.h"
#include "replymeter.h"
#include "replypool.h"
#include "soapreplycursor.h"

#include <stdsoap2.h>

#include <algorithm>
#include <iterator>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace SoapReplyForm {
namespace {


using View = std::string_view;
// Bytes of the reply, or of what the form made of them, looked at only
// through charged steps (soapreplycursor.h).
using Taken = Bytes<Meter>;
using In = Cursor<Meter>;

constexpr uint32_t None = UINT32_MAX;
// A name's namespace where nothing binds its prefix: it is
// written with the prefix Unbound, which no prefix of the form looks like
// and nothing declares, so the runtime finds no namespace for it either.
constexpr uint32_t UnboundIndex = None - 1;
constexpr uint32_t XmlIndex = None - 2;
constexpr View XmlNamespace = "http://www.w3.org/XML/1998/namespace";
// The runtime reads ids and references by the envelope's version.
constexpr View Soap11 = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr View Soap12 = "http://www.w3.org/2003/05/soap-envelope";
constexpr View Unbound = "-";
// A map entry (its slot, the key's bytes counted besides) as the reading
// counts it.
constexpr std::size_t EntryBytes = 64;
// What an attribute's name costs to be compared with the names the runtime
// reads (a few short ones).
constexpr std::size_t RoleWork = 16;
// The runtime reads at most this many bytes after a '&', up to and with the
// ';' that ends a reference: a longer reference leaves the rest as text.
constexpr std::size_t EntityWindow = 7;
// The runtime keeps an id's first bytes only, and a reference's: ids that
// differ past them are one id to it.
constexpr std::size_t IdBytes = 1022;

// The bytes the lexer stops at, by kind: one look in a table per byte.
enum ByteClass : uint8_t {
    Blank = 1,
    EndsName = 2,
    EndsAttributeName = 4,
    EndsEndName = 8,
    EndsDoubleQuoted = 16, // a value's run between references and markup
    EndsSingleQuoted = 32,
    EndsEndTagName = 64,
};

struct ByteClasses
{
    uint8_t of[256] = {};
    constexpr ByteClasses()
    {
        for (const unsigned char c : {' ', '\t', '\n', '\r'})
            of[c] = Blank | EndsName | EndsAttributeName;
        of[uint8_t('>')] = of[uint8_t('/')] = EndsName | EndsAttributeName;
        for (const unsigned char c : {' ', '\t', '\n', '\r', '>'})
            of[c] |= EndsEndTagName;
        of[uint8_t('=')] = EndsAttributeName;
        for (const unsigned char c : {'<', '&', '"', '\''})
            of[c] |= EndsEndName;
        for (const unsigned char c : {'<', '&'})
            of[c] |= EndsDoubleQuoted | EndsSingleQuoted;
        of[uint8_t('"')] |= EndsDoubleQuoted;
        of[uint8_t('\'')] |= EndsSingleQuoted;
    }
};
constexpr ByteClasses Classes;

inline bool blank(unsigned char c)
{
    return Classes.of[c] & Blank;
}

// The runtime's names: any bytes up to a blank, '>' or '/' (EndsName), and
// '=' for an attribute's.
inline bool endsAttributeName(unsigned char c)
{
    return Classes.of[c] & EndsAttributeName;
}

// The bytes of a prefix the form keeps as it came: an XML name.
inline bool plainPrefix(const Taken &prefix)
{
    if (prefix.empty() || prefix.size() > MaxPrefixBytes || prefix.is("xml") || prefix.is("xmlns"))
        return false;
    const auto letter = [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
    };
    In in = prefix.walk();
    if (!letter(in.peek()))
        return false;
    in.takeWhile([&letter](unsigned char c) { return letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; });
    return in.atEnd();
}

// The runtime's own wildcard comparison. Its patterns here have one '*',
// the bytes after it opening with a '/' that is nowhere else among them: at
// each byte of the URI it backs up over no more than a few.
constexpr std::size_t MatchWork = 2;

inline bool matches(const std::string &uri, const char *exact, const char *pattern)
{
    if (exact && uri == exact)
        return true;
    return pattern && !soap_tag_cmp(uri.c_str(), pattern);
}

inline void appendUtf8(std::string &out, uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | ((c >> 18) & 0x07));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// A character a character reference may stand for in XML.
inline bool xmlChar(uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// A reference at a '&' as the runtime reads it: the bytes after the '&' up
// to EntityWindow of them, ending at a ';' among them.
struct Entity
{
    std::size_t at = 0;     // the '&'
    std::size_t length = 0; // with the '&' and the ';'
    bool closed = false;    // a ';' ends it within the window
    bool markup = false;    // a '<' within it
};

// The reference at the cursor (a '&'), the cursor past its window.
template <typename In>
Entity entity(In &in)
{
    Entity e;
    e.at = in.at();
    in.advance(1);
    std::size_t taken = 0;
    in.takeWhile([&taken, &e](unsigned char c) {
        e.markup = e.markup || c == '<';
        return c != ';' && taken++ < EntityWindow;
    });
    if (taken < EntityWindow && in.is(';')) {
        in.advance(1);
        e.closed = true;
    }
    e.length = in.at() - e.at;
    return e;
}

template <typename In>
__attribute__((always_inline)) inline void skipBlanks(In &in)
{
    in.takeWhile([](unsigned char c) { return blank(c); });
}

// What a '<' opens, past the blanks the runtime allows after it.
enum class Markup { Comment, CData, Declaration, Instruction, EndTag, StartTag };

// The markup at the cursor (a '<'), the cursor past what opens it: the
// name of a start tag or an end tag, the content of the others.
template <typename In>
Markup openMarkup(In &in)
{
    in.advance(1);
    skipBlanks(in);
    if (in.atEnd())
        return Markup::StartTag;
    switch (in.peek()) {
    case '!':
        if (in.skip("!--"))
            return Markup::Comment;
        if (in.skip("![CDATA["))
            return Markup::CData;
        in.advance(1);
        return Markup::Declaration;
    case '?': in.advance(1); return Markup::Instruction;
    case '/': in.advance(1); return Markup::EndTag;
    default: return Markup::StartTag;
    }
}

// Past the comment, CDATA section, declaration or instruction opened (a
// declaration with the '<' and '>' in it counted, as the runtime does);
// false, at the end, where the bytes end in it. The one place the end of
// such markup is found, by the reading and in texts read again.
template <typename In>
bool skipMarkup(In &in, Markup kind)
{
    switch (kind) {
    case Markup::Comment: return in.skipPast("-->");
    case Markup::CData: return in.skipPast("]]>");
    case Markup::Instruction: return in.skipPast("?>");
    case Markup::Declaration: {
        int depth = 1;
        in.takeWhile([&depth](unsigned char c) {
            if (c == '<')
                ++depth;
            return c != '>' || --depth > 0;
        });
        if (in.atEnd())
            return false;
        in.advance(1);
        return true;
    }
    default: return false;
    }
}

// The digits of a number from i (hexadecimal or decimal), while they last
// and at most limit of them: its value and where they end. The one reading
// of digits, for the runtime's references and XML's.
struct Digits
{
    uint64_t value = 0;
    std::size_t end = 0;
};

inline Digits digitsAt(View s, std::size_t i, bool hex, std::size_t limit)
{
    Digits d;
    const std::size_t from = i;
    for (; i < s.size() && i - from < limit; ++i) {
        const char c = s[i];
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (hex && (c | 32) >= 'a' && (c | 32) <= 'f')
            v = (c | 32) - 'a' + 10;
        else
            break;
        d.value = d.value * (hex ? 16 : 10) + uint64_t(v);
    }
    d.end = i;
    return d;
}


// The character the runtime makes of an entity's name (the bytes between
// '&' and ';'), or -1 for the end of the text (a reference to 0).
inline long entityValue(View name)
{
    if (!name.empty() && name[0] == '#') {
        // As strtol reads the digits: blanks, a sign, then digits while
        // they last.
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        std::size_t i = hex ? 2 : 1;
        while (i < name.size() && blank(static_cast<unsigned char>(name[i])))
            ++i;
        bool negative = false;
        if (i < name.size() && (name[i] == '-' || name[i] == '+'))
            negative = name[i++] == '-';
        // (The window holds a few digits: no number it holds passes a long.)
        long value = long(digitsAt(name, i, hex, EntityWindow).value);
        value = negative ? -value : value;
        return value == 0 ? -1 : value;
    }
    return namedCharacter(name);
}

// The name of a reference in its window (the bytes after the '&'), without
// its ';'.
inline Taken entityName(const Taken &window, const Entity &e)
{
    return window.substr(0, e.length - 1 - (e.closed ? 1 : 0));
}

// Whether the runtime looks a reference up in its table of names: not a
// character reference, none of XML's five (its name as the window after the
// '&' holds it, up to a NUL).
inline bool looksUp(const Taken &window, const Entity &e)
{
    Taken name = entityName(window, e);
    name = name.substr(0, name.find('\0'));
    if (!name.empty() && name.front() == '#')
        return false;
    return !name.is("lt") && !name.is("gt") && !name.is("amp") && !name.is("quot") && !name.is("apos");
}

// A text or attribute value as the runtime decodes it, read to its end:
// its references replaced, a reference to 0 ending it.
template <typename In>
std::string decoded(In &in)
{
    std::string out;
    out.reserve(in.size());
    while (!in.atEnd()) {
        in.takeUntil('&').appendTo(out);
        if (in.atEnd())
            break;
        const Entity e = entity(in);
        const long c = entityValue(entityName(in.since(e.at + 1), e).template window<EntityWindow>());
        if (c < 0)
            break;
        appendUtf8(out, uint32_t(c) & 0x1FFFFF);
    }
    return out;
}

// A namespace as the reply declares it.
struct Uri
{
    std::string text;
    std::string prefix; // its prefix in the form
    std::string qualifier; // the same with its colon, as names are written
    std::string closer;    // ... and end tags begin
    std::string asDefault; // declared as the default namespace, in the form
    bool envelope = false;
    bool encoding = false;
    bool instance = false;
};

enum class Role : uint8_t { Dropped, Kept, QNameValue, Other, Id, Reference, Declaration };

// (Their bytes are Taken, which has no default: made before they are
// read, they hold an empty one of the reader's, taken(View()), never bytes
// without a meter, soapreplycursor.h.)
struct Name
{
    explicit Name(const Taken &local)
        : local(local)
    {
    }

    uint32_t uri = None; // no namespace
    Taken local;
    bool bare = false;   // written without a prefix (the form's default namespace)
};

struct Attribute
{
    explicit Attribute(const Taken &none)
        : qname(none), prefix(none), local(none), value(none), name(none)
    {
    }

    Taken qname;
    Taken prefix;
    Taken local;
    Taken value; // between the quotes, as it came: empty where it has none (hasValue)
    bool prefixed = false;
    bool hasValue = true;
    char quote = '"';
    Name name;
    Role role = Role::Dropped;
};

// A start tag as the runtime reads it.
struct Tag
{
    explicit Tag(const Taken &none)
        : qname(none), prefix(none), local(none)
    {
    }

    Taken qname;
    Taken prefix;
    Taken local;
    std::size_t localAt = 0; // in the reply
    bool prefixed = false;
    bool empty = false;
    bool cutEnd = false; // the name holds a byte an end tag's name stops at
};

// An element being read, as small as it can be kept (a reply may nest
// elements a million deep): its name and what the reading keeps for it.
// (The value it is, when it has an id, is its record's.)
struct Open
{
    Open()
        : bare(false), body(false), qnameText(false), skipped(false), refers(false), rewritten(false), hasText(false),
          hasChild(false), cutEnd(false)
    {
    }

    uint32_t uri = None;
    uint32_t localAt = 0, localLength = 0; // its local name in the reply
    uint32_t record = None;    // its start in the recorded values
    uint32_t context = None;   // the default namespace its names take in the form
    uint32_t contentAt = 0;    // where its content begins in the reply
    uint32_t bodyAt = None;    // ... and in the body, where it is written there
    uint16_t declarations = 0; // bindings its tag pushed (at most MaxAttributes)
    bool bare : 1;             // written without a prefix
    bool body : 1;             // the envelope's Body
    bool qnameText : 1;        // its text is a QName (a fault's code)
    bool skipped : 1;          // left out of the form (its content too)
    bool refers : 1;           // a reference: its content is the value's
    bool rewritten : 1;        // the form writes markup in its content otherwise than the reply
    bool hasText : 1;          // its content has text of its own besides its elements
    bool hasChild : 1;         // an element in its content
    bool cutEnd : 1;           // its end tag names it in part (endName)
};
static_assert(sizeof(Open) == 32, "an element open is kept in 32 bytes");
static_assert(MaxAttributes <= UINT16_MAX, "an element's declarations are counted in 16 bits");

// A stack that grows by chunks that stay where they are: a push never
// moves what is below it, whatever the depth (a vector would copy all it
// holds again each time it doubled). Read by index too: the recorded values
// grow so.
template <typename T, std::size_t ChunkSize = 1024>
class ChunkedStack
{
public:
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T &back() { return *m_top; }
    T &operator[](std::size_t i) { return m_chunks[i / ChunkSize][i % ChunkSize]; }
    const T &operator[](std::size_t i) const { return m_chunks[i / ChunkSize][i % ChunkSize]; }

    void push_back(const T &value)
    {
        const std::size_t chunk = m_size / ChunkSize;
        if (chunk == m_chunks.size())
            m_chunks.emplace_back(new T[ChunkSize]);
        m_top = &m_chunks[chunk][m_size % ChunkSize];
        *m_top = value;
        ++m_size;
    }

    void pop_back()
    {
        --m_size;
        m_top = m_size ? &m_chunks[(m_size - 1) / ChunkSize][(m_size - 1) % ChunkSize] : nullptr;
    }

private:
    std::vector<std::unique_ptr<T[]>> m_chunks; // kept as the stack falls: it may grow again
    std::size_t m_size = 0;
    T *m_top = nullptr;
};

// An element whose content the form writes otherwise than the reply, its
// content as the reply had it (from contentAt to end): where its content is
// in the form, in the body or among the recorded values.
struct Pending
{
    uint32_t contentAt, end;
    uint32_t bodyAt, record;
    uint32_t bodyEnd; // where its end tag begins in the body
    // The look-ups the form paid for in its content: where it is written in
    // the body (once), and in each copy of it.
    uint32_t bodyNames, recordNames;
};

// Where the form paid the runtime's look-ups of the named references it
// wrote: at positions in the reply, in the order read, each with the count
// paid so far (positions with none are not kept).
struct NamesPaid
{
    std::vector<std::pair<uint32_t, uint32_t>> at;
    uint32_t total = 0;

    // Those paid at positions from from to before to.
    uint32_t within(std::size_t from, std::size_t to) const { return before(to) - before(from); }

private:
    uint32_t before(std::size_t position) const
    {
        const auto found = std::lower_bound(at.begin(), at.end(), std::make_pair(uint32_t(position), uint32_t(0)));
        return found == at.begin() ? 0 : std::prev(found)->second;
    }
};

enum class Event : uint8_t { Start, End, Text };

// A piece of a value that elements refer to, kept to be copied where they
// do: start tags with their name and attributes as the form writes them.
struct Recorded
{
    Event kind;
    bool empty = false;
    bool kept = false;      // Start: its content is kept as it came (m_recordTexts)
    bool bareNone = false;  // Start, with ref: named without a prefix, in no namespace
    uint32_t at = 0, length = 0; // what it writes, in the pool: a start tag's name and attributes, a text
    uint32_t nameLength = 0;     // Start: the name's part of it
    uint32_t names = 0;          // the look-ups it costs the runtime: named references, attributes (NamePrice each, for each copy)
    uint32_t end = 0;      // Start: its End (itself when empty); End: its Start
    uint32_t ref = None;   // Start: the reference it makes (a slot)
    uint32_t site = None;  // Start, with ref: the default namespace around it in the form
    uint32_t target = None; // Start: the value it is, when it carries an id (its attributes end with the mark)
};

// An element with an id, in the order of the reply.
struct Target
{
    uint32_t start = None;  // in the recorded values (the first of its id only)
    uint32_t group = 0;     // the id's number where it is given more than once
    uint32_t plainAttributes = 0, plainLength = 0; // its attributes without nil or mark, in the pool
    std::size_t bodyAt = SIZE_MAX; // where its mark goes in the body, when it is written there
    uint32_t context = None; // the default namespace its content was written in
    bool declares = false;   // its attributes declare it, first
    bool complete = false;
    bool nil = false;
    bool independent = false; // after the response, there to be referred to
};

enum class Mark : uint8_t { None, Missing, Nil, Twice };

// What a reference resolves to.
struct Resolution
{
    uint32_t target = None;
    Mark mark = Mark::Missing;
};

// Where the body refers to a value: filled in once the reply has been read.
struct Splice
{
    std::size_t at;     // in the body
    uint32_t ref;
    uint32_t site;      // the default namespace around it in the form
    std::string name;   // of the element that refers
    std::string attributes; // its own, when the value is missing
};

inline View markText(Mark m)
{
    switch (m) {
    case Mark::Missing: return MarkMissing;
    case Mark::Nil: return MarkNil;
    case Mark::Twice: return MarkTwice;
    case Mark::None: break;
    }
    return View();
}

class Normalizer
{
public:
    Normalizer(const char *data, std::size_t size, const Vocabulary &vocabulary, const Limits &limits)
        : m_vocabulary(vocabulary), m_limits(limits), m_meter(limits), m_in(View(data, size), m_meter)
    {
    }

    // Reads the reply; what the form needs of its own bytes afterwards is
    // kept apart, so the reply may go before finish(): nothing that looks
    // into it is kept.
    void read();

    Form finish();

    // The named references the runtime looks up in a text.
    static std::size_t lookUps(View text)
    {
        const Limits limits;
        Meter meter(limits);
        In in(text, meter);
        return namesIn(in);
    }

    // The reply's own text that ends a faulty form: copied, and read by the
    // runtime, any '&' of it a named reference for all the form knows.
    void chargeTail();

    // A kept content with its character references written as in texts.
    static std::string asWritten(View content, bool unicode);

private:
    enum class Stop { Done, Fault, Refused, Expired };

    // ---- The meter --------------------------------------------------------

    __attribute__((always_inline)) void charge(std::size_t n) const { m_meter.charge(n); }

    // Bytes of the form's own (a buffer it made), to be looked at as the
    // reply's are.
    Taken taken(View bytes) const { return Taken(bytes, m_meter); }

    // A text or value decoded, its bytes charged.
    std::string decode(const Taken &raw) const
    {
        In in = raw.walk();
        return decoded(in);
    }

    // The same, as the value itself where it holds no reference (nothing
    // copied), else decoded into buffer.
    Taken decodeView(const Taken &raw, std::string &buffer) const
    {
        In in = raw.walk();
        in.takeUntil('&');
        if (in.atEnd())
            return raw;
        In again = raw.walk();
        buffer = decoded(again);
        return taken(buffer);
    }

    // ---- Tokens, as the runtime reads them ---------------------------------
    // All through the cursor: each step starts where the last one ended, and
    // no byte of the reply is looked at again by the lexer but the few of a
    // reference's window, a value whose references' windows hold markup,
    // and a text's second search.

    // The text from the cursor up to the next tag, comments, instructions,
    // declarations and CDATA sections passed over, the cursor at its '<':
    // what that tag is, past what opens it. Fault where a reference runs
    // into markup or the reply ends.
    Stop toNextTag(Markup &kind);

    // The references of a text up to end (no markup in it) as the runtime
    // reads them, the cursor at end: false where one runs into the next tag
    // or the end.
    bool referencesHold(std::size_t end);

    // A start tag, the cursor at its name: its name and attributes as the
    // runtime reads them (into m_attributes), the cursor past it. Fault
    // where the runtime could not be followed: no name, a value without
    // quotes or its end, a name given twice; Refused past MaxAttributes.
    Stop lexStartTag(Tag &tag);

    // A value, the cursor past its opening quote: read once, up to the
    // quote that closes it, a quote a reference takes into itself passed
    // over as the runtime's references do (the value then ends at the next
    // quote, and is written as it came). The cursor past its quote; false
    // where the runtime could not be followed.
    bool lexValue(Attribute &a);

    // Splits a name at its first colon, as the runtime does (the bytes up
    // to it looked at).
    __attribute__((always_inline)) static void split(const Taken &qname, Taken &prefix, Taken &local, bool &prefixed)
    {
        const std::size_t colon = qname.find(':');
        prefixed = colon != Taken::npos;
        prefix = qname.substr(0, prefixed ? colon : 0);
        local = prefixed ? qname.substr(colon + 1) : qname;
    }

    // The tag's attributes that select(a) takes, each told to onRepeat(a)
    // where one before it is the same (same(a, b): equal, its bytes compared
    // charged); onRepeat says whether to go on. A few are compared pair by
    // pair, more found through a map by key(a).
    template <typename Select, typename Same, typename Key, typename OnRepeat>
    void repeats(Select select, Same same, Key key, OnRepeat onRepeat)
    {
        std::size_t n = 0;
        for (const Attribute &a : m_attributes)
            n += select(a);
        if (n < 2)
            return;
        if (n <= 8) {
            for (std::size_t i = 1; i < m_attributes.size(); ++i) {
                Attribute &a = m_attributes[i];
                if (!select(a))
                    continue;
                for (std::size_t j = 0; j < i; ++j) {
                    const Attribute &b = m_attributes[j];
                    if (!select(b))
                        continue;
                    // (Each pair looked at; the bytes compared charged by
                    // the comparison.)
                    charge(1);
                    if (same(a, b)) {
                        if (!onRepeat(a))
                            return;
                        break;
                    }
                }
            }
            return;
        }
        m_seen.clear();
        for (Attribute &a : m_attributes) {
            if (select(a) && !m_seen.insert(key(a), 0).second && !onRepeat(a))
                return;
        }
    }

    // ---- Reading ----------------------------------------------------------

    Stop readDocument();

    // Whether the prolog leaves the reply in UTF-8 (no encoding declared, or
    // UTF-8): the runtime reads another declared encoding (ISO-8859-1) in
    // its own way.
    static bool unicodeDocument(In prolog);

    Stop startTag(std::size_t tagAt);

    // An end tag closes the element open, whatever name it gives, as the
    // runtime's do.
    Stop endTag();

    // The end tag the form writes for an element, its bytes charged. (A
    // prefix of the form's holds none of the bytes an end tag's name stops
    // at: only the local name is cut.)
    void writeEndTag(const Open &open, std::string &out);

    // The content of an element the form writes otherwise than the reply,
    // kept as the reply had it for a reader that takes it as a text (the
    // runtime keeps a string's markup as it came): that of each element
    // below the Body or Header once, the nested ones within it. Its end tag
    // (tagAt to end) makes its parent's content written otherwise too where
    // the form writes it otherwise.
    void keepContent(const Open &open, std::size_t tagAt, std::size_t end, View written);

    // The contents waiting to be kept: the outermost copied once, the
    // others found in it (each comes after what it holds).
    void keepPending();

    // The form paid look-ups of named references it wrote at position at
    // of the reply.
    void paid(NamesPaid &paid, std::size_t at, std::size_t names);

    // The text between two tags, as it came (character references the
    // runtime would misread written so that it reads them right); a
    // fault's code in the form's prefixes.
    void text(std::size_t begin, std::size_t end);

    // Raw text with the character references the runtime reads wrong
    // rewritten: those longer than its window (&#x1F600;, which it reads
    // as the character and a stray ';'). Characters past U+FFFF go as UTF-8
    // where the reply is UTF-8, the others as a short reference.
    // Names of characters stay as they came, in values too: a literal
    // member keeps the values of the elements within it as the reply wrote
    // them, and which element a call takes as one the form cannot know.
    // In a text (not a value), markup among it (comments, CDATA sections,
    // instructions) is copied as it came. Returns the named references it
    // wrote, which the runtime looks up (NamePrice each).
    std::size_t appendText(const Taken &raw, std::string &out, bool inText = true) const;

    // The named references the runtime looks up as it reads a text or a
    // content (comments, CDATA sections, instructions and declarations
    // passed over; in tags too, where it decodes a string's markup's
    // values): each byte looked at once.
    template <typename Reader>
    static std::size_t namesIn(Reader &in)
    {
        std::size_t names = 0;
        while (!in.atEnd()) {
            in.takeWhile([](unsigned char c) { return c != '&' && c != '<'; });
            if (in.atEnd())
                break;
            const std::size_t at = in.at();
            if (in.is('<')) {
                // A tag's name passed over, its values read on.
                const Markup kind = openMarkup(in);
                if (kind != Markup::StartTag && kind != Markup::EndTag)
                    skipMarkup(in, kind);
                continue;
            }
            const Entity e = entity(in);
            names += looksUp(in.since(at).substr(1), e);
        }
        return names;
    }

    std::size_t namesIn(const Taken &raw) const;

    // The bytes an XML character reference may take: "&#x", its digits
    // and the ';'.
    static constexpr std::size_t CharacterReferenceBytes = 3 + 16 + 1;

    // An XML character reference at the start of ref (&#n; or &#xh;) to a
    // character XML allows: its length and character.
    static bool characterReference(View ref, std::size_t &length, uint32_t &c);

    // ---- Names ------------------------------------------------------------

    // The tag's declarations, first: they hold for the tag's own names. One
    // without a value declares again what the same name last declared in
    // the reply (the runtime keeps each attribute name's last value), and
    // nothing where it never had one.
    void declareNamespaces(Open &open);

    // The index of a namespace (None: none), noted the first time; a
    // prefix given, its prefix in the form if it has none yet.
    uint32_t uriIndex(const Taken &uri, const Taken &prefix);

    // The same for a declaration's value as the reply has it.
    uint32_t declaredUri(const Taken &value, const Taken &prefix);

    void setPrefix(uint32_t index, std::string prefix);

    // A prefix of the reply for a namespace (index not None) that has none
    // in the form yet.
    void offerPrefix(uint32_t index, const Taken &prefix);

    void bind(const Taken &prefix, uint32_t index, Open &open);

    void undeclare(uint32_t count);

    // The prefix a namespace has in the form: its first prefix in the reply
    // where that is a short name no other namespace has, else one of its own.
    std::string choosePrefix(const Taken &wanted);

    // The namespace a prefix stands for here: UnboundIndex where nothing
    // binds it. Without a prefix, an element takes the default namespace
    // and an attribute none.
    __attribute__((always_inline)) uint32_t resolve(const Taken &prefix, bool prefixed, bool element)
    {
        if (!prefixed)
            return element && !m_defaultBound.empty() ? m_defaultBound.back() : None;
        return resolvePrefixed(prefix);
    }

    uint32_t resolvePrefixed(const Taken &prefix);

    // What a name without a prefix stands for here.
    uint32_t resolveDefault(bool element) const
    {
        return element && !m_defaultBound.empty() ? m_defaultBound.back() : None;
    }

    // What a prefix stands for where the reply binds it nowhere.
    static uint32_t unbound(const Taken &prefix) { return prefix.is("xml") ? XmlIndex : UnboundIndex; }

    // The namespace of a name as the form writes it. A prefix the reply
    // binds to no namespace (xmlns:p="", not XML, yet the runtime takes
    // it) stays such a prefix: the form has one of its own bound so, as
    // the runtime matches a name under it by its local part alone and
    // never as a name of the envelope's or any namespace.
    uint32_t nameUri(const Taken &prefix, bool prefixed, bool element)
    {
        const uint32_t uri = resolve(prefix, prefixed, element);
        return prefixed && uri == None ? noNamespace(prefix) : uri;
    }

    // The form's own prefix bound to no namespace, made where the reply
    // first declares one, or a copy first needs one (with the reply's
    // prefix where that is free).
    uint32_t noNamespace(const Taken &prefix);

    // Where a prefix's last resolution is kept: a binding of the prefix
    // or its end forgets what is kept there.
    struct Resolved
    {
        char prefix[MaxPrefixBytes];
        uint8_t size = 0;
        bool valid = false;
        uint32_t index = None;
        View name() const { return View(prefix, size); }
    };

    Resolved &resolvedSlot(const Taken &prefix);

    // What a prefix now stands for, kept in its slot for the next look.
    void remember(const Taken &prefix, uint32_t index);

    // A declaration's name's last value and what it declared: kept where
    // both are short.
    struct Declared
    {
        std::string qname;
        std::string value;
        uint32_t index = None;
        bool valid = false;
    };
    static constexpr std::size_t MaxDeclaredBytes = 512;

    Declared &declaredSlot(const Taken &qname);

    // A declared value's namespace, kept where it is short: lists declare
    // one namespace again under a new prefix in each value.
    struct DeclaredUri
    {
        std::string value;
        uint32_t index = None;
        bool valid = false;
    };

    DeclaredUri &uriSlot(const Taken &value);

    // A few bytes of a name, mixed to pick one of a few slots.
    static std::size_t slotMix(const Taken &name)
    {
        return name.empty() ? 0 : name.size() * 31 + name.back() * 7 + name.front();
    }

    // An element's name as the form writes it. An element the reply names
    // without a prefix in the envelope's namespace (a default namespace) is
    // written without one too, the envelope's namespace being the default
    // there in the form (see defaultMatters): the runtime takes such
    // children by their names alone, and would not take them with the
    // envelope's prefix.
    Name elementName(const Tag &tag);

    const Uri *uriOf(uint32_t index) const { return index < m_uris.size() ? &m_uris[index] : nullptr; }

    // The envelope's namespace is the form's default from the first name
    // without a prefix in it, an element's or a QName's: read again, the
    // form makes the same choice at the same name.
    void offerFormDefault(uint32_t index)
    {
        if (m_formDefault == None && index < m_uris.size() && m_uris[index].envelope)
            m_formDefault = index;
    }

    // Whether what a name without a prefix means matters to the runtime
    // on this tag: the element's own name, a QName in it, or an attribute
    // written without one (the runtime takes such an attribute in the
    // default namespace, as an element). A default the tag declares is kept
    // there: a copy of a value says its default on the element that refers,
    // whatever that element's name, and read again it stays there.
    bool defaultMatters(const Tag &tag, const Name &name, bool qnameText);

    // The form's declaration of a default namespace (None: none).
    View defaultDeclaration(uint32_t index) const;

    void renderName(const Name &n, std::string &out) const;

    // ---- Roles ------------------------------------------------------------

    // What a tag's attributes mean to the runtime.
    struct Meaning
    {
        bool hasId = false;
        bool hasRef = false;
        std::string id;  // decoded, as far as the runtime keeps it
        std::string ref; // decoded, without its '#', as far as the runtime keeps it
        std::string wholeId, wholeRef; // where the runtime keeps less of it: all of it
        bool nil = false;
    };

    const Meaning &attributeRoles(uint32_t depth);

    static bool written(Role r) { return r == Role::Kept || r == Role::QNameValue || r == Role::Other; }

    bool nilAttribute(const Attribute &a) const;

    Role role(const Attribute &a, uint32_t depth, Meaning &m) const;

    // Whether an href, decoded, names an id of the reply (a leading '#').
    bool localReference(const Attribute &a) const;

    Role noteIdRole(const Attribute &a, Meaning &m) const;

    // A reference as the runtime takes it, its value decoded: href only
    // with a leading '#' (SOAP 1.1), ref with or without one (SOAP 1.2, one
    // byte less of it kept with one), as long as the runtime keeps it.
    Role noteRefRole(const Attribute &a, Meaning &m, bool href) const;

    // Whether an attribute the runtime only carries along (into a literal
    // member) has a place in the form: its name is one of the first
    // MaxOtherNames.
    std::string nameKey(uint32_t uri, const Taken &local) const;
    bool otherName(const Name &n);

    // ---- Rendering --------------------------------------------------------

    // The tag's attributes that carry meaning, QNames in the form's
    // prefixes, values as they came (character references the runtime
    // misreads rewritten). Returns the named references among them, and
    // counts the attributes in count.
    std::size_t renderAttributes(std::string &out, bool withoutNil = false, std::size_t *count = nullptr);

    // A QName (with an array's dimensions after it, for an attribute) in
    // the form's prefixes, with the blanks around it kept. False, and
    // nothing rewritten, where it is not a plain one.
    bool rewriteQName(const Taken &raw, bool attribute, std::string &out);

    // The text of an element whose text is a QName, as the runtime reads
    // it whatever its form (references, CDATA sections, comments), written
    // in the form's prefixes as plain text.
    bool rewriteQNameText(const Taken &raw, std::string &out);

    // A text or value (quote: the quote around it, or 0 for a text) escaped.
    void escapeInto(const Taken &text, char quote, std::string &out) const;

    // ---- Ids and references -----------------------------------------------

    // An element with an id, in the order of the reply: the first of its id
    // is the value references find; a later one only makes the id one given
    // twice.
    uint32_t noteId(const std::string &id, const std::string &whole, bool independent);

    uint32_t noteReference(const std::string &ref, const std::string &whole);

    // All of an id's or reference's text where the runtime keeps less of it
    // (by its number), or none.
    const std::string *whole(const std::vector<std::pair<uint32_t, std::string>> &wholes, uint32_t n) const;

    // Whether a reference names its id whole, not only in the bytes the
    // runtime keeps of both.
    bool sameText(uint32_t slot, uint32_t target) const;

    // Each reference resolved once, by its id's text: from here on only
    // indexes are used.
    void resolveReferences();

    // Records the start of an element within a value that may be referred
    // to, and what a reference to it writes (its attributes, without nil
    // for a nil value).
    void record(const std::string &rendered, std::size_t nameLength, std::size_t names, bool empty, uint32_t ref, bool bareNone,
                uint32_t site, uint32_t target, bool nil, Open &open);

    // The value an element open is, when it has an id: its record's.
    uint32_t targetOf(const Open &open) const { return open.record == None ? None : m_recorded[open.record].target; }

    // ---- The limit --------------------------------------------------------

    void spend(std::size_t bytes);

    // The form so far and what the reading holds (its records, the elements
    // open now).
    __attribute__((always_inline)) void withinLimit()
    {
        const std::size_t stack = m_stack.size() * sizeof(Open);
        m_peakStack = std::max(m_peakStack, stack);
        m_meter.hold(m_memory + stack + m_body.size());
    }

    // ---- The form ---------------------------------------------------------

    View pool(uint32_t at, uint32_t length) const { return m_pool.at(at, length); }
    View nameOf(const Recorded &r) const { return pool(r.at, r.nameLength); }
    View attributesOf(const Recorded &r) const { return pool(r.at + r.nameLength, r.length - r.nameLength); }

    // What a reference writes in place of the element that refers: the tag
    // with the value's attributes (its own, for a value not found) and its
    // mark, the value's content, the end tag.
    struct Piece
    {
        View declaration; // the value's default namespace, where the place it goes has another
        View qualifier;   // the prefix of none, where the element's name needs it under that
        View attributes;
        std::size_t names = 0; // the named references in them
        View mark;
        const Recorded *value = nullptr; // the value's start, when found
        uint32_t start = None;           // ... and where it is among the recorded values
    };

    static bool filled(const Piece &piece) { return piece.value && !piece.value->empty; }


    // (ownNames: the named references in ownAttributes, where they are
    // counted; else they are counted here. A value's are those of its start
    // tag, its nil among them.)
    static constexpr std::size_t Uncounted = SIZE_MAX;

    Piece pieceOf(uint32_t slot, View ownAttributes, std::size_t ownNames, uint32_t site, bool bareNone) const;

    // The bytes of the values copied in place of references, and the named
    // references among them, are made by the writers below, either counted
    // (measure) or written (expand): the two cannot disagree.
    struct Count
    {
        uint64_t bytes = 0;
        uint64_t names = 0;
        uint64_t elements = 0;
        void operator+=(View v) { bytes += v.size(); }
        void operator+=(const Taken &t) { bytes += t.size(); }
        void operator+=(char) { ++bytes; }
        void operator+=(const Count &c)
        {
            bytes += c.bytes;
            names += c.names;
            elements += c.elements;
        }
        void priced(std::size_t n) { names += n; }
        void element() { ++elements; }
    };

    // The form, each byte charged as it is written, each named reference
    // at the runtime's price of looking it up, and each element of a copy
    // at its price of reading one.
    struct Write
    {
        std::string &out;
        const Normalizer &normalizer;
        void operator+=(View v)
        {
            normalizer.charge(v.size());
            out.append(v.data(), v.size());
        }
        void operator+=(const Taken &t) { t.appendTo(out); }
        void operator+=(char c)
        {
            normalizer.charge(1);
            out += c;
        }
        void priced(std::size_t n) { normalizer.charge(n * NamePrice); }
        void element() { normalizer.charge(normalizer.m_elementPrice); }
    };

    // A recorded start tag, its name and attributes (and the mark of its id).
    // Written only in copies: an element the runtime reads once more.
    template <typename Out>
    void writeStart(const Recorded &r, Out &out) const
    {
        out.element();
        out += '<';
        out += pool(r.at, r.length);
        out.priced(r.names);
        out += r.empty ? View("/>") : View(">");
    }

    // A recorded text.
    template <typename Out>
    void writeText(const Recorded &r, Out &out) const
    {
        out += pool(r.at, r.length);
        out.priced(r.names);
    }

    // An end tag closes the element open whatever it names, to the runtime
    // too; it names it up to the bytes the runtime takes in a start tag's
    // name and not in an end tag's ('<', a reference, a quote): the name
    // walked to there.
    Taken endName(const Taken &name) const;

    template <typename Out>
    void writeEnd(View name, Out &out, View qualifier = View()) const
    {
        out += View("</");
        if (!qualifier.empty())
            out += qualifier;
        out += endName(taken(name));
        out += '>';
    }

    // The start tag a reference writes: the copy's element.
    template <typename Out>
    static void openReferring(View name, const Piece &piece, Out &out)
    {
        out.element();
        out += '<';
        if (!piece.qualifier.empty())
            out += piece.qualifier;
        out += name;
        out += piece.declaration;
        out += piece.attributes;
        out.priced(piece.names);
        if (!piece.mark.empty()) {
            out += ' ';
            out += View(MarkReference);
            out += View("=\"");
            out += piece.mark;
            out += '"';
        }
        out += filled(piece) ? View(">") : View("/>");
    }

    // The element a reference writes, its value's content counted.
    Count referring(View name, const Piece &piece, const Count &content) const;

    // The size of each value referred to once its references are resolved,
    // each value measured once (values with ids within it too), and of what
    // the references write in all, with the named references among it: a
    // value past the limit, or one that holds itself, stops the form before
    // anything is copied. The one place values are looked at for cycles.
    Count measure();

    // The names the runtime's list of attributes holds once it has read
    // the form, at most: each declaration, the names of attributes that
    // mean nothing to it, those it reads in each namespace it knows, the
    // marks.
    std::size_t attributeNames() const;

    // The marks of the elements with ids in the body, in its order: the
    // number of the id where it is given more than once.
    std::vector<std::pair<std::size_t, uint32_t>> idMarks() const;

    static std::string idMark(uint32_t group);

    // The whole form: the prolog, the root with every declaration, and the
    // body with each reference replaced by the value it refers to and each
    // id given twice marked.
    void assemble(bool faulted, std::string &out, std::vector<Text> &texts);

    // One reference of the body: the element that refers, with the value's
    // attributes and content. Values inside the value are copied in turn,
    // without recursion: a chain of references as long as the reply allows
    // keeps to the heap. Measured before: no value holds itself.
    void expand(const Splice &s, bool bareNone, Write &out);

    // A content kept as it came, at this place in the form (its end, for
    // now, there too), where the form paid names look-ups within it: its
    // place among the texts.
    uint32_t noteText(std::size_t at, uint32_t index, uint32_t names);

    // ... that of a recorded element, where it has one; the copies nest, so
    // the last begun is the first to end.
    void noteRecordText(uint32_t record, std::size_t at);

    // Where that content ends in the form.
    void closeRecordText(uint32_t record, std::size_t at);

    const Vocabulary &m_vocabulary;
    const Limits &m_limits;

    Stop m_stop = Stop::Done;
    int m_version = 0;
    bool m_rootSeen = false;
    bool m_utf8 = true;
    bool m_marked = false;
    // The price of an element of a copy (elementPrice), once the form's
    // names are known; the elements the body writes, each priced at the
    // runtime's clearing of its list of attributes (listPrice).
    std::size_t m_elementPrice = ElementPrice;
    std::size_t m_bodyElements = 0;
    std::size_t m_prologEnd = 0;
    std::size_t m_lastTagEnd = 0;
    std::size_t m_bodyAtLastTag = 0;
    std::size_t m_memory = 0;
    std::size_t m_peakStack = 0;
    mutable Meter m_meter;
    // The reply, read through it alone.
    In m_in;
    std::size_t m_tagAt = 0;        // the '<' of the tag being read
    bool m_textReferences = false;  // the text before it holds references outside markup

    ChunkedStack<Open> m_stack;
    std::vector<Attribute> m_attributes;
    KeyedMap<char> m_seen{m_meter};
    KeyedMap<char> m_otherNames{m_meter};

    std::vector<Uri> m_uris;
    KeyedMap<uint32_t> m_uriIndex{m_meter};
    KeyedMap<char> m_prefixes{m_meter};
    uint32_t m_formDefault = None;
    uint32_t m_rootDefault = None;
    uint32_t m_noNamespace = None; // in m_uris, with no text
    bool m_declaresDefault = false; // the tag being read declares a default namespace
    // Contents kept as they came: in m_raw (at, length), those of the
    // elements written in the body (by where) and recorded (by record).
    std::vector<Pending> m_pending;
    std::string m_raw;
    std::vector<Span> m_texts;
    std::vector<std::pair<uint32_t, uint32_t>> m_keptNames; // by text: Pending's bodyNames, recordNames
    std::vector<std::pair<uint32_t, uint32_t>> m_bodyTexts, m_bodyEnds, m_recordTexts;
    // Look-ups paid: as written in the body, and as recorded (paid again
    // in each copy).
    NamesPaid m_bodyNamesPaid, m_recordNamesPaid;
    std::size_t m_closedAt = 0; // where the body's last end tag begins
    std::vector<Text> *m_formTexts = nullptr;
    std::vector<uint32_t> m_openTexts; // copied contents begun and not ended, by their places in it
    std::vector<std::pair<uint32_t, std::string>> m_wholeIds, m_wholeRefs; // by target, by slot
    View m_declaration; // the default namespace the tag being read declares in the form
    unsigned m_made = 0;
    KeyedMap<std::vector<uint32_t>> m_bindings{m_meter}; // by prefix, what it is bound to, the last bound last
    std::vector<uint32_t> m_defaultBound; // the same of the default namespace
    std::array<Resolved, 8> m_resolvedPrefixes;
    std::array<Declared, 8> m_lastDeclarations;
    std::array<DeclaredUri, 8> m_declaredUris;
    KeyedMap<uint32_t> m_lastDeclared{m_meter}; // by the declaration's name, its last value
    std::vector<Taken> m_declared;

    KeyedMap<uint32_t> m_ids{m_meter};
    std::vector<Target> m_targets;
    uint32_t m_groups = 0;
    std::vector<bool> m_groupIndependent;
    std::vector<std::string> m_refs;
    std::vector<Resolution> m_resolved;
    std::vector<Count> m_sizes;

    // The form's own buffers (these strings, m_raw, m_pool, the namespaces'
    // texts, the ids' and references' texts) are plain bytes, not Bytes: nothing
    // in their type keeps a loop off them. Charged: each byte written into them
    // where it is written (the reply's bytes copied by the Bytes themselves, the
    // form's own by a charge beside the write, Write), and each byte looked at
    // again through taken() (a walk, a comparison, a search, a copy), the maps,
    // or the writers of the pool's pieces (Write charges them; Count takes their
    // sizes alone). Not charged: a few bytes of the form's own with each tag,
    // namespace or rewritten character reference (a tag's '<' and '>' in m_body,
    // " xmlns:" on the root, a namespace's prefix strings, at most 8 bytes of a
    // reference written anew), copies of a buffer already charged (an id's or
    // reference's whole text past IdBytes), a string's own copies as it grows
    // (at most its size again), and any loop over them that does not go through
    // taken(): such a loop is counted nowhere (no work figure of the tests nor
    // the fuzz target's bound sees it), and only the call's deadline (300 s) or
    // a test's time-out stops it.
    std::string m_prolog;
    std::string m_tail;
    std::string m_rootName;
    std::string m_rootAttributes;
    bool m_rootEmpty = false;
    std::string m_body;
    std::string m_scratch;
    std::string m_qname, m_decoded;
    Meaning m_meaning;
    std::string m_endTag;
    std::string m_text;
    std::vector<Splice> m_splices;
    std::vector<bool> m_bareNoneSplices; // each splice's: named without a prefix, in no namespace
    // A reference's element named without a prefix in no namespace, and a
    // value whose content has a default namespace: the two may meet.
    bool m_bareNoneReferrers = false;
    bool m_valuesWithDefault = false;
    ChunkedStack<Recorded> m_recorded; // grows without moving what it holds
    BytePool m_pool;
    std::string m_plain; // a nil value's attributes, made before they are kept
};

} // namespace
} // namespace SoapReplyForm

#endif
