#include "soapreplyform.h"

#include "keyedmap.h"
#include "replymeter.h"
#include "soapreplycursor.h"

#include <stdsoap2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace SoapReplyForm {

Vocabulary Vocabulary::of(const struct Namespace *table)
{
    Vocabulary v;
    for (const struct Namespace *p = table; p && p->id; ++p) {
        if (!std::strcmp(p->id, "SOAP-ENV")) {
            v.envelope = p->ns;
            v.envelopePattern = p->in;
        } else if (!std::strcmp(p->id, "SOAP-ENC")) {
            v.encoding = p->ns;
            v.encodingPattern = p->in;
        } else if (!std::strcmp(p->id, "xsi")) {
            v.instance = p->ns;
            v.instancePattern = p->in;
        }
    }
    return v;
}

namespace {

using View = std::string_view;

constexpr uint32_t None = UINT32_MAX;
// A name's namespace where the reply binds its prefix to nothing: it is
// written with the prefix Unbound, which no prefix of the form looks like
// and nothing declares, so the runtime finds no namespace for it either.
constexpr uint32_t UnboundIndex = None - 1;
constexpr uint32_t XmlIndex = None - 2;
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

bool blank(unsigned char c)
{
    return Classes.of[c] & Blank;
}

// The runtime's names: any bytes up to a blank, '>' or '/' (EndsName), and
// '=' for an attribute's.
bool endsAttributeName(unsigned char c)
{
    return Classes.of[c] & EndsAttributeName;
}

// The bytes of a prefix the form keeps as it came: an XML name.
bool plainPrefix(View prefix)
{
    if (prefix.empty() || prefix.size() > MaxPrefixBytes || prefix == "xml" || prefix == "xmlns")
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(prefix[i]);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
        if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '-' || c == '.')))
            return false;
    }
    return true;
}

// The runtime's own wildcard comparison. Its patterns here have one '*',
// the bytes after it opening with a '/' that is nowhere else among them: at
// each byte of the URI it backs up over no more than a few.
constexpr std::size_t MatchWork = 2;

bool matches(const std::string &uri, const char *exact, const char *pattern)
{
    if (exact && uri == exact)
        return true;
    return pattern && !soap_tag_cmp(uri.c_str(), pattern);
}

void appendUtf8(std::string &out, uint32_t c)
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
bool xmlChar(uint32_t c)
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

Digits digitsAt(View s, std::size_t i, bool hex, std::size_t limit)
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

// The names the runtime knows past the five of XML, in its order: Latin-1's
// upper half, U+00A0 on.
constexpr const char *LatinNames[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
constexpr std::size_t LatinNameBytes = 6; // the longest

// A name of at most LatinNameBytes, its letters in lower case, as a number.
uint64_t foldedKey(View name)
{
    uint64_t key = 0;
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        key = key << 8 | (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return key;
}

struct LatinEntry
{
    uint64_t key;
    uint32_t c;
};

// The names by their keys, each key with the first name's character.
const std::vector<LatinEntry> &latinTable()
{
    static const std::vector<LatinEntry> table = [] {
        std::vector<LatinEntry> t;
        for (uint32_t i = 0; i < 96; ++i)
            t.push_back(LatinEntry{foldedKey(LatinNames[i]), 0xA0 + i});
        std::stable_sort(t.begin(), t.end(), [](const LatinEntry &a, const LatinEntry &b) { return a.key < b.key; });
        t.erase(std::unique(t.begin(), t.end(), [](const LatinEntry &a, const LatinEntry &b) { return a.key == b.key; }),
                t.end());
        return t;
    }();
    return table;
}

} // namespace

// The runtime reads the name as a C string; it compares it with the five
// names of XML as they are, then with its table of names letter for letter
// regardless of case, the name ending at a '"' there, the first that
// matches winning ("agrave" reads as U+00C0); else its mark 0x7F.
uint32_t namedCharacter(std::string_view name)
{
    name = name.substr(0, name.find('\0'));
    if (name == "lt")
        return '<';
    if (name == "gt")
        return '>';
    if (name == "amp")
        return '&';
    if (name == "quot")
        return '"';
    if (name == "apos")
        return '\'';
    name = name.substr(0, name.find('"'));
    if (name.empty() || name.size() > LatinNameBytes)
        return 0x7F;
    const std::vector<LatinEntry> &table = latinTable();
    const uint64_t key = foldedKey(name);
    const auto found = std::lower_bound(table.begin(), table.end(), key,
                                        [](const LatinEntry &e, uint64_t k) { return e.key < k; });
    return found != table.end() && found->key == key ? found->c : 0x7F;
}

namespace {

// The character the runtime makes of an entity's name (the bytes between
// '&' and ';'), or -1 for the end of the text (a reference to 0).
long entityValue(View name)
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

// Whether the runtime looks a reference up in its table of names: not a
// character reference, none of XML's five (its name as the window after the
// '&' holds it, up to a NUL).
inline bool looksUp(View window, const Entity &e)
{
    View name = window.substr(0, e.length - 1 - (e.closed ? 1 : 0));
    name = name.substr(0, name.find('\0'));
    if (!name.empty() && name[0] == '#')
        return false;
    return name != "lt" && name != "gt" && name != "amp" && name != "quot" && name != "apos";
}

// A text or attribute value as the runtime decodes it, read to its end:
// its references replaced, a reference to 0 ending it.
template <typename In>
std::string decoded(In &in)
{
    std::string out;
    out.reserve(in.size());
    while (!in.atEnd()) {
        const View plain = in.takeUntil('&');
        out.append(plain.data(), plain.size());
        if (in.atEnd())
            break;
        const Entity e = entity(in);
        const long c = entityValue(in.since(e.at + 1).substr(0, e.length - 1 - (e.closed ? 1 : 0)));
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

struct Name
{
    uint32_t uri = None; // no namespace
    View local;
    bool bare = false;   // written without a prefix (the form's default namespace)
};

struct Attribute
{
    View qname;
    View prefix;
    View local;
    View value; // between the quotes, as it came
    bool prefixed = false;
    bool hasValue = true;
    char quote = '"';
    Name name;
    Role role = Role::Dropped;
};

// A start tag as the runtime reads it.
struct Tag
{
    View qname;
    View prefix;
    View local;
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
// moves what is below it, whatever the depth (a vector would copy the
// elements open again each time it doubled).
template <typename T, std::size_t ChunkSize = 1024>
class ChunkedStack
{
public:
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T &back() { return *m_top; }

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
};

enum class Event : uint8_t { Start, End, Text };

// A piece of a value that elements refer to, kept to be copied where they
// do: start tags with their name and attributes as the form writes them.
struct Recorded
{
    Event kind;
    bool empty = false;
    bool kept = false;      // Start: its content is kept as it came (m_recordTexts)
    uint32_t at = 0, length = 0; // what it writes, in the pool: a start tag's name and attributes, a text
    uint32_t nameLength = 0;     // Start: the name's part of it
    uint32_t names = 0;          // the named references it writes (NamePrice each, for each copy)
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

View markText(Mark m)
{
    switch (m) {
    case Mark::Missing: return MarkMissing;
    case Mark::Nil: return MarkNil;
    case Mark::Twice: return MarkTwice;
    case Mark::None: break;
    }
    return View();
}

using In = Cursor<Meter>;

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
    void read()
    {
        try {
            m_stop = readDocument();
            // The contents of elements read whole before the place the
            // runtime meets itself: it reads them before it gets there.
            if (m_stop == Stop::Fault)
                keepPending();
        } catch (const Stopped &) {
            m_stop = m_meter.error() == SOAP_EOF ? Stop::Expired : Stop::Refused;
        }
        m_bindings.clear();
        std::vector<uint32_t>().swap(m_defaultBound);
        m_resolvedPrefixes = {};
        m_lastDeclared.clear();
        m_declared.clear();
        std::vector<Attribute>().swap(m_attributes);
        m_seen.clear();
        if (m_stop == Stop::Fault) {
            m_body.resize(m_bodyAtLastTag);
            if (!m_rootSeen) {
                // Nothing of it was understood: the runtime meets its start.
                m_lastTagEnd = 0;
                m_prologEnd = 0;
            }
        }
        // What the form keeps of the reply's own bytes, copied through the
        // cursor before the reply goes.
        try {
            if (m_stop == Stop::Fault)
                m_tail = m_in.span(m_lastTagEnd, m_lastTagEnd + std::min(m_in.size() - m_lastTagEnd, TailBytes));
            if (m_stop == Stop::Done || m_stop == Stop::Fault)
                m_prolog = m_in.span(0, m_prologEnd);
        } catch (const Stopped &) {
            m_stop = m_meter.error() == SOAP_EOF ? Stop::Expired : Stop::Refused;
        }
        m_in = In(View(), m_meter);
    }

    Form finish()
    {
        Form form;
        if (m_stop == Stop::Done || m_stop == Stop::Fault) {
            form.faulted = m_stop == Stop::Fault;
            try {
                if (form.faulted && !m_rootSeen) {
                    chargeTail();
                    form.text = std::move(m_tail);
                    form.tailBytes = form.text.size();
                } else {
                    assemble(form.faulted, form.text, form.texts);
                    form.raw = std::move(m_raw);
                    form.unicode = m_utf8;
                    form.contents = std::move(m_texts);
                    form.marked = m_marked;
                    if (form.faulted) {
                        chargeTail();
                        form.faultAt = m_lastTagEnd;
                        form.tailBytes = m_tail.size();
                        form.text += m_tail;
                    }
                }
            } catch (const Stopped &) {
                form = Form();
            }
        }
        if (m_meter.error()) {
            form.error = m_meter.error();
            form.expired = form.error == SOAP_EOF;
        }
        form.work = m_meter.work();
        form.workBytes = m_memory + m_peakStack;
        return form;
    }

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
    void chargeTail()
    {
        charge(2 * m_tail.size()
               + std::size_t(std::count(m_tail.begin(), m_tail.end(), '&')) * NamePrice);
    }

    // A kept content with its character references written as in texts.
    static std::string asWritten(View content, bool unicode)
    {
        const Vocabulary vocabulary;
        const Limits limits;
        Normalizer n(content.data(), content.size(), vocabulary, limits);
        n.m_utf8 = unicode;
        std::string out;
        n.appendText(content, out);
        return out;
    }

private:
    enum class Stop { Done, Fault, Refused, Expired };

    // ---- The meter --------------------------------------------------------

    __attribute__((always_inline)) void charge(std::size_t n) const { m_meter.charge(n); }

    // A text or value decoded, its bytes charged.
    std::string decode(View raw) const
    {
        In in(raw, m_meter);
        return decoded(in);
    }

    // The same, as the value itself where it holds no reference (nothing
    // copied), else decoded into buffer.
    View decodeView(View raw, std::string &buffer) const
    {
        In in(raw, m_meter);
        in.takeUntil('&');
        if (in.atEnd())
            return raw;
        In again(raw, m_meter);
        buffer = decoded(again);
        return buffer;
    }

    // ---- Tokens, as the runtime reads them ---------------------------------
    // All through the cursor: each step starts where the last one ended, and
    // no byte of the reply is looked at again by the lexer but the few of a
    // reference's window and a value's or text's second search.

    // The text from the cursor up to the next tag, comments, instructions,
    // declarations and CDATA sections passed over, the cursor at its '<':
    // what that tag is, past what opens it. Fault where a reference runs
    // into markup or the reply ends.
    Stop toNextTag(Markup &kind)
    {
        m_textReferences = false;
        for (;;) {
            const std::size_t next = m_in.find('<', View::npos);
            if (!referencesHold(next))
                return Stop::Fault;
            if (m_in.atEnd())
                return Stop::Fault; // the reply ends inside an element
            m_tagAt = m_in.at();
            kind = openMarkup(m_in);
            if (kind == Markup::StartTag || kind == Markup::EndTag)
                return Stop::Done;
            if (!skipMarkup(m_in, kind))
                return Stop::Fault;
        }
    }

    // The references of a text up to end (no markup in it) as the runtime
    // reads them, the cursor at end: false where one runs into the next tag
    // or the end.
    bool referencesHold(std::size_t end)
    {
        for (;;) {
            m_in.takeUntil('&', end);
            if (m_in.at() >= end)
                return true;
            const Entity e = entity(m_in);
            m_textReferences = true;
            if (m_in.at() > end || (!e.closed && m_in.atEnd()))
                return false;
        }
    }

    // A start tag, the cursor at its name: its name and attributes as the
    // runtime reads them (into m_attributes), the cursor past it. Fault
    // where the runtime could not be followed: no name, a value without
    // quotes or its end, a name given twice; Refused past MaxAttributes.
    Stop lexStartTag(Tag &tag)
    {
        const std::size_t nameAt = m_in.at();
        uint8_t seen = 0; // the kinds of bytes of the name, looked at once
        tag.qname = m_in.takeWhile([&seen](unsigned char c) {
            const uint8_t kind = Classes.of[c];
            seen |= kind;
            return !(kind & EndsName);
        });
        tag.cutEnd = seen & EndsEndName;
        // (A tag without a name is one to the runtime: no tag, which ends
        // the record it is in.)
        if (m_in.atEnd())
            return Stop::Fault;
        split(tag.qname, tag.prefix, tag.local, tag.prefixed);
        charge(splitWork(tag.qname, tag.prefix, tag.prefixed));
        tag.localAt = nameAt + (tag.prefixed ? tag.prefix.size() + 1 : 0);
        m_attributes.clear();
        for (;;) {
            skipBlanks(m_in);
            if (m_in.atEnd())
                return Stop::Fault;
            if (m_in.is('>')) {
                m_in.advance(1);
                break;
            }
            if (m_in.is('/')) {
                m_in.advance(1);
                skipBlanks(m_in);
                if (!m_in.is('>'))
                    return Stop::Fault;
                m_in.advance(1);
                tag.empty = true;
                break;
            }
            if (m_attributes.size() >= MaxAttributes)
                m_meter.stop(SOAP_EOM);
            Attribute a;
            a.qname = m_in.takeWhile([](unsigned char c) { return !endsAttributeName(c); });
            charge(RoleWork); // its role
            if (a.qname.empty())
                return Stop::Fault;
            split(a.qname, a.prefix, a.local, a.prefixed);
            charge(splitWork(a.qname, a.prefix, a.prefixed));
            skipBlanks(m_in);
            if (m_in.is('=')) {
                m_in.advance(1);
                skipBlanks(m_in);
                if (!m_in.is('"') && !m_in.is('\''))
                    return Stop::Fault;
                a.quote = char(m_in.peek());
                m_in.advance(1);
                if (!lexValue(a))
                    return Stop::Fault;
            } else {
                a.hasValue = false;
            }
            m_attributes.push_back(a);
        }
        // The runtime refuses a name given twice on a tag.
        if (repeated([](const Attribute &a) { return a.qname; }))
            return Stop::Fault;
        return Stop::Done;
    }

    // A value, the cursor past its opening quote: up to the quote that
    // closes it, searched for again only past a reference that takes it
    // into itself, as the runtime's do (the value then ends at the next
    // quote past it, and is written as it came). The cursor past its quote;
    // false where the runtime could not be followed.
    bool lexValue(Attribute &a)
    {
        const std::size_t valueAt = m_in.at();
        const char quote = a.quote;
        const uint8_t stops = quote == '"' ? EndsDoubleQuoted : EndsSingleQuoted;
        std::size_t quoteAt = m_in.find(quote, View::npos);
        bool markupInWindows = false;
        for (;;) {
            if (quoteAt == m_in.size())
                return false;
            m_in.takeWhile([stops](unsigned char c) { return !(Classes.of[c] & stops); });
            if (m_in.at() == quoteAt)
                break;
            if (m_in.is('<')) {
                // Whether the runtime reads the value to this quote: a '<'
                // in it opens a comment, section or instruction to the
                // runtime, which may hold the quote.
                m_in.advance(1);
                skipBlanks(m_in);
                if (m_in.at() >= quoteAt || m_in.is('!') || m_in.is('?') || m_in.is('/'))
                    return false;
                continue;
            }
            const Entity e = entity(m_in);
            if (m_in.atEnd())
                return false;
            markupInWindows = markupInWindows || e.markup;
            if (m_in.at() > quoteAt)
                quoteAt = m_in.find(quote, View::npos);
        }
        a.value = m_in.since(valueAt);
        if (markupInWindows) {
            // A '<' within a reference's window: the value looked at again
            // whole, as the runtime reads it.
            In value = m_in.over(valueAt, quoteAt);
            for (;;) {
                value.takeUntil('<');
                if (value.atEnd())
                    break;
                value.advance(1);
                skipBlanks(value);
                if (value.atEnd() || value.is('!') || value.is('?') || value.is('/'))
                    return false;
            }
        }
        m_in.advance(1);
        return true;
    }

    // The bytes split() looks at: up to the first colon.
    static std::size_t splitWork(View qname, View prefix, bool prefixed)
    {
        return prefixed ? prefix.size() + 1 : qname.size();
    }

    // Splits a name at its first colon, as the runtime does.
    static void split(View qname, View &prefix, View &local, bool &prefixed)
    {
        const std::size_t colon = qname.find(':');
        prefixed = colon != View::npos;
        prefix = prefixed ? qname.substr(0, colon) : View();
        local = prefixed ? qname.substr(colon + 1) : qname;
    }

    // Whether two attributes of the tag share key(a) (attributes whose key
    // is empty are not compared): a few compared pair by pair, more through
    // a map.
    template <typename Key>
    bool repeated(Key key)
    {
        const std::size_t n = m_attributes.size();
        if (n < 2)
            return false;
        if (n <= 8) {
            for (std::size_t i = 0; i < n; ++i) {
                const View a = key(m_attributes[i]);
                if (a.empty())
                    continue;
                for (std::size_t j = i + 1; j < n; ++j) {
                    const View b = key(m_attributes[j]);
                    charge(std::min(a.size(), b.size()) + 1);
                    if (a == b)
                        return true;
                }
            }
            return false;
        }
        m_seen.clear();
        for (const Attribute &a : m_attributes) {
            const View k = key(a);
            if (k.empty())
                continue;
            if (!m_seen.insert(k, 0).second)
                return true;
        }
        return false;
    }

    // ---- Reading ----------------------------------------------------------

    Stop readDocument()
    {
        // The prolog: blanks, a byte-order mark, declarations, a document
        // type, instructions and comments, handed over as they came.
        Markup kind;
        for (;;) {
            skipBlanks(m_in);
            if (m_in.at() == 0 && m_in.skip("\xEF\xBB\xBF"))
                continue;
            if (!m_in.is('<'))
                return Stop::Fault;
            m_prologEnd = m_in.at();
            kind = openMarkup(m_in);
            if (kind == Markup::StartTag)
                break;
            if (kind == Markup::EndTag || kind == Markup::CData || !skipMarkup(m_in, kind))
                return Stop::Fault;
        }
        m_utf8 = unicodeDocument(m_in.over(0, m_prologEnd));
        // The root and its content: the body as large as the reply, at
        // most, but where names are written longer.
        m_body.reserve(m_in.size());
        std::size_t textBegin = m_prologEnd;
        m_tagAt = m_prologEnd;
        for (;;) {
            const Stop stop = kind == Markup::EndTag ? endTag() : startTag(m_tagAt);
            if (stop != Stop::Done)
                return stop;
            m_lastTagEnd = m_in.at();
            m_bodyAtLastTag = m_body.size();
            if (m_stack.empty())
                break;
            // Text up to the next tag.
            textBegin = m_in.at();
            const Stop next = toNextTag(kind);
            if (next != Stop::Done)
                return next;
            if (m_tagAt > textBegin)
                text(textBegin, m_tagAt);
        }
        // What follows the root is not read, as by the runtime.
        return Stop::Done;
    }

    // Whether the prolog leaves the reply in UTF-8 (no encoding declared, or
    // UTF-8): the runtime reads another declared encoding (ISO-8859-1) in
    // its own way.
    static bool unicodeDocument(In prolog)
    {
        if (!prolog.skipPast("<?xml"))
            return true;
        const std::size_t from = prolog.at();
        const bool closed = prolog.skipPast("?>");
        In head = prolog.over(from, prolog.at() - (closed ? 2 : 0));
        if (!head.skipPast("encoding"))
            return true;
        head.takeWhile([](unsigned char c) { return c != '"' && c != '\''; });
        if (head.atEnd())
            return true;
        const char quote = char(head.peek());
        head.advance(1);
        std::string name(head.takeUntil(quote));
        for (char &c : name)
            c = char(c | 32);
        return name == "utf-8" || name == "utf8";
    }

    Stop startTag(std::size_t tagAt)
    {
        Tag tag;
        const Stop lexed = lexStartTag(tag);
        if (lexed != Stop::Done)
            return lexed;
        const uint32_t depth = uint32_t(m_stack.size());
        Open open;
        open.localAt = uint32_t(tag.localAt);
        open.cutEnd = tag.cutEnd;
        open.localLength = uint32_t(tag.local.size());
        declareNamespaces(open);
        const Name name = elementName(tag);
        open.uri = name.uri;
        open.bare = name.bare;
        if (depth == 0) {
            m_version = 0;
            if (tag.local == "Envelope" && uriOf(open.uri)) {
                const View uri = uriOf(open.uri)->text;
                m_version = uri == Soap11 ? 1 : uri == Soap12 ? 2 : 0;
            }
        }
        const Meaning &meaning = attributeRoles(depth);
        const Open *parent = depth ? &m_stack.back() : nullptr;
        const Uri *uri = uriOf(open.uri);
        open.body = depth == 1 && tag.local == "Body" && uri && uri->envelope;
        open.qnameText = tag.local == "faultcode" || (uri && uri->envelope && tag.local == "Value");
        // A value after the first in the Body that carries an id is there
        // only to be referred to: the form has it where it is referred to.
        bool independent = false;
        if (parent && parent->body) {
            independent = m_stack.back().hasChild && meaning.hasId;
            m_stack.back().hasChild = true;
        }
        const bool skipping = parent && parent->skipped;
        open.skipped = skipping || independent || meaning.hasRef;
        const bool written = !open.skipped || (meaning.hasRef && !skipping && !independent);
        const bool recording = (parent && parent->record != None) || meaning.hasId;

        const uint32_t target = meaning.hasId ? noteId(meaning.id, meaning.wholeId, independent) : None;
        const uint32_t ref = meaning.hasRef ? noteReference(meaning.ref, meaning.wholeRef) : None;

        // The form: written where it is not left out, recorded where it is
        // (within) a value that may be referred to.
        std::string &rendered = m_scratch;
        rendered.clear();
        renderName(name, rendered);
        const std::size_t nameLength = rendered.size();
        charge(nameLength);
        const uint32_t site = parent ? parent->context : None;
        m_declaration = View();
        // An element without a name (<>) carries nothing after it: the
        // runtime would read a declaration there as its name. Its content
        // keeps the default around it, each child declaring its own.
        if (nameLength > 0 && defaultMatters(tag, name, open.qnameText)) {
            // What a name without a prefix means here, in the reply: the
            // runtime takes it so for elements and attributes alike.
            open.context = resolve(View(), false, true);
            if (open.context != site && depth > 0)
                m_declaration = defaultDeclaration(open.context);
        } else {
            open.context = site;
        }
        if (!m_declaration.empty()) {
            rendered += m_declaration;
            charge(m_declaration.size());
        }
        const std::size_t names = m_attributes.empty() ? 0 : renderAttributes(rendered);
        if (written) {
            if (depth == 0) {
                m_rootName.assign(rendered, 0, nameLength);
                m_rootAttributes.assign(rendered, nameLength, View::npos);
                m_rootEmpty = tag.empty;
            } else if (ref != None) {
                m_splices.push_back(
                    Splice{m_body.size(), ref, site, rendered.substr(0, nameLength), rendered.substr(nameLength)});
                m_memory += sizeof(Splice) + rendered.size();
            } else {
                m_body += '<';
                m_body += rendered;
                if (target != None)
                    m_targets[target].bodyAt = m_body.size();
                m_body += tag.empty ? "/>" : ">";
                open.bodyAt = uint32_t(m_body.size());
            }
            // (What a reference writes is priced where it is copied.)
            charge(rendered.size() + (ref == None ? names * NamePrice : 0));
        }
        const std::size_t p = m_in.at();
        open.contentAt = uint32_t(p);
        open.refers = ref != None;
        // Whether the parent's content is written as it came: this tag
        // among it, byte for byte.
        if (parent && !m_stack.back().rewritten) {
            const std::size_t length = rendered.size() + (tag.empty ? 3 : 2);
            bool same = written && ref == None && p - tagAt == length;
            if (same) {
                const View raw = m_in.span(tagAt, p);
                same = raw.substr(1, rendered.size()) == rendered && raw.back() == '>';
            }
            m_stack.back().rewritten = !same;
        }
        if (depth == 0)
            m_rootDefault = open.context;
        if (recording)
            record(rendered, nameLength, names, tag.empty, ref, site, target, meaning.nil, open);
        if (depth == 0)
            m_rootSeen = true;
        if (tag.empty)
            undeclare(open.declarations);
        else
            m_stack.push_back(open);
        withinLimit();
        return Stop::Done;
    }

    // An end tag closes the element open, whatever name it gives, as the
    // runtime's do.
    Stop endTag()
    {
        const std::size_t tagAt = m_tagAt;
        m_in.takeWhile([](unsigned char c) { return !(Classes.of[c] & EndsEndTagName); });
        skipBlanks(m_in);
        if (!m_in.is('>') || m_stack.empty())
            return Stop::Fault;
        m_in.advance(1);
        const std::size_t p = m_in.at();
        const Open open = m_stack.back();
        m_stack.pop_back();
        // The end tag the form writes, made once: written in the body, and
        // compared with the reply's where the parent's content may yet be
        // written as it came.
        const bool inBody = !open.skipped && !m_stack.empty();
        const bool compared = !m_stack.empty() && !m_stack.back().rewritten && !open.rewritten;
        std::size_t endAt = 0;
        if (inBody) {
            endAt = m_body.size();
            m_closedAt = endAt;
            writeEndTag(open, m_body);
            withinLimit();
        } else if (compared) {
            m_endTag.clear();
            writeEndTag(open, m_endTag);
        }
        const View written = inBody ? View(m_body).substr(endAt) : View(m_endTag);
        if (open.record != None) {
            Recorded r;
            r.kind = Event::End;
            r.end = open.record;
            m_recorded[open.record].end = uint32_t(m_recorded.size());
            m_recorded.push_back(r);
            charge(1);
            spend(sizeof(Recorded));
        }
        const uint32_t target = targetOf(open);
        if (target != None)
            m_targets[target].complete = true;
        undeclare(open.declarations);
        if (!m_stack.empty())
            keepContent(open, tagAt, p, compared ? written : View());
        return Stop::Done;
    }

    // The end tag the form writes for an element, its bytes charged. (A
    // prefix of the form's holds none of the bytes an end tag's name stops
    // at: only the local name is cut.)
    void writeEndTag(const Open &open, std::string &out)
    {
        const std::size_t before = out.size();
        const View name = m_in.span(open.localAt, open.localAt + open.localLength);
        const View local = open.cutEnd ? endName(name) : name;
        if (open.uri == UnboundIndex)
            out += View("</-:");
        else if (open.uri == XmlIndex)
            out += View("</xml:");
        else if (open.uri != None && !open.bare)
            out += m_uris[open.uri].closer;
        else
            out += View("</");
        out.append(local.data(), local.size());
        out += '>';
        charge(out.size() - before);
    }

    // The content of an element the form writes otherwise than the reply,
    // kept as the reply had it for a reader that takes it as a text (the
    // runtime keeps a string's markup as it came): that of each element
    // below the Body or Header once, the nested ones within it. Its end tag
    // (tagAt to end) makes its parent's content written otherwise too where
    // the form writes it otherwise.
    void keepContent(const Open &open, std::size_t tagAt, std::size_t end, View written)
    {
        Open &parent = m_stack.back();
        if (!written.empty())
            parent.rewritten = end - tagAt != written.size() || m_in.span(tagAt, end) != written;
        parent.rewritten = parent.rewritten || open.rewritten;
        // Of a content with text of its own besides its elements, below the
        // Body or Header (an element there without an id is never taken as
        // a text): a record's content, elements alone, is not kept.
        const std::size_t depth = m_stack.size();
        if (open.rewritten && open.hasText && !open.refers && (depth > 2 || (depth == 2 && targetOf(open) != None))
            && (open.bodyAt != None || open.record != None)) {
            m_pending.push_back(Pending{open.contentAt, uint32_t(tagAt), open.skipped ? None : open.bodyAt,
                                        open.record, open.skipped ? None : uint32_t(m_closedAt)});
            spend(sizeof(Pending));
        }
        if (depth == 2)
            keepPending();
    }

    // The contents waiting to be kept: the outermost copied once, the
    // others found in it (each comes after what it holds).
    void keepPending()
    {
        if (m_pending.empty())
            return;
        const std::size_t n = m_pending.size();
        std::vector<uint32_t> owner(n), rawAt(n);
        for (std::size_t k = n, current = n; k-- > 0;) {
            if (current == n || m_pending[k].end <= m_pending[current].contentAt)
                current = k;
            owner[k] = uint32_t(current);
        }
        const std::size_t before = m_raw.size();
        for (std::size_t k = 0; k < n; ++k) {
            const Pending &q = m_pending[k];
            if (owner[k] == k) {
                // Copied, and read by the runtime when a call takes it as a
                // text: its named references priced.
                const View content = m_in.span(q.contentAt, q.end);
                charge(namesIn(content) * NamePrice);
                rawAt[k] = uint32_t(m_raw.size());
                m_raw += content;
            }
        }
        for (std::size_t k = 0; k < n; ++k) {
            const Pending &q = m_pending[k];
            const uint32_t index = uint32_t(m_texts.size());
            m_texts.push_back(Span{rawAt[owner[k]] + (q.contentAt - m_pending[owner[k]].contentAt), q.end - q.contentAt});
            if (q.bodyAt != None) {
                m_bodyTexts.emplace_back(q.bodyAt, index);
                m_bodyEnds.emplace_back(q.bodyEnd, index);
            }
            if (q.record != None) {
                m_recordTexts.emplace_back(q.record, index);
                m_recorded[q.record].kept = true;
            }
        }
        charge(2 * n);
        spend(m_raw.size() - before + n * 4 * sizeof(std::pair<uint32_t, uint32_t>));
        m_pending.clear();
    }

    // The text between two tags, as it came (character references the
    // runtime would misread written so that it reads them right); a
    // fault's code in the form's prefixes.
    void text(std::size_t begin, std::size_t end)
    {
        Open &open = m_stack.back();
        if (open.skipped && open.record == None)
            return;
        if (!open.hasText) {
            In blanks = m_in.over(begin, end);
            skipBlanks(blanks);
            open.hasText = !blanks.atEnd();
        }
        const View raw = m_in.span(begin, end);
        View out = raw;
        std::size_t names = 0;
        if (open.qnameText && rewriteQNameText(raw, m_text)) {
            out = m_text;
        } else if (m_textReferences) {
            // (References only among markup are copied as they came.)
            m_text.clear();
            names = appendText(raw, m_text);
            out = m_text;
        }
        if (!open.skipped) {
            charge(out.size() + names * NamePrice);
            m_body.append(out.data(), out.size());
            withinLimit();
        }
        if (open.record != None) {
            Recorded r;
            r.kind = Event::Text;
            r.at = uint32_t(m_pool.size());
            r.length = uint32_t(out.size());
            r.names = uint32_t(names);
            charge(out.size());
            m_pool.append(out.data(), out.size());
            m_recorded.push_back(r);
            spend(sizeof(Recorded) + out.size());
        }
    }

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
    std::size_t appendText(View raw, std::string &out, bool inText = true) const
    {
        charge(raw.size()); // written
        std::size_t names = 0;
        In in(raw, m_meter);
        while (!in.atEnd()) {
            const View plain = inText ? in.takeWhile([](unsigned char c) { return c != '&' && c != '<'; })
                                      : in.takeUntil('&');
            out.append(plain.data(), plain.size());
            if (in.atEnd())
                return names;
            const std::size_t at = in.at();
            if (in.is('<')) {
                skipMarkup(in, openMarkup(in));
                out += in.since(at);
                continue;
            }
            const Entity e = entity(in);
            names += looksUp(in.since(at).substr(1), e);
            std::size_t length = 0;
            uint32_t c = 0;
            if (e.closed
                || !characterReference(in.span(at, std::min(in.size(), at + CharacterReferenceBytes)), length, c)) {
                out += in.since(at);
                continue;
            }
            in.advance(at + length - in.at());
            if (c >= 0x10000 && m_utf8) {
                appendUtf8(out, c);
            } else if (c < 0x10000) {
                static const char digits[] = "0123456789ABCDEF";
                out += "&#x";
                for (int shift = 12; shift >= 0; shift -= 4)
                    out += digits[(c >> shift) & 0xF];
                out += ';';
            } else {
                out += in.since(at);
            }
        }
        return names;
    }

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

    std::size_t namesIn(View raw) const
    {
        In in(raw, m_meter);
        return namesIn(in);
    }

    // The bytes an XML character reference may take: "&#x", its digits
    // and the ';'.
    static constexpr std::size_t CharacterReferenceBytes = 3 + 16 + 1;

    // An XML character reference at the start of ref (&#n; or &#xh;) to a
    // character XML allows: its length and character.
    static bool characterReference(View ref, std::size_t &length, uint32_t &c)
    {
        if (ref.size() < 2 || ref[1] != '#')
            return false;
        const bool hex = ref.size() > 2 && ref[2] == 'x';
        const std::size_t from = hex ? 3 : 2;
        const Digits d = digitsAt(ref, from, hex, 16);
        if (d.end == from || d.end >= ref.size() || ref[d.end] != ';' || d.value > 0x10FFFF || !xmlChar(uint32_t(d.value)))
            return false;
        length = d.end + 1;
        c = uint32_t(d.value);
        return true;
    }

    // ---- Names ------------------------------------------------------------

    // The tag's declarations, first: they hold for the tag's own names. One
    // without a value declares again what the same name last declared in
    // the reply (the runtime keeps each attribute name's last value), and
    // nothing where it never had one.
    void declareNamespaces(Open &open)
    {
        if (m_attributes.empty())
            return;
        uint32_t byDefaultFirst = None;
        for (Attribute &a : m_attributes) {
            const bool byDefault = a.qname == "xmlns" || a.qname == "xmlns:";
            if (!byDefault && a.prefix != "xmlns")
                continue;
            a.role = Role::Declaration;
            const View prefix = byDefault ? View() : a.local;
            // The xml prefix is bound for good, and xmlns names no prefix.
            if (prefix == "xml" || prefix == "xmlns")
                continue;
            uint32_t index;
            if (a.hasValue) {
                index = uriIndex(decodeView(a.value, m_decoded), prefix);
                const auto last = m_lastDeclared.insert(a.qname, index);
                if (last.second)
                    m_memory += EntryBytes + a.qname.size();
                else
                    *last.first = index;
            } else if (const uint32_t *last = m_lastDeclared.find(a.qname)) {
                index = *last;
            } else {
                continue;
            }
            bind(prefix, index, open);
            if (byDefault && index != None && m_uris[index].prefix.empty() && byDefaultFirst == None)
                byDefaultFirst = index;
        }
        // Each namespace declared by default gets its prefix once the tag's
        // own prefixes are in (one of them may name it): the one bound last
        // first, as it names the tag.
        if (byDefaultFirst != None) {
            const uint32_t index = m_defaultBound.empty() ? None : m_defaultBound.back();
            if (index != None && m_uris[index].prefix.empty())
                setPrefix(index, choosePrefix(View()));
            for (std::size_t i = byDefaultFirst; i < m_uris.size(); ++i) {
                charge(1);
                if (m_uris[i].prefix.empty())
                    setPrefix(uint32_t(i), choosePrefix(View()));
            }
        }
    }

    // The index of a namespace (None: none), noted the first time; a
    // prefix given, its prefix in the form if it has none yet.
    uint32_t uriIndex(View uri, View prefix)
    {
        if (uri.empty())
            return None;
        uint32_t index;
        if (const uint32_t *found = m_uriIndex.find(uri)) {
            index = *found;
        } else {
            if (m_uris.size() >= MaxNamespaces)
                m_meter.stop(SOAP_EOM);
            index = uint32_t(m_uris.size());
            Uri u;
            u.text.assign(uri.data(), uri.size());
            u.asDefault = " xmlns=\"";
            escapeInto(uri, '"', u.asDefault);
            u.asDefault += '"';
            charge(3 * MatchWork * (uri.size() + 64));
            u.envelope = matches(u.text, m_vocabulary.envelope, m_vocabulary.envelopePattern);
            u.encoding = matches(u.text, m_vocabulary.encoding, m_vocabulary.encodingPattern);
            u.instance = matches(u.text, m_vocabulary.instance, m_vocabulary.instancePattern);
            m_uris.push_back(u);
            m_uriIndex.insert(uri, index);
            m_memory += 2 * (EntryBytes + uri.size()) + m_uris.back().asDefault.size();
        }
        if (m_uris[index].prefix.empty() && !prefix.empty())
            setPrefix(index, choosePrefix(prefix));
        return index;
    }

    void setPrefix(uint32_t index, std::string prefix)
    {
        m_uris[index].qualifier = prefix + ':';
        m_uris[index].closer = "</" + m_uris[index].qualifier;
        m_uris[index].prefix = std::move(prefix);
    }

    void bind(View prefix, uint32_t index, Open &open)
    {
        if (prefix.empty()) {
            m_defaultBound.push_back(index);
        } else {
            m_bindings.insert(prefix, {}).first->push_back(index);
            resolvedSlot(prefix).valid = false;
        }
        m_declared.push_back(prefix);
        ++open.declarations;
    }

    void undeclare(uint32_t count)
    {
        for (; count; --count) {
            if (m_declared.back().empty()) {
                m_defaultBound.pop_back();
                m_declared.pop_back();
                continue;
            }
            resolvedSlot(m_declared.back()).valid = false;
            m_bindings.update(m_declared.back(), [](std::vector<uint32_t> &bound) {
                bound.pop_back();
                return bound.empty();
            });
            m_declared.pop_back();
        }
    }

    // The prefix a namespace has in the form: its first prefix in the reply
    // where that is a short name no other namespace has, else one of its own.
    std::string choosePrefix(View wanted)
    {
        charge(2 * wanted.size() + 1);
        if (plainPrefix(wanted) && !m_prefixes.find(wanted)) {
            m_prefixes.insert(wanted, 0);
            return std::string(wanted);
        }
        for (;;) {
            std::string made = "ns" + std::to_string(++m_made);
            charge(made.size());
            if (m_prefixes.insert(made, 0).second)
                return made;
        }
    }

    // The namespace a prefix stands for here: UnboundIndex where nothing
    // binds it. Without a prefix, an element takes the default namespace
    // and an attribute none.
    __attribute__((always_inline)) uint32_t resolve(View prefix, bool prefixed, bool element)
    {
        if (!prefixed)
            return element && !m_defaultBound.empty() ? m_defaultBound.back() : None;
        return resolvePrefixed(prefix);
    }

    uint32_t resolvePrefixed(View prefix)
    {
        if (prefix == "xml")
            return XmlIndex;
        if (prefix.empty() || prefix == "xmlns")
            return UnboundIndex;
        // The last few prefixes looked up since the bindings last changed
        // (a type's and a nil's on every element), compared before hashed.
        Resolved &cached = resolvedSlot(prefix);
        if (cached.valid && cached.prefix.size() == prefix.size()) {
            charge(prefix.size());
            if (View(cached.prefix) == prefix)
                return cached.index;
        }
        const std::vector<uint32_t> *found = m_bindings.find(prefix);
        const uint32_t index = found ? found->back() : UnboundIndex;
        if (prefix.size() <= MaxPrefixBytes) {
            charge(prefix.size());
            cached.prefix.assign(prefix.data(), prefix.size());
            cached.index = index;
            cached.valid = true;
        }
        return index;
    }

    // Where a prefix's last resolution is kept: a binding of the prefix
    // or its end forgets what is kept there.
    struct Resolved
    {
        std::string prefix;
        uint32_t index = None;
        bool valid = false;
    };

    Resolved &resolvedSlot(View prefix)
    {
        const std::size_t mix = prefix.size() * 31 + uint8_t(prefix.back()) * 7 + uint8_t(prefix.front());
        return m_resolvedPrefixes[mix % m_resolvedPrefixes.size()];
    }

    // An element's name as the form writes it. An element the reply names
    // without a prefix in the envelope's namespace (a default namespace) is
    // written without one too, the envelope's namespace being the default
    // there in the form (see defaultMatters): the runtime takes such
    // children by their names alone, and would not take them with the
    // envelope's prefix.
    Name elementName(const Tag &tag)
    {
        Name n;
        n.local = tag.local;
        // No name is no name in the form either, under any default.
        if (tag.qname.empty())
            return n;
        n.uri = resolve(tag.prefix, tag.prefixed, true);
        if (!tag.prefixed && n.uri != None) {
            const Uri &u = m_uris[n.uri];
            if (m_formDefault == None && u.envelope)
                m_formDefault = n.uri;
            n.bare = n.uri == m_formDefault;
        }
        return n;
    }

    const Uri *uriOf(uint32_t index) const { return index < m_uris.size() ? &m_uris[index] : nullptr; }

    // Whether what a name without a prefix means matters to the runtime
    // on this tag: the element's own name, a QName in it, or an attribute
    // written without one (the runtime takes such an attribute in the
    // default namespace, as an element).
    bool defaultMatters(const Tag &tag, const Name &name, bool qnameText)
    {
        if ((!tag.prefixed && (name.bare || name.uri == None)) || qnameText)
            return true;
        uint32_t byDefault = UnboundIndex; // looked up once, where a QName needs it
        for (const Attribute &a : m_attributes) {
            charge(1);
            if (!written(a.role))
                continue;
            if (a.name.uri == None)
                return true;
            if (a.role == Role::QNameValue && a.value.find(':') == View::npos) {
                charge(a.value.size());
                if (byDefault == UnboundIndex)
                    byDefault = resolve(View(), false, true);
                if (byDefault == None || byDefault == m_formDefault)
                    return true; // written without a prefix
            }
        }
        return false;
    }

    // The form's declaration of a default namespace (None: none).
    View defaultDeclaration(uint32_t index) const
    {
        static constexpr View noDefault = " xmlns=\"\"";
        return index < m_uris.size() ? View(m_uris[index].asDefault) : noDefault;
    }

    void renderName(const Name &n, std::string &out) const
    {
        if (n.uri == UnboundIndex) {
            out += Unbound;
            out += ':';
        } else if (n.uri == XmlIndex) {
            out += "xml:";
        } else if (n.uri != None && !n.bare) {
            out += m_uris[n.uri].qualifier;
        }
        out.append(n.local.data(), n.local.size());
    }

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

    const Meaning &attributeRoles(uint32_t depth)
    {
        // (One for every tag, its strings' room kept.)
        Meaning &m = m_meaning;
        if (m.hasId) {
            m.id.clear();
            m.wholeId.clear();
        }
        if (m.hasRef) {
            m.ref.clear();
            m.wholeRef.clear();
        }
        m.hasId = m.hasRef = m.nil = false;
        if (m_attributes.empty())
            return m;
        for (Attribute &a : m_attributes) {
            if (a.role == Role::Declaration)
                continue;
            a.name.uri = resolve(a.prefix, a.prefixed, false);
            a.name.local = a.local;
            a.role = role(a, depth, m);
            if (a.role == Role::Other && !otherName(a.name))
                a.role = Role::Dropped;
        }
        // Names that differ in their prefixes alone, the runtime takes both;
        // the form, writing one prefix for a namespace, keeps the first.
        std::size_t named = 0;
        for (const Attribute &a : m_attributes)
            named += written(a.role) && a.name.uri != None;
        if (named < 2)
            return m;
        m_seenNames.clear();
        for (std::size_t i = 0; i < m_attributes.size(); ++i) {
            Attribute &a = m_attributes[i];
            if (!written(a.role) || a.name.uri == None)
                continue;
            if (named <= 8) {
                for (std::size_t j = 0; j < i; ++j) {
                    const Attribute &b = m_attributes[j];
                    charge(std::min(a.local.size(), b.local.size()) + 1);
                    if (written(b.role) && b.name.uri == a.name.uri && b.local == a.local) {
                        a.role = Role::Dropped;
                        break;
                    }
                }
                continue;
            }
            std::string key(a.local);
            key += '\0';
            key += std::to_string(a.name.uri);
            charge(key.size());
            if (!m_seenNames.insert(key, 0).second)
                a.role = Role::Dropped;
        }
        return m;
    }

    static bool written(Role r) { return r == Role::Kept || r == Role::QNameValue || r == Role::Other; }

    bool nilAttribute(const Attribute &a) const
    {
        const Uri *u = uriOf(a.name.uri);
        return u && u->instance && (a.local == "nil" || a.local == "null");
    }

    Role role(const Attribute &a, uint32_t depth, Meaning &m) const
    {
        const View local = a.local;
        if (a.name.uri == None) {
            // The marks are the form's own.
            if (local == MarkReference || local == MarkId)
                return Role::Dropped;
            // An href that names no id of the reply (a link's address) is
            // no reference to the runtime: it keeps it as it came.
            if (local == "href" && !localReference(a))
                return Role::Other;
            // The runtime reads these by their names alone, whatever the
            // version; the form has none.
            if (local == "id" || local == "href" || local == "ref") {
                if (depth == 0 || m_version == 0 || !a.hasValue)
                    return Role::Dropped;
                if (local == "id")
                    return noteIdRole(a, m);
                if (m_version == 1 && local == "href")
                    return noteRefRole(a, m, true);
                if (m_version == 2 && local == "ref")
                    return noteRefRole(a, m, false);
                return Role::Dropped;
            }
            return Role::Other;
        }
        const Uri *u = uriOf(a.name.uri);
        if (!u)
            return Role::Other;
        if (u->encoding) {
            if (local == "id")
                return m_version == 2 && depth && a.hasValue ? noteIdRole(a, m) : Role::Dropped;
            if (local == "ref")
                return m_version == 2 && depth && a.hasValue ? noteRefRole(a, m, false) : Role::Dropped;
            if (local == "arrayType" || local == "itemType")
                return Role::QNameValue;
            if (local == "offset" || local == "position" || local == "arraySize")
                return Role::Kept;
            // Whether a value is a root of the graph: none is, once
            // references are resolved.
            if (local == "root")
                return Role::Dropped;
        }
        if (u->instance) {
            if (local == "type")
                return Role::QNameValue;
            if (local == "nil" || local == "null") {
                // The runtime's nil: exactly "true" or "1".
                const std::string v = decode(a.value);
                m.nil = m.nil || v == "true" || v == "1";
                return Role::Kept;
            }
        }
        if (u->envelope
            && (local == "encodingStyle" || local == "mustUnderstand" || local == "actor" || local == "role"))
            return Role::Kept;
        return Role::Other;
    }

    // Whether an href, decoded, names an id of the reply (a leading '#').
    bool localReference(const Attribute &a) const
    {
        if (!a.hasValue || a.value.empty())
            return false;
        if (a.value[0] != '&')
            return a.value[0] == '#';
        const std::string v = decode(a.value);
        return !v.empty() && v[0] == '#';
    }

    Role noteIdRole(const Attribute &a, Meaning &m) const
    {
        m.hasId = true;
        m.id = decode(a.value);
        if (m.id.size() > IdBytes) {
            m.wholeId = m.id;
            m.id.resize(IdBytes);
        }
        return Role::Id;
    }

    // A reference as the runtime takes it, its value decoded: href only
    // with a leading '#' (SOAP 1.1), ref with or without one (SOAP 1.2, one
    // byte less of it kept with one), as long as the runtime keeps it.
    Role noteRefRole(const Attribute &a, Meaning &m, bool href) const
    {
        std::string v = decode(a.value);
        m.hasRef = true;
        const bool hash = !v.empty() && v[0] == '#';
        m.ref = v.substr(hash ? 1 : 0);
        const std::size_t kept = href || !hash ? IdBytes : IdBytes - 1;
        if (m.ref.size() > kept) {
            m.wholeRef = m.ref;
            m.ref.resize(kept);
        }
        return Role::Reference;
    }

    // Whether an attribute the runtime only carries along (into a literal
    // member) has a place in the form: its name is one of the first
    // MaxOtherNames.
    bool otherName(const Name &n)
    {
        std::string key(n.local);
        key += '\0';
        key += std::to_string(n.uri);
        charge(key.size());
        if (m_otherNames.find(key))
            return true;
        if (m_otherNames.size() >= MaxOtherNames)
            return false;
        m_memory += EntryBytes + key.size();
        m_otherNames.insert(key, 0);
        return true;
    }

    // ---- Rendering --------------------------------------------------------

    // The tag's attributes that carry meaning, QNames in the form's
    // prefixes, values as they came (character references the runtime
    // misreads rewritten).
    std::size_t renderAttributes(std::string &out, bool withoutNil = false)
    {
        std::size_t names = 0;
        for (const Attribute &a : m_attributes) {
            if (!written(a.role) || (withoutNil && nilAttribute(a)))
                continue;
            const std::size_t before = out.size();
            out += ' ';
            renderName(a.name, out);
            charge(out.size() - before + 3); // with the '=' and quotes
            if (!a.hasValue)
                continue;
            out += '=';
            out += a.quote;
            std::string &rewritten = m_qname;
            if (a.role == Role::QNameValue && rewriteQName(decodeView(a.value, m_decoded), true, rewritten))
                escapeInto(rewritten, a.quote, out);
            else
                names += appendText(a.value, out, false);
            out += a.quote;
        }
        return names;
    }

    // A QName (with an array's dimensions after it, for an attribute) in
    // the form's prefixes, with the blanks around it kept. False, and
    // nothing rewritten, where it is not a plain one.
    bool rewriteQName(View raw, bool attribute, std::string &out)
    {
        charge(5 * raw.size() + 1); // the blanks, the token's bytes, brackets and colons, the copy
        std::size_t lead = 0;
        while (lead < raw.size() && blank(static_cast<unsigned char>(raw[lead])))
            ++lead;
        std::size_t end = raw.size();
        while (end > lead && blank(static_cast<unsigned char>(raw[end - 1])))
            --end;
        const View token = raw.substr(lead, end - lead);
        if (token.empty())
            return false;
        for (const char c : token) {
            if (c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' || blank(static_cast<unsigned char>(c)))
                return false;
        }
        const std::size_t bracket = attribute ? token.find('[') : View::npos;
        const View qname = token.substr(0, bracket);
        View prefix, local;
        bool prefixed = false;
        split(qname, prefix, local, prefixed);
        if (local.empty() || local.find(':') != View::npos || (prefixed && prefix.empty()))
            return false;
        out.assign(raw.data(), lead);
        Name n;
        n.uri = resolve(prefix, prefixed, true);
        n.local = local;
        n.bare = !prefixed && n.uri == m_formDefault;
        renderName(n, out);
        out.append(token.data() + qname.size(), token.size() - qname.size());
        out.append(raw.data() + end, raw.size() - end);
        return true;
    }

    // The text of an element whose text is a QName, as the runtime reads
    // it whatever its form (references, CDATA sections, comments), written
    // in the form's prefixes as plain text.
    bool rewriteQNameText(View raw, std::string &out)
    {
        charge(raw.size()); // the markup among it copied
        std::string value;
        In in(raw, m_meter);
        while (!in.atEnd()) {
            const std::size_t from = in.at();
            in.takeUntil('<');
            value += decode(in.since(from));
            if (in.atEnd())
                break;
            // Only markup the reading passed over lies in a text: a CDATA
            // section's content counts, comments and instructions do not.
            const Markup kind = openMarkup(in);
            const std::size_t inner = in.at();
            const bool closed = skipMarkup(in, kind);
            if (kind == Markup::CData) {
                const View content = in.since(inner);
                value.append(content.substr(0, content.size() - (closed ? 3 : 0)));
            } else if (kind != Markup::Comment && kind != Markup::Instruction) {
                return false; // a declaration: left as it came
            }
        }
        std::string rewritten;
        if (!rewriteQName(value, false, rewritten))
            return false;
        out.clear();
        escapeInto(rewritten, 0, out);
        return true;
    }

    // A text or value (quote: the quote around it, or 0 for a text) escaped.
    void escapeInto(View text, char quote, std::string &out) const
    {
        const std::size_t before = out.size();
        std::size_t from = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char *with = nullptr;
            switch (text[i]) {
            case '&': with = "&amp;"; break;
            case '<': with = "&lt;"; break;
            case '"': with = quote == '"' ? "&quot;" : nullptr; break;
            case '\'': with = quote == '\'' ? "&apos;" : nullptr; break;
            case '\t': with = quote ? "&#9;" : nullptr; break;
            case '\n': with = quote ? "&#10;" : nullptr; break;
            case '\r': with = quote ? "&#13;" : nullptr; break;
            default: break;
            }
            if (!with)
                continue;
            out.append(text.data() + from, i - from);
            out += with;
            from = i + 1;
        }
        out.append(text.data() + from, text.size() - from);
        charge(text.size() + out.size() - before);
    }

    // ---- Ids and references -----------------------------------------------

    // An element with an id, in the order of the reply: the first of its id
    // is the value references find; a later one only makes the id one given
    // twice.
    uint32_t noteId(const std::string &id, const std::string &whole, bool independent)
    {
        const uint32_t target = uint32_t(m_targets.size());
        m_targets.push_back(Target());
        m_targets.back().independent = independent;
        const auto found = m_ids.insert(id, target);
        if (found.second) {
            if (!whole.empty())
                m_wholeIds.emplace_back(target, whole);
            spend(EntryBytes + id.size() + whole.size() + sizeof(Target));
            return target;
        }
        Target &first = m_targets[*found.first];
        if (!first.group) {
            first.group = ++m_groups;
            m_groupIndependent.push_back(first.independent);
        }
        m_targets.back().group = first.group;
        if (independent)
            m_groupIndependent[first.group - 1] = true;
        spend(sizeof(Target));
        return target;
    }

    uint32_t noteReference(const std::string &ref, const std::string &whole)
    {
        const uint32_t slot = uint32_t(m_refs.size());
        charge(ref.size());
        m_refs.push_back(ref);
        if (!whole.empty())
            m_wholeRefs.emplace_back(slot, whole);
        spend(EntryBytes + ref.size() + whole.size());
        return slot;
    }

    // All of an id's or reference's text where the runtime keeps less of it
    // (by its number), or none.
    const std::string *whole(const std::vector<std::pair<uint32_t, std::string>> &wholes, uint32_t n) const
    {
        const auto at = std::lower_bound(wholes.begin(), wholes.end(), n,
                                         [](const std::pair<uint32_t, std::string> &w, uint32_t k) { return w.first < k; });
        charge(64);
        return at != wholes.end() && at->first == n ? &at->second : nullptr;
    }

    // Whether a reference names its id whole, not only in the bytes the
    // runtime keeps of both.
    bool sameText(uint32_t slot, uint32_t target) const
    {
        const std::string *ref = whole(m_wholeRefs, slot);
        const std::string *id = whole(m_wholeIds, target);
        if (!ref || !id)
            return !ref && !id;
        charge(std::min(ref->size(), id->size()));
        return *ref == *id;
    }

    // Each reference resolved once, by its id's text: from here on only
    // indexes are used.
    void resolveReferences()
    {
        m_resolved.assign(m_refs.size(), Resolution());
        for (std::size_t i = 0; i < m_refs.size(); ++i) {
            const std::string &ref = m_refs[i];
            charge(1);
            const uint32_t *found = m_ids.find(ref);
            Resolution &r = m_resolved[i];
            if (!found)
                continue;
            const Target &t = m_targets[*found];
            if (!t.complete || t.start == None)
                continue; // past a fault
            // A SOAP 1.2 value after the response the runtime never finds:
            // the form finds it by its whole id only, as the reply meant.
            if (m_version == 2 && t.independent && !sameText(uint32_t(i), *found))
                continue;
            r.target = *found;
            r.mark = t.nil ? Mark::Nil : t.group && m_groupIndependent[t.group - 1] ? Mark::Twice : Mark::None;
        }
        std::vector<std::string>().swap(m_refs);
        decltype(m_wholeRefs)().swap(m_wholeRefs);
        decltype(m_wholeIds)().swap(m_wholeIds);
        m_ids.clear();
        charge(m_resolved.size() + m_targets.size());
        for (const Resolution &r : m_resolved)
            m_marked = m_marked || r.mark != Mark::None;
        for (const Target &t : m_targets)
            m_marked = m_marked || t.bodyAt != SIZE_MAX;
    }

    // Records the start of an element within a value that may be referred
    // to, and what a reference to it writes (its attributes, without nil
    // for a nil value).
    void record(const std::string &rendered, std::size_t nameLength, std::size_t names, bool empty, uint32_t ref,
                uint32_t site, uint32_t target, bool nil, Open &open)
    {
        Recorded r;
        r.kind = Event::Start;
        r.empty = empty;
        r.at = uint32_t(m_pool.size());
        r.length = uint32_t(rendered.size());
        r.nameLength = uint32_t(nameLength);
        r.names = uint32_t(names);
        r.ref = ref;
        r.site = site;
        r.target = target;
        r.end = uint32_t(m_recorded.size());
        m_pool += rendered;
        if (target != None) {
            // Copied within another value, it keeps the mark of an id (the
            // runtime takes no element with an id for a literal member).
            const std::string mark = idMark(0);
            m_pool += mark;
            r.length += uint32_t(mark.size());
        }
        charge(r.length);
        m_memory += sizeof(Recorded) + r.length;
        open.record = uint32_t(m_recorded.size());
        m_recorded.push_back(r);
        if (target != None) {
            Target &t = m_targets[target];
            t.start = open.record;
            t.nil = nil;
            t.context = open.context;
            t.declares = !m_declaration.empty();
            t.plainAttributes = r.at + r.nameLength;
            t.plainLength = uint32_t(rendered.size() - nameLength);
            if (nil) {
                // The value's attributes again, its nil left out: a reference
                // makes of it what the runtime does, a record of its content.
                t.plainAttributes = uint32_t(m_pool.size());
                m_pool += m_declaration;
                renderAttributes(m_pool, true);
                t.plainLength = uint32_t(m_pool.size() - t.plainAttributes);
                m_memory += t.plainLength;
            }
            if (empty)
                t.complete = true;
        }
        withinLimit();
    }

    // The value an element open is, when it has an id: its record's.
    uint32_t targetOf(const Open &open) const { return open.record == None ? None : m_recorded[open.record].target; }

    // ---- The limit --------------------------------------------------------

    void spend(std::size_t bytes)
    {
        m_memory += bytes;
        withinLimit();
    }

    // The form so far and what the reading holds (its records, the elements
    // open now).
    __attribute__((always_inline)) void withinLimit()
    {
        const std::size_t stack = m_stack.size() * sizeof(Open);
        m_peakStack = std::max(m_peakStack, stack);
        m_meter.hold(m_memory + stack + m_body.size());
    }

    // ---- The form ---------------------------------------------------------

    View pool(uint32_t at, uint32_t length) const { return View(m_pool.data() + at, length); }
    View nameOf(const Recorded &r) const { return pool(r.at, r.nameLength); }
    View attributesOf(const Recorded &r) const { return pool(r.at + r.nameLength, r.length - r.nameLength); }

    // What a reference writes in place of the element that refers: the tag
    // with the value's attributes (its own, for a value not found) and its
    // mark, the value's content, the end tag.
    struct Piece
    {
        View declaration; // the value's default namespace, where the place it goes has another
        View attributes;
        std::size_t names = 0; // the named references in them
        View mark;
        const Recorded *value = nullptr; // the value's start, when found
    };

    static bool filled(const Piece &piece) { return piece.value && !piece.value->empty; }

    static constexpr std::size_t Uncounted = SIZE_MAX;

    // (ownNames: the named references in ownAttributes, where they are
    // counted; else they are counted here. A value's are those of its start
    // tag, its nil among them.)
    Piece pieceOf(uint32_t slot, View ownAttributes, std::size_t ownNames, uint32_t site) const
    {
        Piece piece;
        const Resolution &r = m_resolved[slot];
        piece.mark = markText(r.mark);
        if (r.target == None) {
            piece.attributes = ownAttributes;
            if (ownNames == Uncounted) {
                charge(ownAttributes.size());
                ownNames = namesIn(ownAttributes);
            }
            piece.names = ownNames;
            return piece;
        }
        const Target &t = m_targets[r.target];
        piece.value = &m_recorded[t.start];
        piece.attributes = pool(t.plainAttributes, t.plainLength);
        piece.names = piece.value->names;
        // Its content takes the default namespace it was written in: said
        // where the place it goes has another, and only there.
        if (t.context == site && t.declares)
            piece.attributes.remove_prefix(defaultDeclaration(t.context).size());
        else if (t.context != site && !t.declares)
            piece.declaration = defaultDeclaration(t.context);
        return piece;
    }

    // The bytes of the values copied in place of references, and the named
    // references among them, are made by the writers below, either counted
    // (measure) or written (expand): the two cannot disagree.
    struct Count
    {
        uint64_t bytes = 0;
        uint64_t names = 0;
        void operator+=(View v) { bytes += v.size(); }
        void operator+=(char) { ++bytes; }
        void operator+=(const Count &c)
        {
            bytes += c.bytes;
            names += c.names;
        }
        void priced(std::size_t n) { names += n; }
        // What the runtime spends reading it.
        uint64_t work() const { return bytes + names * NamePrice; }
    };

    // The form, each byte charged as it is written, and each named
    // reference at the runtime's price of looking it up.
    struct Write
    {
        std::string &out;
        const Normalizer &normalizer;
        void operator+=(View v)
        {
            normalizer.charge(v.size());
            out.append(v.data(), v.size());
        }
        void operator+=(char c)
        {
            normalizer.charge(1);
            out += c;
        }
        void priced(std::size_t n) { normalizer.charge(n * NamePrice); }
    };

    // A recorded start tag, its name and attributes (and the mark of its id).
    template <typename Out>
    void writeStart(const Recorded &r, Out &out) const
    {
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
    // name and not in an end tag's ('<', a reference, a quote).
    static View endName(View name)
    {
        std::size_t i = 0;
        while (i < name.size() && !(Classes.of[static_cast<unsigned char>(name[i])] & EndsEndName))
            ++i;
        return name.substr(0, i);
    }

    template <typename Out>
    static void writeEnd(View name, Out &out)
    {
        out += View("</");
        out += endName(name);
        out += '>';
    }

    // The start tag a reference writes.
    template <typename Out>
    static void openReferring(View name, const Piece &piece, Out &out)
    {
        out += '<';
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
    static Count referring(View name, const Piece &piece, const Count &content)
    {
        Count count;
        openReferring(name, piece, count);
        if (filled(piece)) {
            count += content;
            writeEnd(name, count);
        }
        return count;
    }

    // The size of each value referred to once its references are resolved,
    // each value measured once (values with ids within it too), and of what
    // the references write in all, with the named references among it: a
    // value past the limit, or one that holds itself, stops the form before
    // anything is copied. The one place values are looked at for cycles.
    Count measure()
    {
        const uint64_t cap = m_limits.maxBytes;
        const auto add = [this, cap](Count &size, const Count &more) {
            size += more;
            if (size.bytes > cap)
                m_meter.stop(SOAP_EOM);
        };
        charge(m_targets.size());
        m_sizes.assign(m_targets.size(), Count());
        std::vector<uint8_t> state(m_targets.size(), 0); // new, being measured, measured
        struct Frame
        {
            uint32_t target, at, end;
            Count size;
        };
        std::vector<Frame> frames;
        const auto enter = [&](uint32_t t) {
            if (state[t] == 1)
                m_meter.stop(SOAP_EOM); // a value inside itself has no end
            state[t] = 1;
            const uint32_t start = m_targets[t].start;
            frames.push_back(Frame{t, start + 1, m_recorded[start].end, Count()});
        };
        const auto measureValue = [&](uint32_t first) {
            if (state[first] == 2)
                return;
            enter(first);
            while (!frames.empty()) {
                charge(1);
                Frame &f = frames.back();
                if (f.at >= f.end) {
                    m_sizes[f.target] = f.size;
                    state[f.target] = 2;
                    frames.pop_back();
                    continue;
                }
                const Recorded &r = m_recorded[f.at];
                Count count;
                if (r.kind == Event::Text) {
                    writeText(r, count);
                    ++f.at;
                } else if (r.kind == Event::End) {
                    writeEnd(nameOf(m_recorded[r.end]), count);
                    ++f.at;
                } else {
                    // A value within this one, referred to or with an id of
                    // its own: measured first, once.
                    const uint32_t inner = r.ref != None ? m_resolved[r.ref].target : r.target;
                    if (inner != None && state[inner] != 2) {
                        enter(inner);
                        continue; // this element again once the value is measured
                    }
                    if (r.ref != None) {
                        count = referring(nameOf(r), pieceOf(r.ref, attributesOf(r), r.names, r.site),
                                          inner == None ? Count() : m_sizes[inner]);
                        f.at = r.end + 1;
                    } else if (inner != None) {
                        writeStart(r, count);
                        if (!r.empty) {
                            count += m_sizes[inner];
                            writeEnd(nameOf(r), count);
                        }
                        f.at = r.end + 1;
                    } else {
                        writeStart(r, count);
                        ++f.at;
                    }
                }
                add(f.size, count);
            }
        };
        Count total;
        for (const Splice &s : m_splices) {
            charge(1);
            const uint32_t t = m_resolved[s.ref].target;
            if (t != None)
                measureValue(t);
            add(total, referring(s.name, pieceOf(s.ref, s.attributes, Uncounted, s.site), t == None ? Count() : m_sizes[t]));
        }
        return total;
    }

    // The marks of the elements with ids in the body, in its order: the
    // number of the id where it is given more than once.
    std::vector<std::pair<std::size_t, uint32_t>> idMarks() const
    {
        charge(m_targets.size());
        std::vector<std::pair<std::size_t, uint32_t>> marks;
        for (const Target &t : m_targets) {
            if (t.bodyAt != SIZE_MAX)
                marks.emplace_back(t.bodyAt, t.group);
        }
        return marks;
    }

    static std::string idMark(uint32_t group)
    {
        return std::string(" ") + MarkId + "=\"" + (group ? std::to_string(group) : std::string()) + "\"";
    }

    // The whole form: the prolog, the root with every declaration, and the
    // body with each reference replaced by the value it refers to and each
    // id given twice marked.
    void assemble(bool faulted, std::string &out, std::vector<Text> &texts)
    {
        resolveReferences();
        const auto marks = idMarks();
        // The prolog and the root's tag with every declaration.
        std::string head = std::move(m_prolog);
        charge(head.size() + m_rootName.size() + m_rootAttributes.size());
        head += '<';
        head += m_rootName;
        const auto declare = [this, &head](const Uri &u) {
            charge(u.prefix.size());
            head += " xmlns:";
            head += u.prefix;
            head += "=\"";
            escapeInto(u.text, '"', head);
            head += '"';
        };
        // The root's default namespace's own prefix right after it: read
        // again, the form declares its namespaces in the same order (its form
        // is itself).
        if (m_rootDefault != None) {
            head += m_uris[m_rootDefault].asDefault;
            declare(m_uris[m_rootDefault]);
        }
        for (std::size_t u = 0; u < m_uris.size(); ++u) {
            if (u != m_rootDefault)
                declare(m_uris[u]);
        }
        head += m_rootAttributes;
        head += m_rootEmpty ? "/>" : ">";
        // A reply cut inside the root keeps it open, as the runtime reads it.
        const bool closeRoot = !faulted && !m_rootEmpty && m_stack.empty();
        uint64_t size = head.size() + m_body.size() + (closeRoot ? 3 + m_rootName.size() : 0);
        for (const auto &mark : marks)
            size += idMark(mark.second).size();
        const Count copies = measure();
        size += copies.bytes;
        // The form with what the reading holds while it is written; and what
        // the copies will cost, the runtime's reading of them priced: past
        // the work's limit, nothing is copied.
        m_meter.hold(std::size_t(std::min<uint64_t>(size + m_memory + m_body.size(), SIZE_MAX)));
        if (m_meter.work() + size + copies.names * NamePrice > m_limits.maxWork)
            m_meter.stop(SOAP_EOM);
        out.reserve(std::size_t(size));
        Write write{out, *this};
        write += head;
        const View body(m_body);
        std::size_t from = 0;
        std::size_t mark = 0;
        // The contents kept as they came, where they are in the form.
        // A content begins before a reference at its place, and ends after
        // one there (the reference is within it).
        charge((2 * m_bodyTexts.size() + m_recordTexts.size()) * 32);
        std::sort(m_bodyTexts.begin(), m_bodyTexts.end());
        std::sort(m_bodyEnds.begin(), m_bodyEnds.end());
        std::sort(m_recordTexts.begin(), m_recordTexts.end());
        m_formTexts = &texts;
        std::vector<uint32_t> slots(m_texts.size(), None); // of the body's contents, in texts
        std::size_t bodyText = 0, bodyEnd = 0;
        const auto copyTo = [&](std::size_t at, bool last = false) {
            write += body.substr(from, at - from);
            from = at;
            for (; bodyText < m_bodyTexts.size() && m_bodyTexts[bodyText].first <= at; ++bodyText)
                slots[m_bodyTexts[bodyText].second] =
                    noteText(out.size() - (at - m_bodyTexts[bodyText].first), m_bodyTexts[bodyText].second);
            for (; bodyEnd < m_bodyEnds.size() && (m_bodyEnds[bodyEnd].first < at || (last && m_bodyEnds[bodyEnd].first == at));
                 ++bodyEnd)
                texts[slots[m_bodyEnds[bodyEnd].second]].end = uint32_t(out.size() - (at - m_bodyEnds[bodyEnd].first));
        };
        for (const Splice &s : m_splices) {
            for (; mark < marks.size() && marks[mark].first <= s.at; ++mark) {
                copyTo(marks[mark].first);
                write += idMark(marks[mark].second);
            }
            copyTo(s.at);
            expand(s, write);
        }
        for (; mark < marks.size(); ++mark) {
            copyTo(marks[mark].first);
            write += idMark(marks[mark].second);
        }
        copyTo(body.size(), true);
        std::string().swap(m_body);
        if (closeRoot)
            writeEnd(m_rootName, write);
    }

    // One reference of the body: the element that refers, with the value's
    // attributes and content. Values inside the value are copied in turn,
    // without recursion: a chain of references as long as the reply allows
    // keeps to the heap. Measured before: no value holds itself.
    void expand(const Splice &s, Write &out)
    {
        const Piece piece = pieceOf(s.ref, s.attributes, Uncounted, s.site);
        openReferring(s.name, piece, out);
        if (!filled(piece))
            return;
        noteRecordText(uint32_t(piece.value - m_recorded.data()), out.out.size());
        // The contents kept of the elements copied end where their end tags
        // are written.
        const auto end = [this, &out](uint32_t start, View name) {
            closeRecordText(start, out.out.size());
            writeEnd(name, out);
        };
        struct Frame
        {
            uint32_t at, end, closer;
        };
        std::vector<Frame> frames;
        const uint32_t start = uint32_t(piece.value - m_recorded.data());
        frames.push_back(Frame{start + 1, piece.value->end, None});
        while (!frames.empty()) {
            charge(1);
            Frame &f = frames.back();
            if (f.at == f.end) {
                if (f.closer != None)
                    end(m_recorded[f.end].end, nameOf(m_recorded[f.closer]));
                frames.pop_back();
                continue;
            }
            const uint32_t index = f.at;
            const Recorded &r = m_recorded[index];
            switch (r.kind) {
            case Event::Text:
                writeText(r, out);
                ++f.at;
                break;
            case Event::End:
                end(r.end, nameOf(m_recorded[r.end]));
                ++f.at;
                break;
            case Event::Start:
                f.at = r.end + 1;
                if (r.ref == None) {
                    m_marked = m_marked || r.target != None;
                    writeStart(r, out);
                    if (!r.empty) {
                        f.at = index + 1;
                        noteRecordText(index, out.out.size());
                    }
                    break;
                }
                const Piece inner = pieceOf(r.ref, attributesOf(r), r.names, r.site);
                openReferring(nameOf(r), inner, out);
                if (filled(inner)) {
                    const uint32_t innerStart = uint32_t(inner.value - m_recorded.data());
                    noteRecordText(innerStart, out.out.size());
                    frames.push_back(Frame{innerStart + 1, inner.value->end, index});
                }
                break;
            }
        }
        end(start, s.name);
    }

    // A content kept as it came, at this place in the form (its end, for
    // now, there too): its place among the texts.
    uint32_t noteText(std::size_t at, uint32_t index)
    {
        m_formTexts->push_back(Text{uint32_t(at), uint32_t(at), index});
        spend(sizeof(Text));
        return uint32_t(m_formTexts->size() - 1);
    }

    // ... that of a recorded element, where it has one; the copies nest, so
    // the last begun is the first to end.
    void noteRecordText(uint32_t record, std::size_t at)
    {
        if (!m_recorded[record].kept)
            return;
        charge(64 - __builtin_clzll(m_recordTexts.size() | 1));
        const auto found = std::lower_bound(m_recordTexts.begin(), m_recordTexts.end(),
                                            std::make_pair(record, uint32_t(0)));
        if (found != m_recordTexts.end() && found->first == record)
            m_openTexts.push_back(noteText(at, found->second));
    }

    // Where that content ends in the form.
    void closeRecordText(uint32_t record, std::size_t at)
    {
        if (!m_recorded[record].kept || m_openTexts.empty())
            return;
        (*m_formTexts)[m_openTexts.back()].end = uint32_t(at);
        m_openTexts.pop_back();
    }

    const Vocabulary &m_vocabulary;
    const Limits &m_limits;

    Stop m_stop = Stop::Done;
    int m_version = 0;
    bool m_rootSeen = false;
    bool m_utf8 = true;
    bool m_marked = false;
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
    KeyedMap<char> m_seenNames{m_meter};
    KeyedMap<char> m_otherNames{m_meter};

    std::vector<Uri> m_uris;
    KeyedMap<uint32_t> m_uriIndex{m_meter};
    KeyedMap<char> m_prefixes{m_meter};
    uint32_t m_formDefault = None;
    uint32_t m_rootDefault = None;
    // Contents kept as they came: in m_raw (at, length), those of the
    // elements written in the body (by where) and recorded (by record).
    std::vector<Pending> m_pending;
    std::string m_raw;
    std::vector<Span> m_texts;
    std::vector<std::pair<uint32_t, uint32_t>> m_bodyTexts, m_bodyEnds, m_recordTexts;
    std::size_t m_closedAt = 0; // where the body's last end tag begins
    std::vector<Text> *m_formTexts = nullptr;
    std::vector<uint32_t> m_openTexts; // copied contents begun and not ended, by their places in it
    std::vector<std::pair<uint32_t, std::string>> m_wholeIds, m_wholeRefs; // by target, by slot
    View m_declaration; // the default namespace the tag being read declares in the form
    unsigned m_made = 0;
    KeyedMap<std::vector<uint32_t>> m_bindings{m_meter}; // by prefix, what it is bound to, the last bound last
    std::vector<uint32_t> m_defaultBound; // the same of the default namespace
    std::array<Resolved, 8> m_resolvedPrefixes;
    KeyedMap<uint32_t> m_lastDeclared{m_meter}; // by the declaration's name, its last value
    std::vector<View> m_declared;

    KeyedMap<uint32_t> m_ids{m_meter};
    std::vector<Target> m_targets;
    uint32_t m_groups = 0;
    std::vector<bool> m_groupIndependent;
    std::vector<std::string> m_refs;
    std::vector<Resolution> m_resolved;
    std::vector<Count> m_sizes;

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
    std::vector<Recorded> m_recorded;
    std::string m_pool;
};

} // namespace

Form normalize(const char *data, std::size_t size, const Vocabulary &vocabulary, const Limits &limits)
{
    Normalizer n(data, size, vocabulary, limits);
    n.read();
    return n.finish();
}

Form normalize(std::string &&reply, const Vocabulary &vocabulary, const Limits &limits)
{
    Normalizer n(reply.data(), reply.size(), vocabulary, limits);
    n.read();
    std::string().swap(reply);
    return n.finish();
}

std::size_t namedReferences(std::string_view text)
{
    return Normalizer::lookUps(text);
}

std::string contentAsWritten(std::string_view content, bool unicode)
{
    if (content.find('&') == std::string_view::npos)
        return std::string(content);
    return Normalizer::asWritten(content, unicode);
}

} // namespace SoapReplyForm
