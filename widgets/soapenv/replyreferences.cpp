// Ids and references resolved, and the form put together with each value copied where it is referred to.

#include "replynormalizer.h"

namespace SoapReplyForm {
namespace {

auto Normalizer::noteId(const std::string &id, const std::string &whole, bool independent) -> uint32_t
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

auto Normalizer::noteReference(const std::string &ref, const std::string &whole) -> uint32_t
{
    const uint32_t slot = uint32_t(m_refs.size());
    charge(ref.size());
    m_refs.push_back(ref);
    if (!whole.empty())
        m_wholeRefs.emplace_back(slot, whole);
    spend(EntryBytes + ref.size() + whole.size());
    return slot;
}

auto Normalizer::whole(const std::vector<std::pair<uint32_t, std::string>> &wholes, uint32_t n) const -> const std::string *
{
    const auto at = std::lower_bound(wholes.begin(), wholes.end(), n,
                                     [](const std::pair<uint32_t, std::string> &w, uint32_t k) { return w.first < k; });
    charge(64);
    return at != wholes.end() && at->first == n ? &at->second : nullptr;
}

auto Normalizer::sameText(uint32_t slot, uint32_t target) const -> bool
{
    const std::string *ref = whole(m_wholeRefs, slot);
    const std::string *id = whole(m_wholeIds, target);
    if (!ref || !id)
        return !ref && !id;
    charge(std::min(ref->size(), id->size()));
    return *ref == *id;
}

void Normalizer::resolveReferences()
{
    m_resolved.assign(m_refs.size(), Resolution());
    const uint32_t *found = nullptr;
    for (std::size_t i = 0; i < m_refs.size(); ++i) {
        const std::string &ref = m_refs[i];
        charge(1);
        // A run of references to one value (a list's members sharing it)
        // is compared with the one before, not hashed again.
        const bool again = i && ref.size() == m_refs[i - 1].size()
            && (charge(ref.size()), ref == m_refs[i - 1]);
        if (!again)
            found = m_ids.find(ref);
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

void Normalizer::record(const std::string &rendered, std::size_t nameLength, std::size_t names, bool empty, uint32_t ref, bool bareNone, uint32_t site, uint32_t target, bool nil, Open &open)
{
    Recorded r;
    r.kind = Event::Start;
    r.empty = empty;
    r.at = uint32_t(m_pool.size());
    r.length = uint32_t(rendered.size());
    r.nameLength = uint32_t(nameLength);
    r.names = uint32_t(names);
    r.ref = ref;
    r.bareNone = bareNone;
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
        m_valuesWithDefault = m_valuesWithDefault || t.context != None;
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

void Normalizer::spend(std::size_t bytes)
{
    m_memory += bytes;
    withinLimit();
}

auto Normalizer::pieceOf(uint32_t slot, View ownAttributes, std::size_t ownNames, uint32_t site, bool bareNone) const
    -> Piece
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
    piece.start = t.start;
    piece.value = &m_recorded[t.start];
    piece.attributes = pool(t.plainAttributes, t.plainLength);
    piece.names = piece.value->names;
    // Its content takes the default namespace it was written in: said
    // where the place it goes has another, and only there.
    if (t.context == site && t.declares)
        piece.attributes.remove_prefix(defaultDeclaration(t.context).size());
    else if (t.context != site && !t.declares)
        piece.declaration = defaultDeclaration(t.context);
    // Its element's name, without a prefix in no namespace, would take
    // that default: under the form's prefix of none it keeps its meaning.
    if (bareNone && t.context != None && m_noNamespace != None)
        piece.qualifier = m_uris[m_noNamespace].qualifier;
    return piece;
}

auto Normalizer::endName(View name) -> View
{
    std::size_t i = 0;
    while (i < name.size() && !(Classes.of[static_cast<unsigned char>(name[i])] & EndsEndName))
        ++i;
    return name.substr(0, i);
}

auto Normalizer::referring(View name, const Piece &piece, const Count &content) -> Count
{
    Count count;
    openReferring(name, piece, count);
    if (filled(piece)) {
        count += content;
        writeEnd(name, count, piece.qualifier);
    }
    return count;
}

auto Normalizer::measure() -> Count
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
                    count = referring(nameOf(r), pieceOf(r.ref, attributesOf(r), r.names, r.site, r.bareNone),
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
    for (std::size_t i = 0; i < m_splices.size(); ++i) {
        const Splice &s = m_splices[i];
        charge(1);
        const uint32_t t = m_resolved[s.ref].target;
        if (t != None)
            measureValue(t);
        add(total, referring(s.name, pieceOf(s.ref, s.attributes, Uncounted, s.site, m_bareNoneSplices[i]), t == None ? Count() : m_sizes[t]));
    }
    return total;
}

auto Normalizer::idMarks() const -> std::vector<std::pair<std::size_t, uint32_t>>
{
    charge(m_targets.size());
    std::vector<std::pair<std::size_t, uint32_t>> marks;
    for (const Target &t : m_targets) {
        if (t.bodyAt != SIZE_MAX)
            marks.emplace_back(t.bodyAt, t.group);
    }
    return marks;
}

auto Normalizer::idMark(uint32_t group) -> std::string
{
    return std::string(" ") + MarkId + "=\"" + (group ? std::to_string(group) : std::string()) + "\"";
}

void Normalizer::assemble(bool faulted, std::string &out, std::vector<Text> &texts)
{
    resolveReferences();
    if (m_bareNoneReferrers && m_valuesWithDefault)
        noNamespace(View());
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
    // The prefix bound to no namespace last: read again, the form makes it
    // where a name first needs it, after all the root declares.
    for (std::size_t u = 0; u < m_uris.size(); ++u) {
        if (u != m_rootDefault && u != m_noNamespace)
            declare(m_uris[u]);
    }
    if (m_noNamespace != None)
        declare(m_uris[m_noNamespace]);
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
    for (std::size_t i = 0; i < m_splices.size(); ++i) {
        const Splice &s = m_splices[i];
        for (; mark < marks.size() && marks[mark].first <= s.at; ++mark) {
            copyTo(marks[mark].first);
            write += idMark(marks[mark].second);
        }
        copyTo(s.at);
        expand(s, m_bareNoneSplices[i], write);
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

void Normalizer::expand(const Splice &s, bool bareNone, Write &out)
{
    const Piece piece = pieceOf(s.ref, s.attributes, Uncounted, s.site, bareNone);
    openReferring(s.name, piece, out);
    if (!filled(piece))
        return;
    noteRecordText(piece.start, out.out.size());
    // The contents kept of the elements copied end where their end tags
    // are written.
    const auto end = [this, &out](uint32_t start, View name, View qualifier) {
        closeRecordText(start, out.out.size());
        writeEnd(name, out, qualifier);
    };
    struct Frame
    {
        uint32_t at, end, closer;
        View qualifier; // the closer's
    };
    std::vector<Frame> frames;
    const uint32_t start = piece.start;
    frames.push_back(Frame{start + 1, piece.value->end, None, View()});
    while (!frames.empty()) {
        charge(1);
        Frame &f = frames.back();
        if (f.at == f.end) {
            if (f.closer != None)
                end(m_recorded[f.end].end, nameOf(m_recorded[f.closer]), f.qualifier);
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
            end(r.end, nameOf(m_recorded[r.end]), View());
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
            const Piece inner = pieceOf(r.ref, attributesOf(r), r.names, r.site, r.bareNone);
            openReferring(nameOf(r), inner, out);
            if (filled(inner)) {
                const uint32_t innerStart = inner.start;
                noteRecordText(innerStart, out.out.size());
                frames.push_back(Frame{innerStart + 1, inner.value->end, index, inner.qualifier});
            }
            break;
        }
    }
    end(start, s.name, piece.qualifier);
}

} // namespace
} // namespace SoapReplyForm
