#include "soapreplyform.h"

#include <stdsoap2.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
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

using Clock = std::chrono::steady_clock;
using View = std::string_view;

constexpr uint32_t None = UINT32_MAX;
constexpr View XmlNamespace = "http://www.w3.org/XML/1998/namespace";
// The runtime reads ids and references by the envelope's version.
constexpr View Soap11 = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr View Soap12 = "http://www.w3.org/2003/05/soap-envelope";
// What a QName that no declaration binds is written with: no prefix of a
// document, nor one this reading makes, looks like it, and the runtime finds
// no declaration for it, as for the prefix it stands for.
constexpr View Unbound = "-";
// A map entry (key, value, node and bucket) as the reading counts it.
constexpr std::size_t EntryBytes = 64;
// Tags read between looks at the clock.
constexpr unsigned ClockEvery = 1024;

bool blank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool nameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool nameChar(unsigned char c)
{
    return nameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool matches(View uri, const char *exact, const char *pattern)
{
    if (exact && uri == exact)
        return true;
    if (!pattern)
        return false;
    // The runtime's own wildcard comparison, on a terminated copy.
    const std::string text(uri);
    return !soap_tag_cmp(text.c_str(), pattern);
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
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// A namespace as the reply declares it.
struct Uri
{
    std::string text;
    std::string prefix; // its prefix in the form
    bool envelope = false;
    bool encoding = false;
    bool instance = false;
};

enum class Role : uint8_t { Dropped, Kept, QNameValue, Other, Id, Reference };

struct Name
{
    uint32_t uri = None; // no namespace
    View local;
};

struct Attribute
{
    View qname;
    View prefix;
    View local;
    View value; // between the quotes, as it came
    char quote = '"';
    Name name;
    Role role = Role::Dropped;
};

// An element being read, as small as it can be kept (a reply may nest
// elements a million deep): its tag as it came (to match the end tag), its
// name, and what the reading keeps for it.
struct Open
{
    uint32_t at = 0, length = 0; // its qualified name in the reply
    uint32_t localAt = 0;        // where the local name begins in it
    uint32_t uri = None;
    uint32_t declarations = 0; // bindings its tag pushed
    uint32_t children = 0;
    uint32_t record = None;    // its start in the recorded values
    uint32_t target = None;    // the value it is, when it has an id
    bool body = false;         // the envelope's Body
    bool qnameText = false;    // its text is a QName (a fault's code)
    bool skipped = false;      // left out of the form (its content too)
};

enum class Event : uint8_t { Start, End, Text };

// A piece of a value that elements refer to, kept to be copied where they
// do: start tags with their name and attributes as the form writes them.
struct Recorded
{
    Event kind;
    bool empty = false;
    uint32_t name = 0, nameLength = 0;   // Start: in the pool
    uint32_t attributes = 0, attributesLength = 0; // Start: in the pool; Text: the text
    uint32_t end = 0;   // Start: its End (itself when empty); End: its Start
    uint32_t ref = None; // Start: the value it refers to
};

struct Target
{
    uint32_t start = None; // in the recorded values
    bool complete = false;
};

// Where the form refers to a value: filled in once the reply has been read.
struct Splice
{
    std::size_t at;     // in the body
    uint32_t ref;
    std::string name;   // of the element that refers
    std::string attributes; // its own, when the value is missing
};

class Normalizer
{
public:
    Normalizer(const char *data, std::size_t size, const Vocabulary &vocabulary, const Limits &limits)
        : m_data(data), m_size(size), m_vocabulary(vocabulary), m_limits(limits)
    {
    }

    Form run()
    {
        Form form;
        const Stop stop = read();
        if (stop == Stop::Refused || stop == Stop::Expired) {
            form.error = m_error;
            form.expired = stop == Stop::Expired;
            form.workBytes = m_work + m_peakStack;
            return form;
        }
        form.faulted = stop == Stop::Fault;
        // Past the last whole tag, the runtime reads the reply's own text.
        if (form.faulted)
            m_body.resize(m_bodyAtLastTag);
        if (form.faulted && !m_rootSeen) {
            // Nothing of it was understood: the runtime meets its start.
            form.faultAt = 0;
            form.text.assign(m_data, std::min(m_size, TailBytes));
            form.tailBytes = form.text.size();
            return form;
        }
        if (!assemble(form.faulted, form.text)) {
            form.text.clear();
            form.error = m_error;
            form.expired = m_expired;
            form.workBytes = m_work + m_peakStack;
            return form;
        }
        if (form.faulted) {
            form.faultAt = m_lastTagEnd;
            form.tailBytes = std::min(m_size - m_lastTagEnd, TailBytes);
            form.text.append(m_data + m_lastTagEnd, form.tailBytes);
        }
        form.workBytes = m_work + m_peakStack;
        return form;
    }

private:
    enum class Stop { Done, Fault, Refused, Expired };

    // ---- Reading ----------------------------------------------------------

    Stop read()
    {
        std::size_t p = 0;
        // The prolog: blanks, a byte-order mark, declarations, instructions
        // and comments, handed over as they came.
        for (;;) {
            while (p < m_size && blank(uc(p)))
                ++p;
            if (p + 3 <= m_size && !std::memcmp(m_data + p, "\xEF\xBB\xBF", 3)) {
                p += 3;
                continue;
            }
            if (p >= m_size || m_data[p] != '<')
                return Stop::Fault;
            if (startsWith(p, "<?")) {
                if (!skipPast(p, 2, "?>"))
                    return Stop::Fault;
                continue;
            }
            if (startsWith(p, "<!--")) {
                if (!skipPast(p, 4, "-->"))
                    return Stop::Fault;
                continue;
            }
            if (startsWith(p, "<!"))
                return Stop::Fault; // a document type
            break;
        }
        m_prologEnd = p;
        // The root and its content.
        std::size_t textBegin = p;
        bool first = true;
        while (first || !m_stack.empty()) {
            if (!first) {
                // Text up to the next tag: references checked, comments,
                // instructions and CDATA sections passed over.
                for (;;) {
                    const char *lt = static_cast<const char *>(std::memchr(m_data + p, '<', m_size - p));
                    const std::size_t next = lt ? std::size_t(lt - m_data) : m_size;
                    if (!checkReferences(p, next))
                        return Stop::Fault;
                    p = next;
                    if (p >= m_size)
                        return Stop::Fault; // the reply ends inside an element
                    if (startsWith(p, "<!--")) {
                        if (!skipPast(p, 4, "-->"))
                            return Stop::Fault;
                    } else if (startsWith(p, "<![CDATA[")) {
                        if (!skipPast(p, 9, "]]>"))
                            return Stop::Fault;
                    } else if (startsWith(p, "<?")) {
                        if (!skipPast(p, 2, "?>"))
                            return Stop::Fault;
                    } else if (startsWith(p, "<!")) {
                        return Stop::Fault;
                    } else {
                        break;
                    }
                }
                if (p > textBegin && !text(textBegin, p))
                    return Stop::Refused;
            }
            if (++m_tags % ClockEvery == 0 && Clock::now() >= m_limits.deadline) {
                m_error = SOAP_EOF;
                return Stop::Expired;
            }
            const Stop stop = startsWith(p, "</") ? endTag(p) : startTag(p);
            if (stop != Stop::Done)
                return stop;
            first = false;
            m_lastTagEnd = p;
            m_bodyAtLastTag = m_body.size();
            textBegin = p;
        }
        // What follows the root is not read, as by the runtime.
        return Stop::Done;
    }

    unsigned char uc(std::size_t i) const { return static_cast<unsigned char>(m_data[i]); }

    bool startsWith(std::size_t p, const char *s) const
    {
        const std::size_t n = std::strlen(s);
        return p + n <= m_size && !std::memcmp(m_data + p, s, n);
    }

    // Moves p, at a construct that opens with `opening` bytes, past the
    // next s after them; false when there is none.
    bool skipPast(std::size_t &p, std::size_t opening, View s) const
    {
        const View rest(m_data + p, m_size - p);
        const std::size_t at = rest.find(s, opening);
        if (at == View::npos)
            return false;
        p += at + s.size();
        return true;
    }

    // A reference at p ('&'): predefined entities and character references
    // only, as no document type declares others. Its length, or 0.
    std::size_t reference(std::size_t p, std::size_t end) const
    {
        std::size_t i = p + 1;
        if (i < end && m_data[i] == '#') {
            ++i;
            const bool hex = i < end && m_data[i] == 'x';
            if (hex)
                ++i;
            const std::size_t digits = i;
            while (i < end && i - digits < 10
                   && ((m_data[i] >= '0' && m_data[i] <= '9')
                       || (hex && ((m_data[i] | 32) >= 'a' && (m_data[i] | 32) <= 'f'))))
                ++i;
            if (i == digits || i >= end || m_data[i] != ';')
                return 0;
            return i + 1 - p;
        }
        for (const char *name : {"lt;", "gt;", "amp;", "apos;", "quot;"}) {
            const std::size_t n = std::strlen(name);
            if (i + n <= end && !std::memcmp(m_data + i, name, n))
                return n + 1;
        }
        return 0;
    }

    bool checkReferences(std::size_t p, std::size_t end) const
    {
        for (;;) {
            const char *amp = static_cast<const char *>(std::memchr(m_data + p, '&', end - p));
            if (!amp)
                return true;
            const std::size_t at = std::size_t(amp - m_data);
            const std::size_t n = reference(at, end);
            if (!n)
                return false;
            p = at + n;
        }
    }

    // The text of a value with its references replaced.
    std::string decoded(View raw) const
    {
        std::string out;
        out.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            const std::size_t semi = raw.find(';', i);
            const View ref = raw.substr(i + 1, semi - i - 1);
            if (ref == "lt")
                out += '<';
            else if (ref == "gt")
                out += '>';
            else if (ref == "amp")
                out += '&';
            else if (ref == "apos")
                out += '\'';
            else if (ref == "quot")
                out += '"';
            else {
                const bool hex = ref.size() > 1 && ref[1] == 'x';
                uint32_t c = 0;
                for (std::size_t k = hex ? 2 : 1; k < ref.size(); ++k) {
                    const char d = ref[k];
                    const uint32_t v = d <= '9' ? uint32_t(d - '0') : uint32_t((d | 32) - 'a' + 10);
                    c = c * (hex ? 16 : 10) + v;
                    if (c > 0x10FFFF)
                        c = 0xFFFD;
                }
                appendUtf8(out, c);
            }
            i = semi;
        }
        return out;
    }

    // A name at p: its length (0 when there is none).
    std::size_t name(std::size_t p) const
    {
        if (p >= m_size || !nameStart(uc(p)))
            return 0;
        std::size_t i = p + 1;
        while (i < m_size && (nameChar(uc(i)) || m_data[i] == ':'))
            ++i;
        return i - p;
    }

    // Splits a qualified name; false when it is not one.
    static bool split(View qname, View &prefix, View &local)
    {
        const std::size_t colon = qname.find(':');
        if (colon == View::npos) {
            prefix = View();
            local = qname;
            return true;
        }
        prefix = qname.substr(0, colon);
        local = qname.substr(colon + 1);
        return !prefix.empty() && !local.empty() && nameStart(static_cast<unsigned char>(local[0]))
               && local.find(':') == View::npos;
    }

    Stop startTag(std::size_t &p)
    {
        const std::size_t n = name(p + 1);
        if (!n)
            return Stop::Fault;
        const View qname(m_data + p + 1, n);
        View prefix, local;
        if (!split(qname, prefix, local))
            return Stop::Fault;
        p += 1 + n;
        m_attributes.clear();
        bool empty = false;
        for (;;) {
            const std::size_t before = p;
            while (p < m_size && blank(uc(p)))
                ++p;
            if (p >= m_size)
                return Stop::Fault;
            if (m_data[p] == '>') {
                ++p;
                break;
            }
            if (m_data[p] == '/') {
                if (p + 1 >= m_size || m_data[p + 1] != '>')
                    return Stop::Fault;
                p += 2;
                empty = true;
                break;
            }
            if (p == before)
                return Stop::Fault; // attributes are set apart by blanks
            if (m_attributes.size() >= MaxAttributes) {
                m_error = SOAP_EOM;
                return Stop::Refused;
            }
            Attribute a;
            const std::size_t an = name(p);
            if (!an)
                return Stop::Fault;
            a.qname = View(m_data + p, an);
            if (!split(a.qname, a.prefix, a.local))
                return Stop::Fault;
            p += an;
            while (p < m_size && blank(uc(p)))
                ++p;
            if (p >= m_size || m_data[p] != '=')
                return Stop::Fault;
            ++p;
            while (p < m_size && blank(uc(p)))
                ++p;
            if (p >= m_size || (m_data[p] != '"' && m_data[p] != '\''))
                return Stop::Fault;
            a.quote = m_data[p++];
            const char *close = static_cast<const char *>(std::memchr(m_data + p, a.quote, m_size - p));
            if (!close)
                return Stop::Fault;
            const std::size_t valueEnd = std::size_t(close - m_data);
            if (std::memchr(m_data + p, '<', valueEnd - p) || !checkReferences(p, valueEnd))
                return Stop::Fault;
            a.value = View(m_data + p, valueEnd - p);
            p = valueEnd + 1;
            m_attributes.push_back(a);
        }
        if (hasDuplicate([](const Attribute &a) { return a.qname; }))
            return Stop::Fault;

        Open open;
        open.at = uint32_t(qname.data() - m_data);
        open.length = uint32_t(qname.size());
        open.localAt = uint32_t(local.data() - qname.data());
        // Declarations first: they hold for the tag's own names.
        for (const Attribute &a : m_attributes) {
            const bool defaultDeclaration = a.qname == "xmlns";
            if (!defaultDeclaration && a.prefix != "xmlns")
                continue;
            const Stop stop = declare(defaultDeclaration ? View() : a.local, a.value, open);
            if (stop != Stop::Done)
                return stop;
        }
        if (!resolve(prefix, true, open.uri))
            return Stop::Fault;
        const Name name{open.uri, local};
        const uint32_t depth = uint32_t(m_stack.size());
        if (depth == 0) {
            m_rootSeen = true;
            m_version = 0;
            if (local == "Envelope" && uriOf(open.uri)) {
                const View uri = uriOf(open.uri)->text;
                m_version = uri == Soap11 ? 1 : uri == Soap12 ? 2 : 0;
            }
        }
        View id, ref;
        for (Attribute &a : m_attributes) {
            if (a.qname == "xmlns" || a.prefix == "xmlns")
                continue;
            if (!resolve(a.prefix, false, a.name.uri))
                return Stop::Fault;
            a.name.local = a.local;
            a.role = role(a, depth);
            if (a.role == Role::Other && !otherName(a.name))
                a.role = Role::Dropped;
            if (a.role == Role::Id)
                id = a.value;
            else if (a.role == Role::Reference)
                ref = a.value.substr(a.value.size() && a.value[0] == '#' ? 1 : 0);
        }
        if (hasDuplicate([](const Attribute &a) {
                return a.qname == "xmlns" || a.prefix == "xmlns" ? View() : a.name.local;
            }, true))
            return Stop::Fault;

        const Open *parent = depth ? &m_stack.back() : nullptr;
        const Uri *uri = uriOf(open.uri);
        if (depth == 1 && local == "Body" && uri && uri->envelope)
            open.body = true;
        open.qnameText = (open.uri == None && local == "faultcode") || (uri && uri->envelope && local == "Value");
        // A value after the first in the Body that carries an id is there
        // only to be referred to: the form has it where it is referred to.
        bool independent = false;
        if (parent && parent->body) {
            independent = m_stack.back().children > 0 && !id.empty();
            ++m_stack.back().children;
        }
        const bool skipping = parent && parent->skipped;
        open.skipped = skipping || independent || !ref.empty();

        // Ids, each once.
        uint32_t target = None;
        if (!id.empty()) {
            const std::string key = decoded(id);
            auto found = m_ids.find(key);
            if (found != m_ids.end()) {
                m_error = SOAP_DUPLICATE_ID;
                return Stop::Refused;
            }
            target = uint32_t(m_targets.size());
            m_targets.push_back(Target());
            m_ids.emplace(key, target);
            if (!spend(EntryBytes + key.size()))
                return Stop::Refused;
        }
        uint32_t refIndex = None;
        if (!ref.empty()) {
            refIndex = uint32_t(m_refs.size());
            m_refs.push_back(decoded(ref));
            if (!spend(EntryBytes + m_refs.back().size()))
                return Stop::Refused;
        }

        // The form: written where it is not left out, recorded where it is
        // (within) a value that may be referred to.
        std::string &rendered = m_scratch;
        rendered.clear();
        renderName(name, rendered);
        const std::size_t nameLength = rendered.size();
        renderAttributes(rendered);
        if (!skipping && !independent) {
            if (depth == 0) {
                m_rootName.assign(rendered, 0, nameLength);
                m_rootAttributes.assign(rendered, nameLength, View::npos);
                m_rootEmpty = empty;
            } else if (refIndex != None) {
                m_splices.push_back(
                    Splice{m_body.size(), refIndex, rendered.substr(0, nameLength), rendered.substr(nameLength)});
            } else {
                m_body += '<';
                m_body += rendered;
                m_body += empty ? "/>" : ">";
            }
            if (!withinLimit())
                return Stop::Refused;
        }
        const bool recording = (parent && parent->record != None) || target != None;
        if (recording) {
            Recorded r;
            r.kind = Event::Start;
            r.empty = empty;
            r.name = uint32_t(m_pool.size());
            r.nameLength = uint32_t(nameLength);
            r.attributes = r.name + r.nameLength;
            r.attributesLength = uint32_t(rendered.size() - nameLength);
            r.ref = refIndex;
            r.end = uint32_t(m_recorded.size());
            m_pool += rendered;
            open.record = uint32_t(m_recorded.size());
            m_recorded.push_back(r);
            if (target != None)
                m_targets[target].start = open.record;
            if (!spend(sizeof(Recorded) + rendered.size()))
                return Stop::Refused;
            if (empty && target != None)
                m_targets[target].complete = true;
        }
        open.target = target;
        if (empty) {
            undeclare(open.declarations);
        } else {
            m_stack.push_back(open);
            if (!withinLimit())
                return Stop::Refused;
        }
        return Stop::Done;
    }

    Stop endTag(std::size_t &p)
    {
        const std::size_t n = name(p + 2);
        if (!n || m_stack.empty())
            return Stop::Fault;
        const View qname(m_data + p + 2, n);
        if (qname != qnameOf(m_stack.back()))
            return Stop::Fault;
        std::size_t i = p + 2 + n;
        while (i < m_size && blank(uc(i)))
            ++i;
        if (i >= m_size || m_data[i] != '>')
            return Stop::Fault;
        p = i + 1;
        const Open open = m_stack.back();
        m_stack.pop_back();
        const uint32_t target = open.target;
        if (!open.skipped && !m_stack.empty()) {
            m_body += "</";
            renderName(Name{open.uri, qnameOf(open).substr(open.localAt)}, m_body);
            m_body += '>';
            if (!withinLimit())
                return Stop::Refused;
        }
        if (open.record != None) {
            Recorded r;
            r.kind = Event::End;
            r.end = open.record;
            m_recorded[open.record].end = uint32_t(m_recorded.size());
            m_recorded.push_back(r);
            if (!spend(sizeof(Recorded)))
                return Stop::Refused;
            if (target != None)
                m_targets[target].complete = true;
        }
        undeclare(open.declarations);
        return Stop::Done;
    }

    // The text between two tags, as it came; a fault's code in the form's
    // prefixes.
    bool text(std::size_t begin, std::size_t end)
    {
        const Open &open = m_stack.back();
        const View raw(m_data + begin, end - begin);
        std::string rewritten;
        const bool qname = open.qnameText && rewriteQName(raw, false, rewritten);
        if (!open.skipped) {
            if (qname)
                m_body += rewritten;
            else
                m_body.append(raw.data(), raw.size());
            if (!withinLimit())
                return false;
        }
        if (open.record != None) {
            Recorded r;
            r.kind = Event::Text;
            r.attributes = uint32_t(m_pool.size());
            if (qname)
                m_pool += rewritten;
            else
                m_pool.append(raw.data(), raw.size());
            r.attributesLength = uint32_t(m_pool.size() - r.attributes);
            m_recorded.push_back(r);
            if (!spend(sizeof(Recorded) + r.attributesLength))
                return false;
        }
        return true;
    }

    // ---- Names ------------------------------------------------------------

    Stop declare(View prefix, View rawValue, Open &open)
    {
        const std::string uri = decoded(rawValue);
        if (prefix == "xmlns")
            return Stop::Fault;
        if (prefix == "xml" ? uri != XmlNamespace : uri == XmlNamespace)
            return Stop::Fault;
        if (prefix == "xml")
            return Stop::Done; // bound already
        uint32_t index = None;
        if (!uri.empty()) {
            auto found = m_uriIndex.find(uri);
            if (found != m_uriIndex.end()) {
                index = found->second;
            } else {
                if (m_uris.size() >= MaxNamespaces) {
                    m_error = SOAP_EOM;
                    return Stop::Refused;
                }
                index = uint32_t(m_uris.size());
                Uri u;
                u.text = uri;
                u.envelope = matches(uri, m_vocabulary.envelope, m_vocabulary.envelopePattern);
                u.encoding = matches(uri, m_vocabulary.encoding, m_vocabulary.encodingPattern);
                u.instance = matches(uri, m_vocabulary.instance, m_vocabulary.instancePattern);
                m_uris.push_back(u);
                m_uriIndex.emplace(uri, index);
            }
            if (m_uris[index].prefix.empty())
                m_uris[index].prefix = choosePrefix(prefix);
        } else if (!prefix.empty()) {
            return Stop::Fault; // only the default namespace is undone
        }
        m_bindings[prefix].push_back(index);
        m_declared.push_back(prefix);
        ++open.declarations;
        return Stop::Done;
    }

    void undeclare(uint32_t count)
    {
        for (; count; --count) {
            auto found = m_bindings.find(m_declared.back());
            found->second.pop_back();
            if (found->second.empty())
                m_bindings.erase(found);
            m_declared.pop_back();
        }
    }

    // The prefix a namespace has in the form: its first prefix in the reply,
    // unless another namespace has it already.
    std::string choosePrefix(View wanted)
    {
        if (!wanted.empty() && !m_prefixes.count(std::string(wanted))) {
            m_prefixes.emplace(wanted, 0);
            return std::string(wanted);
        }
        for (;;) {
            std::string made = "ns" + std::to_string(++m_made);
            if (m_prefixes.emplace(made, 0).second)
                return made;
        }
    }

    // The namespace a prefix stands for here; false when none is declared.
    // Without a prefix, an element takes the default namespace and an
    // attribute none.
    bool resolve(View prefix, bool element, uint32_t &uri) const
    {
        uri = None;
        if (prefix.empty() && !element)
            return true;
        if (prefix == "xml") {
            uri = XmlIndex;
            return true;
        }
        auto found = m_bindings.find(prefix);
        if (found == m_bindings.end())
            return prefix.empty();
        uri = found->second.back();
        return true;
    }

    Role role(const Attribute &a, uint32_t depth) const
    {
        const View local = a.local;
        if (a.name.uri == None) {
            // The runtime reads these by their names alone, whatever the
            // version; the form has none.
            if (local == "id" || local == "href" || local == "ref") {
                if (depth == 0 || m_version == 0)
                    return Role::Dropped;
                if (local == "id")
                    return Role::Id;
                if (m_version == 1 && local == "href")
                    return a.value.size() > 1 && a.value[0] == '#' ? Role::Reference : Role::Dropped;
                if (m_version == 2 && local == "ref")
                    return a.value.empty() || a.value == "#" ? Role::Dropped : Role::Reference;
                return Role::Dropped;
            }
            return Role::Other;
        }
        if (!uriOf(a.name.uri))
            return Role::Other;
        const Uri &u = *uriOf(a.name.uri);
        if (u.encoding) {
            if (local == "id")
                return m_version == 2 && depth ? Role::Id : Role::Dropped;
            if (local == "ref")
                return m_version == 2 && depth && !a.value.empty() && a.value != "#" ? Role::Reference
                                                                                    : Role::Dropped;
            if (local == "arrayType" || local == "itemType")
                return Role::QNameValue;
            if (local == "offset" || local == "position" || local == "arraySize")
                return Role::Kept;
            // Whether a value is a root of the graph: none is, once
            // references are resolved.
            if (local == "root")
                return Role::Dropped;
        }
        if (u.instance) {
            if (local == "type")
                return Role::QNameValue;
            if (local == "nil" || local == "null")
                return Role::Kept;
        }
        if (u.envelope
            && (local == "encodingStyle" || local == "mustUnderstand" || local == "actor" || local == "role"))
            return Role::Kept;
        return Role::Other;
    }

    // Whether an attribute the runtime only carries along (into a literal
    // member) has a place in the form: its name is one of the first
    // MaxOtherNames.
    bool otherName(const Name &n)
    {
        std::string key(n.local);
        key += '\0';
        key += std::to_string(n.uri);
        if (m_otherNames.count(key))
            return true;
        if (m_otherNames.size() >= MaxOtherNames)
            return false;
        m_otherNames.emplace(std::move(key), 0);
        return true;
    }

    // Whether two attributes of the tag share a name: by the text key(a) of
    // each (attributes whose key is empty are not compared), and with
    // byNamespace, by its namespace too.
    template <typename Key>
    bool hasDuplicate(Key key, bool byNamespace = false)
    {
        const std::size_t n = m_attributes.size();
        if (n < 2)
            return false;
        if (n <= 8) {
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t j = i + 1; j < n; ++j) {
                    const View a = key(m_attributes[i]);
                    if (!a.empty() && a == key(m_attributes[j])
                        && (!byNamespace || m_attributes[i].name.uri == m_attributes[j].name.uri))
                        return true;
                }
            return false;
        }
        m_seen.clear();
        for (const Attribute &a : m_attributes) {
            const View k = key(a);
            if (k.empty())
                continue;
            std::string entry(k);
            if (byNamespace)
                entry += '\0' + std::to_string(a.name.uri);
            if (!m_seen.emplace(std::move(entry), 0).second)
                return true;
        }
        return false;
    }

    const Uri *uriOf(uint32_t index) const { return index < m_uris.size() ? &m_uris[index] : nullptr; }

    void renderName(const Name &n, std::string &out) const
    {
        if (n.uri != None) {
            out += n.uri == XmlIndex ? View("xml") : View(m_uris[n.uri].prefix);
            out += ':';
        }
        out.append(n.local.data(), n.local.size());
    }

    // The tag's attributes that carry meaning, QNames in the form's prefixes.
    void renderAttributes(std::string &out)
    {
        for (const Attribute &a : m_attributes) {
            if (a.role != Role::Kept && a.role != Role::QNameValue && a.role != Role::Other)
                continue;
            out += ' ';
            renderName(a.name, out);
            out += '=';
            out += a.quote;
            if (a.role == Role::QNameValue) {
                std::string rewritten;
                if (rewriteQName(a.value, true, rewritten)) {
                    out += rewritten;
                    out += a.quote;
                    continue;
                }
            }
            out.append(a.value.data(), a.value.size());
            out += a.quote;
        }
    }

    // A QName (with an array's dimensions after it, for an attribute) in the
    // form's prefixes, with the blanks around it kept. False, and nothing
    // rewritten, where it is not a plain one.
    bool rewriteQName(View raw, bool attribute, std::string &out) const
    {
        std::size_t lead = 0;
        while (lead < raw.size() && blank(static_cast<unsigned char>(raw[lead])))
            ++lead;
        std::size_t end = raw.size();
        while (end > lead && blank(static_cast<unsigned char>(raw[end - 1])))
            --end;
        const View token = raw.substr(lead, end - lead);
        if (token.empty() || token.find_first_of("&<> \t\r\n") != View::npos)
            return false;
        const std::size_t bracket = attribute ? token.find('[') : View::npos;
        const View qname = token.substr(0, bracket);
        View prefix, local;
        if (!split(qname, prefix, local))
            return false;
        out.assign(raw.data(), lead);
        uint32_t uri = None;
        if (prefix == "xml") {
            out += "xml:";
        } else if (resolve(prefix, true, uri)) {
            if (uri != None) {
                out += m_uris[uri].prefix;
                out += ':';
            }
        } else {
            out += Unbound;
            out += ':';
        }
        out.append(local.data(), local.size());
        out.append(token.data() + qname.size(), token.size() - qname.size());
        out.append(raw.data() + end, raw.size() - end);
        return true;
    }

    // ---- The form ---------------------------------------------------------

    bool spend(std::size_t bytes)
    {
        m_work += bytes;
        return withinLimit();
    }

    // The form so far, with what the reading holds: its records, and the
    // elements open now.
    bool withinLimit()
    {
        const std::size_t stack = m_stack.size() * sizeof(Open);
        m_peakStack = std::max(m_peakStack, stack);
        if (m_work + stack + m_body.size() > m_limits.maxBytes) {
            m_error = SOAP_EOM;
            return false;
        }
        return true;
    }

    View qnameOf(const Open &open) const { return View(m_data + open.at, open.length); }

    // The whole form: the prolog, the root with every declaration, and the
    // body with each reference replaced by the value it refers to.
    bool assemble(bool faulted, std::string &out)
    {
        std::size_t size = m_prologEnd + m_rootName.size() + m_rootAttributes.size() + m_body.size() + 64;
        for (const Uri &u : m_uris)
            size += u.prefix.size() + 6 * u.text.size() + 10;
        if (!measure(faulted, size))
            return false;
        out.reserve(size);
        out.append(m_data, m_prologEnd);
        out += '<';
        out += m_rootName;
        for (const Uri &u : m_uris) {
            out += " xmlns:";
            out += u.prefix;
            out += "=\"";
            escapeInto(u.text, out);
            out += '"';
        }
        out += m_rootAttributes;
        out += m_rootEmpty ? "/>" : ">";
        std::size_t from = 0;
        std::vector<uint8_t> active(m_targets.size(), 0);
        for (const Splice &s : m_splices) {
            out.append(m_body, from, s.at - from);
            from = s.at;
            if (!expand(s, faulted, active, out))
                return false;
        }
        out.append(m_body, from, View::npos);
        // A reply cut inside the root keeps it open, as the runtime reads it.
        if (!faulted && !m_rootEmpty && m_stack.empty()) {
            out += "</";
            out += m_rootName;
            out += '>';
        }
        return true;
    }

    // The size of each value once its references are resolved, each value
    // measured once, and of the whole form with it: a form that would pass
    // the limit, or a value that holds itself, is refused before anything
    // is copied. size comes in as the form without its references and goes
    // out as the whole.
    bool measure(bool faulted, std::size_t &size)
    {
        const uint64_t cap = uint64_t(m_limits.maxBytes) + 1;
        const auto add = [cap](uint64_t a, uint64_t b) { return std::min(cap, a + b); };
        std::vector<uint64_t> sizes(m_targets.size(), 0);
        std::vector<uint8_t> state(m_targets.size(), 0); // new, being measured, measured
        struct Frame
        {
            uint32_t target, at, end;
            uint64_t size;
        };
        std::vector<Frame> frames;
        // What an element that refers to a value takes: its tag with the
        // value's attributes, the value's content and its end tag.
        const auto referring = [&](uint32_t nameLength, const Target &t, uint64_t content) {
            const Recorded &value = m_recorded[t.start];
            return uint64_t(1 + nameLength + value.attributesLength)
                   + (value.empty ? 2 : add(1 + content, 3 + nameLength));
        };
        // Measures value t and what it refers to; false with the error set.
        const auto measureValue = [&](uint32_t t) {
            if (state[t] == 2)
                return true;
            state[t] = 1;
            frames.push_back(Frame{t, m_targets[t].start + 1, m_recorded[m_targets[t].start].end, 0});
            while (!frames.empty()) {
                if (++m_steps % (ClockEvery * 16) == 0 && Clock::now() >= m_limits.deadline) {
                    m_error = SOAP_EOF;
                    m_expired = true;
                    return false;
                }
                Frame &f = frames.back();
                if (f.at >= f.end) {
                    sizes[f.target] = f.size;
                    state[f.target] = 2;
                    frames.pop_back();
                    continue;
                }
                const Recorded &r = m_recorded[f.at];
                if (r.kind == Event::Text) {
                    f.size = add(f.size, r.attributesLength);
                    ++f.at;
                } else if (r.kind == Event::End) {
                    f.size = add(f.size, 3 + m_recorded[r.end].nameLength);
                    ++f.at;
                } else if (r.ref == None) {
                    f.size = add(f.size, 1 + r.nameLength + r.attributesLength + (r.empty ? 2 : 1));
                    ++f.at;
                } else if (const Target *inner = targetOf(r.ref)) {
                    const uint32_t u = targetIndex(r.ref);
                    if (state[u] == 1) {
                        m_error = SOAP_EOM; // a value inside itself has no end
                        return false;
                    }
                    if (state[u] == 0) {
                        state[u] = 1;
                        frames.push_back(Frame{u, inner->start + 1, m_recorded[inner->start].end, 0});
                        continue; // this element again once the value is measured
                    }
                    f.size = add(f.size, referring(r.nameLength, *inner, sizes[u]));
                    f.at = r.end + 1;
                } else if (!faulted) {
                    m_error = SOAP_MISSING_ID;
                    return false;
                } else {
                    f.size = add(f.size, 3 + r.nameLength + r.attributesLength);
                    f.at = r.end + 1;
                }
            }
            return true;
        };
        uint64_t total = size;
        for (const Splice &s : m_splices) {
            const Target *t = targetOf(s.ref);
            if (!t) {
                if (!faulted) {
                    m_error = SOAP_MISSING_ID;
                    return false;
                }
                total = add(total, 3 + s.name.size() + s.attributes.size());
                continue;
            }
            const uint32_t index = targetIndex(s.ref);
            if (!measureValue(index))
                return false;
            total = add(total, referring(uint32_t(s.name.size()), *t, sizes[index]));
        }
        if (total + m_body.size() + m_work > m_limits.maxBytes) {
            m_error = SOAP_EOM;
            return false;
        }
        size = std::size_t(total);
        return true;
    }

    static void escapeInto(View text, std::string &out)
    {
        for (const char c : text) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '"': out += "&quot;"; break;
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default: out += c;
            }
        }
    }

    const Target *targetOf(uint32_t ref) const
    {
        auto found = m_ids.find(m_refs[ref]);
        if (found == m_ids.end())
            return nullptr;
        const Target &t = m_targets[found->second];
        return t.complete ? &t : nullptr;
    }

    uint32_t targetIndex(uint32_t ref) const { return m_ids.find(m_refs[ref])->second; }

    View pool(uint32_t at, uint32_t length) const { return View(m_pool.data() + at, length); }

    // Past the limit (the body is still held while the form is made) or the
    // deadline.
    bool over(const std::string &out)
    {
        if (out.size() + m_body.size() + m_work > m_limits.maxBytes) {
            m_error = SOAP_EOM;
            return true;
        }
        if (++m_steps % (ClockEvery * 16) == 0 && Clock::now() >= m_limits.deadline) {
            m_error = SOAP_EOF;
            m_expired = true;
            return true;
        }
        return false;
    }

    // One reference of the body: the element that refers, with the value's
    // attributes and content. Values inside the value are copied in turn,
    // without recursion: a chain of references as long as the reply allows
    // keeps to the heap.
    bool expand(const Splice &s, bool faulted, std::vector<uint8_t> &active, std::string &out)
    {
        const Target *t = targetOf(s.ref);
        if (!t) {
            if (!faulted) {
                m_error = SOAP_MISSING_ID;
                return false;
            }
            // The value lies past the fault: the element as it came, empty.
            out += '<';
            out += s.name;
            out += s.attributes;
            out += "/>";
            return !over(out);
        }
        struct Frame
        {
            uint32_t at, end, target, closer;
        };
        std::vector<Frame> frames;
        const Recorded &root = m_recorded[t->start];
        out += '<';
        out += s.name;
        out += pool(root.attributes, root.attributesLength);
        if (root.empty) {
            out += "/>";
            return !over(out);
        }
        out += '>';
        const uint32_t first = targetIndex(s.ref);
        active[first] = 1;
        frames.push_back(Frame{t->start + 1, root.end, first, None});
        while (!frames.empty()) {
            if (over(out))
                return false;
            Frame &f = frames.back();
            if (f.at == f.end) {
                active[f.target] = 0;
                if (f.closer != None) {
                    const Recorded &c = m_recorded[f.closer];
                    out += "</";
                    out += pool(c.name, c.nameLength);
                    out += '>';
                }
                frames.pop_back();
                continue;
            }
            const uint32_t index = f.at;
            const Recorded &r = m_recorded[index];
            switch (r.kind) {
            case Event::Text:
                out += pool(r.attributes, r.attributesLength);
                ++f.at;
                break;
            case Event::End: {
                const Recorded &open = m_recorded[r.end];
                out += "</";
                out += pool(open.name, open.nameLength);
                out += '>';
                ++f.at;
                break;
            }
            case Event::Start:
                f.at = r.end + 1;
                if (r.ref == None) {
                    out += '<';
                    out += pool(r.name, r.nameLength);
                    out += pool(r.attributes, r.attributesLength);
                    if (r.empty) {
                        out += "/>";
                    } else {
                        out += '>';
                        f.at = index + 1;
                    }
                    break;
                }
                const Target *inner = targetOf(r.ref);
                out += '<';
                out += pool(r.name, r.nameLength);
                if (!inner) {
                    if (!faulted) {
                        m_error = SOAP_MISSING_ID;
                        return false;
                    }
                    out += pool(r.attributes, r.attributesLength);
                    out += "/>";
                    break;
                }
                const uint32_t innerIndex = targetIndex(r.ref);
                if (active[innerIndex]) {
                    // A value inside itself has no end.
                    m_error = SOAP_EOM;
                    return false;
                }
                const Recorded &value = m_recorded[inner->start];
                out += pool(value.attributes, value.attributesLength);
                if (value.empty) {
                    out += "/>";
                    break;
                }
                out += '>';
                active[innerIndex] = 1;
                frames.push_back(Frame{inner->start + 1, value.end, innerIndex, index});
                break;
            }
        }
        out += "</";
        out += s.name;
        out += '>';
        return !over(out);
    }

    static constexpr uint32_t XmlIndex = None - 1;

    const char *m_data;
    std::size_t m_size;
    const Vocabulary &m_vocabulary;
    const Limits &m_limits;

    int m_error = 0;
    bool m_expired = false;
    int m_version = 0;
    bool m_rootSeen = false;
    std::size_t m_prologEnd = 0;
    std::size_t m_lastTagEnd = 0;
    std::size_t m_bodyAtLastTag = 0;
    std::size_t m_work = 0;
    std::size_t m_peakStack = 0;
    unsigned m_tags = 0;
    unsigned long long m_steps = 0;

    std::vector<Open> m_stack;
    std::vector<Attribute> m_attributes;
    std::unordered_map<std::string, char> m_seen;
    std::unordered_map<std::string, char> m_otherNames;

    std::vector<Uri> m_uris;
    std::unordered_map<std::string, uint32_t> m_uriIndex;
    std::unordered_map<std::string, char> m_prefixes;
    unsigned m_made = 0;
    std::unordered_map<View, std::vector<uint32_t>> m_bindings;
    std::vector<View> m_declared;

    std::unordered_map<std::string, uint32_t> m_ids;
    std::vector<Target> m_targets;
    std::vector<std::string> m_refs;

    std::string m_rootName;
    std::string m_rootAttributes;
    bool m_rootEmpty = false;
    std::string m_body;
    std::string m_scratch;
    std::vector<Splice> m_splices;
    std::vector<Recorded> m_recorded;
    std::string m_pool;
};

} // namespace

Form normalize(const char *data, std::size_t size, const Vocabulary &vocabulary, const Limits &limits)
{
    return Normalizer(data, size, vocabulary, limits).run();
}

} // namespace SoapReplyForm
