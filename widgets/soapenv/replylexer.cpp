// The reply lexed as the runtime lexes it: the prolog, tags, texts.

#include "replynormalizer.h"

namespace SoapReplyForm {
namespace {

auto Normalizer::toNextTag(Markup &kind) -> Stop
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

auto Normalizer::referencesHold(std::size_t end) -> bool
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

auto Normalizer::lexStartTag(Tag &tag) -> Stop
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
    bool twice = false;
    repeats([](const Attribute &) { return true; },
            [](const Attribute &a, const Attribute &b, std::size_t &cost) {
                cost = std::min(a.qname.size(), b.qname.size()) + 1;
                return a.qname == b.qname;
            },
            [](const Attribute &a) { return a.qname; },
            [&twice](Attribute &) { return twice = true, false; });
    if (twice)
        return Stop::Fault;
    return Stop::Done;
}

auto Normalizer::lexValue(Attribute &a) -> bool
{
    const std::size_t valueAt = m_in.at();
    const char quote = a.quote;
    const uint8_t stops = quote == '"' ? EndsDoubleQuoted : EndsSingleQuoted;
    bool markupInWindows = false;
    // The value ends at the first quote no reference takes in; without
    // one before the reply ends, the runtime reads no value.
    for (;;) {
        m_in.takeWhile([stops](unsigned char c) { return !(Classes.of[c] & stops); });
        if (m_in.atEnd())
            return false;
        if (m_in.is(quote))
            break;
        if (m_in.is('<')) {
            // Whether the runtime reads the value to a quote: a '<' in it
            // opens a comment, section or instruction to the runtime,
            // which may hold the quote.
            m_in.advance(1);
            skipBlanks(m_in);
            if (m_in.atEnd() || m_in.is(quote) || m_in.is('!') || m_in.is('?') || m_in.is('/'))
                return false;
            continue;
        }
        const Entity e = entity(m_in);
        if (m_in.atEnd())
            return false;
        markupInWindows = markupInWindows || e.markup;
    }
    const std::size_t quoteAt = m_in.at();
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

auto Normalizer::splitWork(View qname, View prefix, bool prefixed) -> std::size_t
{
    return prefixed ? prefix.size() + 1 : qname.size();
}

void Normalizer::split(View qname, View &prefix, View &local, bool &prefixed)
{
    const std::size_t colon = qname.find(':');
    prefixed = colon != View::npos;
    prefix = prefixed ? qname.substr(0, colon) : View();
    local = prefixed ? qname.substr(colon + 1) : qname;
}

auto Normalizer::readDocument() -> Stop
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

auto Normalizer::unicodeDocument(In prolog) -> bool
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

auto Normalizer::startTag(std::size_t tagAt) -> Stop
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
    const bool bareNone = ref != None && !tag.prefixed && name.uri == None && nameLength > 0;
    m_bareNoneReferrers = m_bareNoneReferrers || bareNone;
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
    std::size_t attributes = 0;
    const std::size_t names = m_attributes.empty() ? 0 : renderAttributes(rendered, false, &attributes);
    if (written) {
        if (depth == 0) {
            if (nameLength)
                m_rootName.assign(rendered, 0, nameLength);
            else
                m_rootName = MarkRoot;
            m_rootAttributes.assign(rendered, nameLength, View::npos);
            m_rootEmpty = tag.empty;
        } else if (ref != None) {
            m_splices.push_back(
                Splice{m_body.size(), ref, site, rendered.substr(0, nameLength), rendered.substr(nameLength)});
            m_bareNoneSplices.push_back(bareNone);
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
        // Each copy of a value is read again: its attributes are looked up
        // in the runtime's list of attributes for each (written once here,
        // they are the reply's own).
        record(rendered, nameLength, names + attributes, tag.empty, ref, bareNone, site, target, meaning.nil, open);
    if (depth == 0)
        m_rootSeen = true;
    if (tag.empty)
        undeclare(open.declarations);
    else
        m_stack.push_back(open);
    withinLimit();
    return Stop::Done;
}

auto Normalizer::endTag() -> Stop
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

void Normalizer::writeEndTag(const Open &open, std::string &out)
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

void Normalizer::text(std::size_t begin, std::size_t end)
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

} // namespace
} // namespace SoapReplyForm
