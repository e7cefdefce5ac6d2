// Names and their namespaces, attributes' roles, and how the form writes them.

#include "replynormalizer.h"

namespace SoapReplyForm {
namespace {

void Normalizer::declareNamespaces(Open &open)
{
    m_declaresDefault = false;
    if (m_attributes.empty())
        return;
    uint32_t byDefaultFirst = None;
    for (Attribute &a : m_attributes) {
        const bool byDefault = a.qname == "xmlns" || a.qname == "xmlns:";
        if (!byDefault && a.prefix != "xmlns")
            continue;
        a.role = Role::Declaration;
        // (The runtime binds xml and xmlns too, where a reply declares them.)
        const View prefix = byDefault ? View() : a.local;
        uint32_t index;
        Declared &same = declaredSlot(a.qname);
        const bool sameName = same.valid && same.qname.size() == a.qname.size()
            && (charge(a.qname.size()), View(same.qname) == a.qname);
        if (a.hasValue) {
            // A declaration as the same name last made it (each value of a
            // list may declare its namespaces again) is compared, not
            // hashed and looked up again.
            if (sameName && same.value.size() == a.value.size()
                && (charge(a.value.size()), View(same.value) == a.value)) {
                index = same.index;
            } else if (prefix == "xml" && (charge(a.value.size()), decodeView(a.value, m_decoded) == XmlNamespace)) {
                // Bound to its own namespace, xml stays as it is written.
                index = XmlIndex;
            } else {
                index = declaredUri(a.value, prefix);
                const auto last = m_lastDeclared.insert(a.qname, index);
                if (last.second)
                    m_memory += EntryBytes + a.qname.size();
                else
                    *last.first = index;
                if (a.qname.size() + a.value.size() <= MaxDeclaredBytes) {
                    charge(a.qname.size() + a.value.size());
                    same.qname.assign(a.qname.data(), a.qname.size());
                    same.value.assign(a.value.data(), a.value.size());
                    same.index = index;
                    same.valid = true;
                } else {
                    same.valid = false;
                }
            }
        } else if (sameName) {
            index = same.index;
        } else if (const uint32_t *last = m_lastDeclared.find(a.qname)) {
            index = *last;
        } else {
            continue;
        }
        // A prefix bound to no namespace has the form's own from here on,
        // whether or not a name the form writes needs it: read again, the
        // form declares it as it declares any other.
        if (index == None && !byDefault)
            noNamespace(prefix);
        bind(prefix, index, open);
        m_declaresDefault = m_declaresDefault || byDefault;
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

auto Normalizer::uriIndex(View uri, View prefix) -> uint32_t
{
    if (uri.empty())
        return None;
    uint32_t index;
    if (const uint32_t *found = m_uriIndex.find(uri)) {
        index = *found;
    } else {
        // The form's prefix of no namespace is not one of them.
        if (m_uris.size() - (m_noNamespace != None) >= MaxNamespaces)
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
    offerPrefix(index, prefix);
    return index;
}

void Normalizer::offerPrefix(uint32_t index, View prefix)
{
    if (m_uris[index].prefix.empty() && !prefix.empty())
        setPrefix(index, choosePrefix(prefix));
}

auto Normalizer::noNamespace(View prefix) -> uint32_t
{
    if (m_noNamespace != None)
        return m_noNamespace;
    m_noNamespace = uint32_t(m_uris.size());
    Uri u;
    u.asDefault = " xmlns=\"\"";
    m_uris.push_back(u);
    m_memory += EntryBytes + u.asDefault.size();
    setPrefix(m_noNamespace, choosePrefix(prefix));
    return m_noNamespace;
}

void Normalizer::setPrefix(uint32_t index, std::string prefix)
{
    m_uris[index].qualifier = prefix + ':';
    m_uris[index].closer = "</" + m_uris[index].qualifier;
    m_uris[index].prefix = std::move(prefix);
}

void Normalizer::bind(View prefix, uint32_t index, Open &open)
{
    if (prefix.empty()) {
        m_defaultBound.push_back(index);
    } else {
        m_bindings.insert(prefix, {}).first->push_back(index);
        remember(prefix, index);
    }
    m_declared.push_back(prefix);
    ++open.declarations;
}

void Normalizer::undeclare(uint32_t count)
{
    for (; count; --count) {
        if (m_declared.back().empty()) {
            m_defaultBound.pop_back();
            m_declared.pop_back();
            continue;
        }
        const View prefix = m_declared.back();
        uint32_t index = unbound(prefix);
        m_bindings.update(prefix, [&index](std::vector<uint32_t> &bound) {
            bound.pop_back();
            if (!bound.empty())
                index = bound.back();
            return bound.empty();
        });
        remember(prefix, index);
        m_declared.pop_back();
    }
}

auto Normalizer::choosePrefix(View wanted) -> std::string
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

auto Normalizer::resolvePrefixed(View prefix) -> uint32_t
{
    if (prefix.empty())
        return UnboundIndex;
    // The last few prefixes looked up since the bindings last changed
    // (a type's and a nil's on every element), compared before hashed.
    Resolved &cached = resolvedSlot(prefix);
    if (cached.valid && cached.size == prefix.size()) {
        charge(prefix.size());
        if (cached.name() == prefix)
            return cached.index;
    }
    const std::vector<uint32_t> *found = m_bindings.find(prefix);
    const uint32_t index = found ? found->back() : unbound(prefix);
    remember(prefix, index);
    return index;
}

void Normalizer::remember(View prefix, uint32_t index)
{
    Resolved &slot = resolvedSlot(prefix);
    if (prefix.size() > MaxPrefixBytes) {
        // Where it would be kept, nothing of it stays.
        slot.valid = false;
        return;
    }
    charge(prefix.size());
    std::memcpy(slot.prefix, prefix.data(), prefix.size());
    slot.size = uint8_t(prefix.size());
    slot.index = index;
    slot.valid = true;
}

auto Normalizer::declaredUri(View value, View prefix) -> uint32_t
{
    DeclaredUri &same = uriSlot(value);
    if (same.valid && same.value.size() == value.size()) {
        charge(value.size());
        if (View(same.value) == value) {
            if (same.index != None)
                offerPrefix(same.index, prefix);
            return same.index;
        }
    }
    const uint32_t index = uriIndex(decodeView(value, m_decoded), prefix);
    if (value.size() <= MaxDeclaredBytes) {
        charge(value.size());
        same.value.assign(value.data(), value.size());
        same.index = index;
        same.valid = true;
    }
    return index;
}

auto Normalizer::resolvedSlot(View prefix) -> Resolved &
{
    return m_resolvedPrefixes[slotMix(prefix) % m_resolvedPrefixes.size()];
}

auto Normalizer::declaredSlot(View qname) -> Declared &
{
    return m_lastDeclarations[slotMix(qname) % m_lastDeclarations.size()];
}

auto Normalizer::uriSlot(View value) -> DeclaredUri &
{
    return m_declaredUris[slotMix(value) % m_declaredUris.size()];
}

auto Normalizer::elementName(const Tag &tag) -> Name
{
    Name n;
    n.local = tag.local;
    // No name is no name in the form either, under any default.
    if (tag.qname.empty())
        return n;
    n.uri = nameUri(tag.prefix, tag.prefixed, true);
    if (!tag.prefixed && n.uri != None) {
        offerFormDefault(n.uri);
        n.bare = n.uri == m_formDefault;
    }
    return n;
}

auto Normalizer::defaultMatters(const Tag &tag, const Name &name, bool qnameText) -> bool
{
    if ((!tag.prefixed && (name.bare || name.uri == None)) || qnameText || m_declaresDefault)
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
            if (byDefault == UnboundIndex) {
                byDefault = resolve(View(), false, true);
                offerFormDefault(byDefault);
            }
            if (byDefault == None || byDefault == m_formDefault)
                return true; // written without a prefix
        }
    }
    return false;
}

auto Normalizer::defaultDeclaration(uint32_t index) const -> View
{
    static constexpr View noDefault = " xmlns=\"\"";
    return index < m_uris.size() ? View(m_uris[index].asDefault) : noDefault;
}

void Normalizer::renderName(const Name &n, std::string &out) const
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

auto Normalizer::attributeRoles(uint32_t depth) -> const Meaning &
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
        a.name.uri = nameUri(a.prefix, a.prefixed, false);
        a.name.local = a.local;
        a.role = role(a, depth, m);
        if (a.role == Role::Other && !otherName(a.name))
            a.role = Role::Dropped;
    }
    // Names that differ in their prefixes alone, the runtime takes both;
    // the form, writing one prefix for a namespace, keeps the first.
    std::string key;
    repeats([](const Attribute &a) { return written(a.role) && a.name.uri != None; },
            [](const Attribute &a, const Attribute &b, std::size_t &cost) {
                cost = std::min(a.local.size(), b.local.size()) + 1;
                return b.name.uri == a.name.uri && b.local == a.local;
            },
            [this, &key](const Attribute &a) -> View { return View(key = nameKey(a.name.uri, a.local)); },
            [](Attribute &a) { return a.role = Role::Dropped, true; });
    return m;
}

auto Normalizer::nilAttribute(const Attribute &a) const -> bool
{
    const Uri *u = uriOf(a.name.uri);
    return u && u->instance && (a.local == "nil" || a.local == "null");
}

auto Normalizer::role(const Attribute &a, uint32_t depth, Meaning &m) const -> Role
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

auto Normalizer::localReference(const Attribute &a) const -> bool
{
    if (!a.hasValue || a.value.empty())
        return false;
    if (a.value[0] != '&')
        return a.value[0] == '#';
    const std::string v = decode(a.value);
    return !v.empty() && v[0] == '#';
}

auto Normalizer::noteIdRole(const Attribute &a, Meaning &m) const -> Role
{
    m.hasId = true;
    m.id = decode(a.value);
    if (m.id.size() > IdBytes) {
        m.wholeId = m.id;
        m.id.resize(IdBytes);
    }
    return Role::Id;
}

auto Normalizer::noteRefRole(const Attribute &a, Meaning &m, bool href) const -> Role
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

// A name by its namespace, as the maps of names key it: its local part and
// the namespace's number, apart.
auto Normalizer::nameKey(uint32_t uri, View local) const -> std::string
{
    std::string key(local);
    key += '\0';
    key += std::to_string(uri);
    charge(key.size());
    return key;
}

auto Normalizer::otherName(const Name &n) -> bool
{
    const std::string key = nameKey(n.uri, n.local);
    if (m_otherNames.find(key))
        return true;
    if (m_otherNames.size() >= MaxOtherNames)
        return false;
    m_memory += EntryBytes + key.size();
    m_otherNames.insert(key, 0);
    return true;
}

auto Normalizer::renderAttributes(std::string &out, bool withoutNil, std::size_t *count) -> std::size_t
{
    std::size_t names = 0;
    for (const Attribute &a : m_attributes) {
        if (!written(a.role) || (withoutNil && nilAttribute(a)))
            continue;
        if (count)
            ++*count;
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

auto Normalizer::rewriteQName(View raw, bool attribute, std::string &out) -> bool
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
    // In a text the runtime keeps a QName under xml as it came, whatever
    // the reply binds xml to.
    if (!attribute && prefixed && prefix == "xml")
        return false;
    out.assign(raw.data(), lead);
    Name n;
    n.uri = nameUri(prefix, prefixed, true);
    n.local = local;
    if (!prefixed)
        offerFormDefault(n.uri);
    n.bare = !prefixed && n.uri == m_formDefault;
    renderName(n, out);
    out.append(token.data() + qname.size(), token.size() - qname.size());
    out.append(raw.data() + end, raw.size() - end);
    return true;
}

auto Normalizer::rewriteQNameText(View raw, std::string &out) -> bool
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

void Normalizer::escapeInto(View text, char quote, std::string &out) const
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

} // namespace
} // namespace SoapReplyForm
