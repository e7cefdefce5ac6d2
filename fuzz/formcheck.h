#ifndef FORMCHECK_H
#define FORMCHECK_H

// What the runtime may be handed of a SOAP reply, checked by a reader of its
// own (not the one that made it): no id or reference, namespaces declared on
// the root only, each once and no more than the normal form allows (a
// default one where the default changes), and no element with more attributes than it allows. These hold the runtime's
// walks of names, ids and references short however the reply was laid out:
// a check of its cost that does not depend on how busy the machine is.

#include "soapreplyform.h"

#include <stdsoap2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace FormCheck {

// Whether the runtime takes a namespace for SOAP's encoding, whose id and
// ref are an id and a reference (its own wildcard comparison for 1.2's).
inline bool encodingNamespace(const std::string &uri)
{
    return uri == "http://schemas.xmlsoap.org/soap/encoding/"
           || !soap_tag_cmp(uri.c_str(), "http://www.w3.org/*/soap-encoding");
}

// Whether an href's value, as the runtime decodes it, begins with '#' (a
// reference to an id of the reply; another is a link's address).
inline bool localReference(std::string_view value)
{
    if (value.substr(0, 1) == "#")
        return true;
    if (value.substr(0, 2) != "&#")
        return false;
    const bool hex = value.substr(2, 1) == "x" || value.substr(2, 1) == "X";
    const long c = std::strtol(std::string(value.substr(hex ? 3 : 2, 8)).c_str(), nullptr, hex ? 16 : 10);
    return c == '#';
}

// The named references the runtime looks up in its table of names as it
// reads the form's first `size` bytes: in texts and attribute values (not
// in names, comments, CDATA sections, instructions or declarations), each
// '&' with the bytes after it up to a ';' or seven of them, but a character
// reference and XML's five.
// attributes, where given, counts the attributes the form writes (not its
// declarations nor its marks); elements, where given, its start tags.
inline bool blankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where the markup at a '<' says what it is: the runtime passes blanks after
// the '<' first.
inline std::size_t markupAt(std::string_view form, std::size_t lt)
{
    std::size_t q = lt + 1;
    while (q < form.size() && blankByte(form[q]))
        ++q;
    return q;
}

// What the markup past a '<' and its blanks is: a comment, a CDATA section
// or an instruction (passed over whole: its closing, and the bytes that
// open it), a declaration, an end tag or a start tag.
enum class MarkupKind { Whole, Declaration, EndTag, StartTag };

inline MarkupKind markupKind(std::string_view rest, std::string_view &closing, std::size_t &opening)
{
    if (rest.substr(0, 3) == "!--")
        closing = "-->", opening = 3;
    else if (rest.substr(0, 8) == "![CDATA[")
        closing = "]]>", opening = 8;
    else if (rest.substr(0, 1) == "?")
        closing = "?>", opening = 1;
    else if (rest.substr(0, 1) == "!")
        return MarkupKind::Declaration;
    else
        return rest.substr(0, 1) == "/" ? MarkupKind::EndTag : MarkupKind::StartTag;
    return MarkupKind::Whole;
}

// The named references of a form the runtime looks up; besides, its
// attributes but declarations and marks, its start tags, and the names of
// all its attributes (those the runtime's list of attributes holds once it
// has read the form).
inline std::size_t lookUps(const char *data, std::size_t size, std::size_t *attributes = nullptr,
                           std::size_t *elements = nullptr, std::set<std::string_view> *names = nullptr)
{
    const std::string_view form(data, size);
    std::size_t count = 0;
    const auto reference = [&](std::size_t &k) {
        const std::size_t from = k++;
        while (k < size && k - from <= 7 && form[k++] != ';') {
        }
        std::string_view name = form.substr(from + 1, k - from - 1);
        if (!name.empty() && name.back() == ';')
            name.remove_suffix(1);
        name = name.substr(0, name.find('\0'));
        count += !(name.substr(0, 1) == "#" || name == "lt" || name == "gt" || name == "amp" || name == "quot"
                   || name == "apos");
    };
    std::size_t p = 0;
    while (p < size) {
        if (form[p] == '&') {
            reference(p);
            continue;
        }
        if (form[p] != '<') {
            ++p;
            continue;
        }
        p = markupAt(form, p);
        std::string_view closing;
        std::size_t opening = 0;
        const MarkupKind kind = markupKind(form.substr(p), closing, opening);
        if (kind == MarkupKind::Declaration) {
            std::size_t open = 1;
            for (++p; p < size && open; ++p)
                open += form[p] == '<' ? 1 : form[p] == '>' ? -1 : 0;
            continue;
        }
        if (kind == MarkupKind::Whole) {
            const std::size_t end = form.find(closing, p + opening);
            p = end == std::string_view::npos ? size : end + closing.size();
            continue;
        }
        // An end tag; a start tag: its name, then name="value" pairs, as
        // fault() reads them.
        const auto blank = blankByte;
        if (kind == MarkupKind::EndTag) {
            const std::size_t end = form.find('>', p);
            p = end == std::string_view::npos ? size : end + 1;
            continue;
        }
        if (elements)
            ++*elements;
        while (p < size && !blank(form[p]) && form[p] != '>' && form[p] != '/')
            ++p;
        for (;;) {
            while (p < size && blank(form[p]))
                ++p;
            if (p >= size || form[p] == '>' || form[p] == '/')
                break;
            const std::size_t nameAt = p;
            while (p < size && form[p] != '=' && !blank(form[p]) && form[p] != '>' && form[p] != '/')
                ++p;
            const std::string_view name = form.substr(nameAt, p - nameAt);
            if (names)
                names->insert(name);
            if (attributes && name != "xmlns" && name.substr(0, 6) != "xmlns:" && name != SoapReplyForm::MarkReference
                && name != SoapReplyForm::MarkId)
                ++*attributes;
            while (p < size && blank(form[p]))
                ++p;
            if (p >= size || form[p] != '=')
                continue;
            ++p;
            while (p < size && blank(form[p]))
                ++p;
            if (p >= size || (form[p] != '"' && form[p] != '\''))
                break;
            const char quote = form[p++];
            while (p < size && form[p] != quote) {
                if (form[p] == '&')
                    reference(p);
                else
                    ++p;
            }
            ++p;
        }
        if (p < size && form[p] == '/')
            ++p;
        if (p < size && form[p] == '>')
            ++p;
    }
    return count;
}

// The most attributes a reply can hold, counted loosely so as never to be
// short: each has an '=', or without a value a blank or a quote before it.
inline std::size_t attributeRoom(std::string_view reply)
{
    std::size_t room = 0;
    bool blanks = false;
    for (const char c : reply) {
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        room += c == '=' || c == '"' || c == '\'' || (blank && !blanks);
        blanks = blank;
    }
    return room;
}

// What the runtime may spend reading a form, in the form's units of work:
// its bytes, NamePrice for each named reference in it, and for each
// attribute of a copied value (looked up in the runtime's list of
// attributes), ElementPrice for each element of a copied value (those the
// form writes past all the reply could hold), and for each element of the
// form's own text its clearing of that list, of the names of the form's
// attributes (listPrice). (A content kept as it came is charged where a
// call reads it, past the price of the form's content it stands for.)
inline std::size_t readingPrice(const SoapReplyForm::Form &form, std::string_view reply)
{
    std::size_t attributes = 0, elements = 0;
    std::size_t names = lookUps(form.text.data(), form.text.size(), &attributes, &elements);
    // (Of the form's own text: the reply's own past a fault is not its.)
    std::set<std::string_view> listed;
    std::size_t own = 0;
    lookUps(form.text.data(), form.text.size() - std::min(form.tailBytes, form.text.size()), nullptr, &own, &listed);
    const std::size_t room = attributeRoom(reply);
    names += attributes > room ? attributes - room : 0;
    const std::size_t elementRoom = std::size_t(std::count(reply.begin(), reply.end(), '<'));
    const std::size_t copied = elements > elementRoom ? elements - elementRoom : 0;
    return form.text.size() + SoapReplyForm::NamePrice * names + SoapReplyForm::ElementPrice * copied
           + SoapReplyForm::listPrice(listed.size()) * own;
}

// What is wrong with the form's first `size` bytes (its own text, past a
// fault, not counted), or an empty text.
inline std::string fault(const char *data, std::size_t size)
{
    const std::string_view form(data, size);
    std::set<std::string> declared;
    // Prefix to namespace: all on the root, but xml's.
    std::map<std::string, std::string, std::less<>> bound{ { "xml", "http://www.w3.org/XML/1998/namespace" } };
    std::size_t depth = 0;
    bool rootSeen = false;
    // The default namespace within each element open ("" for none).
    std::vector<std::string_view> defaults;
    std::size_t p = 0;
    const auto blank = blankByte;
    while ((p = form.find('<', p)) != std::string_view::npos) {
        const std::size_t q = markupAt(form, p);
        if (q >= size)
            return std::string(); // the form ends in it
        // Comments, CDATA sections and instructions: passed over whole.
        std::string_view closing;
        std::size_t opening = 0;
        const MarkupKind kind = markupKind(form.substr(q), closing, opening);
        if (kind == MarkupKind::Declaration) {
            // A document type or another declaration, passed over as the
            // runtime passes it: to the '>' that closes it, the '<' and '>'
            // within it counted.
            std::size_t open = 1;
            std::size_t r = q + 1;
            for (; r < size && open; ++r) {
                if (form[r] == '<')
                    ++open;
                else if (form[r] == '>')
                    --open;
            }
            if (open)
                return std::string(); // the form ends in it
            p = r;
            continue;
        }
        if (kind == MarkupKind::Whole) {
            const std::size_t end = form.find(closing, q + opening);
            if (end == std::string_view::npos)
                return std::string(); // the form ends in it
            p = end + closing.size();
            continue;
        }
        if (kind == MarkupKind::EndTag) {
            if (!depth)
                return "an end tag without its element";
            --depth;
            defaults.pop_back();
            p = q + 1;
            continue;
        }
        // A start tag: its name, then name="value" pairs.
        std::size_t i = q;
        while (i < size && !blank(form[i]) && form[i] != '>' && form[i] != '/')
            ++i;
        std::size_t attributes = 0;
        bool empty = false;
        std::string_view byDefault = defaults.empty() ? std::string_view() : defaults.back();
        std::vector<std::string_view> prefixed; // names of p:id and p:ref, judged once the tag's declarations are in
        for (;;) {
            while (i < size && blank(form[i]))
                ++i;
            if (i >= size)
                return std::string(); // the form ends in this tag: nothing more to see
            if (form[i] == '>')
                break;
            if (form[i] == '/') {
                empty = true;
                break;
            }
            // As the runtime reads an attribute: a name up to a blank, '=',
            // '>' or '/', then a quoted value or none; a reference in the
            // value takes up to seven bytes after its '&', quotes among them.
            const std::size_t nameStart = i;
            while (i < size && form[i] != '=' && !blank(form[i]) && form[i] != '>' && form[i] != '/')
                ++i;
            const std::string_view name = form.substr(nameStart, i - nameStart);
            std::size_t j = i;
            while (j < size && blank(form[j]))
                ++j;
            std::string_view value;
            if (j < size && form[j] == '=') {
                ++j;
                while (j < size && blank(form[j]))
                    ++j;
                if (j >= size)
                    return std::string();
                const char quote = form[j];
                if (quote != '"' && quote != '\'')
                    return "a value without quotes";
                std::size_t k = j + 1;
                while (k < size && form[k] != quote) {
                    if (form[k] == '&') {
                        const std::size_t from = k++;
                        while (k < size && k - from <= 7 && form[k++] != ';') {
                        }
                    } else {
                        ++k;
                    }
                }
                if (k >= size)
                    return std::string();
                value = form.substr(j + 1, k - j - 1);
                i = k + 1;
            } else if (name.empty()) {
                return "an attribute without a name";
            }
            if (++attributes > SoapReplyForm::MaxAttributes)
                return "an element with more attributes than the form allows";
            if (name == "id" || name == "ref" || (name == "href" && localReference(value)))
                return "an id or a reference: " + std::string(name);
            const std::size_t colon = name.find(':');
            const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
            if ((local == "id" || local == "ref") && colon != std::string_view::npos
                && name.substr(0, colon) != "xmlns")
                prefixed.push_back(name);
            if (name == "xmlns") {
                // What a name without a prefix means, said where it changes
                // (a few times on any path, as the reply's own said it).
                if (value == byDefault)
                    return "a default namespace declared where it holds already";
                byDefault = value;
                continue;
            }
            if (name.substr(0, 6) == "xmlns:") {
                if (depth || rootSeen)
                    return "a declaration below the root: " + std::string(name);
                if (!declared.insert(std::string(value)).second)
                    return "a namespace declared twice: " + std::string(value);
                bound[std::string(name.substr(6))] = std::string(value);
                // (The form's one prefix of no namespace besides them.)
                if (declared.size() - declared.count(std::string()) > SoapReplyForm::MaxNamespaces)
                    return "more namespaces than the form allows";
            }
        }
        // Another namespace's id or ref (xsi:ref, say) is only carried
        // along, as is one under a prefix nothing binds (the runtime finds
        // no namespace for it); one of the encoding's must not be there.
        for (const std::string_view name : prefixed) {
            const auto binding = bound.find(name.substr(0, name.find(':')));
            if (binding != bound.end() && encodingNamespace(binding->second))
                return "an id or reference of the encoding: " + std::string(name);
        }
        rootSeen = true;
        if (!empty) {
            ++depth;
            defaults.push_back(byDefault);
        }
        p = i;
    }
    return std::string();
}

} // namespace FormCheck

#endif
