#include "soapreplyform.h"

#include "replynormalizer.h"

// The reader's phases: parts of this unit, never compiled alone
// (replynormalizer.h).
#include "replykept.inc"
#include "replylexer.inc"
#include "replynamespaces.inc"
#include "replyreferences.inc"

#include <algorithm>
#include <cstdint>
#include <cstring>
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

void Normalizer::read()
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
    m_lastDeclarations = {};
    m_declaredUris = {};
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
            m_tail = m_in.span(m_lastTagEnd, m_lastTagEnd + std::min(m_in.size() - m_lastTagEnd, TailBytes)).str();
        if (m_stop == Stop::Done || m_stop == Stop::Fault)
            m_prolog = m_in.span(0, m_prologEnd).str();
    } catch (const Stopped &) {
        m_stop = m_meter.error() == SOAP_EOF ? Stop::Expired : Stop::Refused;
    }
    m_in = In(View(), m_meter);
}

auto Normalizer::finish() -> Form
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

void Normalizer::chargeTail()
{
    // Copied into the form and read by the runtime: each byte twice, each
    // '&' counted as it is passed.
    charge(m_tail.size());
    In in = taken(m_tail).walk();
    std::size_t references = 0;
    for (; in.takeUntil('&'), !in.atEnd(); in.advance(1))
        ++references;
    charge(references * NamePrice);
}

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

