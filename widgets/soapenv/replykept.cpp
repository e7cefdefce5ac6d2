// Contents kept as they came, for the readers that take an element as a text.

#include "replynormalizer.h"

namespace SoapReplyForm {
namespace {

// Reads the content alone, with a default vocabulary and default limits, so a caller gets
// appendText's handling of character references without a whole reply. The unicode flag decides
// whether references past 0xFFFF become UTF-8.
auto Normalizer::asWritten(View content, bool unicode) -> std::string
{
    const Vocabulary vocabulary;
    const Limits limits;
    Normalizer n(content.data(), content.size(), vocabulary, limits);
    n.m_utf8 = unicode;
    std::string out;
    n.appendText(content, out);
    return out;
}

// Called for each end tag with the closed element and the span of its end tag. When the parent is
// still compared byte for byte, written holds the end tag the form writes. An empty written skips
// that comparison.
void Normalizer::keepContent(const Open &open, std::size_t tagAt, std::size_t end, View written)
{
    Open &parent = m_stack.back();
    if (!written.empty())
        parent.rewritten = end - tagAt != written.size() || m_in.span(tagAt, end) != written;
    // A parent stays unrewritten only while each child's end tag matches byte for byte and no
    // child was rewritten itself.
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
    // After the pop, a stack of two means the element just closed sat directly below the Body or
    // Header. Its queued texts, nested ones included, are laid out together.
    if (depth == 2)
        keepPending();
}

void Normalizer::keepPending()
{
    if (m_pending.empty())
        return;
    const std::size_t n = m_pending.size();
    std::vector<uint32_t> owner(n), rawAt(n);
    // Pendings are pushed as elements close, so an enclosing element comes after those inside it.
    // Walking back, k keeps the current owner while it ends after that owner's content starts. For
    // example, an inner element at index 0 spans [10,20) and an outer one at index 1 spans [5,30).
    // Both get owner 1.
    for (std::size_t k = n, current = n; k-- > 0;) {
        if (current == n || m_pending[k].end <= m_pending[current].contentAt)
            current = k;
        owner[k] = uint32_t(current);
    }
    const std::size_t before = m_raw.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Pending &q = m_pending[k];
        // Only owners are copied into m_raw, and nested contents point into their owner's copy. In
        // the example, the inner span starts at rawAt[1] + (10 - 5) and is 10 long.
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

auto Normalizer::appendText(View raw, std::string &out, bool inText) const -> std::size_t
{
    charge(raw.size()); // written
    std::size_t names = 0;
    In in(raw, m_meter);
    while (!in.atEnd()) {
        // In a text a '<' also stops, so markup is copied as it came. In an attribute value only
        // '&' stops.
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
        // Closed entities, and anything that is not a valid character reference, are copied as
        // they came.
        if (e.closed
            || !characterReference(in.span(at, std::min(in.size(), at + CharacterReferenceBytes)), length, c)) {
            out += in.since(at);
            continue;
        }
        in.advance(at + length - in.at());
        // A valid reference below 0x10000 is written as &#x with four uppercase digits, so &#65;
        // becomes &#x0041;. Above that, it becomes UTF-8 bytes only in a UTF-8 document and is
        // kept as written otherwise.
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

auto Normalizer::namesIn(View raw) const -> std::size_t
{
    In in(raw, m_meter);
    return namesIn(in);
}

// ref starts at the '&'. It needs "&#", at least one digit, a ';' inside the window and an XML
// character no larger than 0x10FFFF. On "&#x41;" the digits end at 5, so length is 6 and c is
// 0x41.
auto Normalizer::characterReference(View ref, std::size_t &length, uint32_t &c) -> bool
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

// Opens a text that starts and ends at at. closeRecordText later sets its end.
auto Normalizer::noteText(std::size_t at, uint32_t index) -> uint32_t
{
    m_formTexts->push_back(Text{uint32_t(at), uint32_t(at), index});
    spend(sizeof(Text));
    return uint32_t(m_formTexts->size() - 1);
}

void Normalizer::noteRecordText(uint32_t record, std::size_t at)
{
    if (!m_recorded[record].kept)
        return;
    // The search is priced at the bit length of the list size, so 5 entries charge 3. The |1 keeps
    // clz away from zero. lower_bound needs m_recordTexts ordered by record.
    charge(64 - __builtin_clzll(m_recordTexts.size() | 1));
    const auto found = std::lower_bound(m_recordTexts.begin(), m_recordTexts.end(),
                                        std::make_pair(record, uint32_t(0)));
    if (found != m_recordTexts.end() && found->first == record)
        m_openTexts.push_back(noteText(at, found->second));
}

// m_openTexts works as a stack, so each close ends the text opened last.
void Normalizer::closeRecordText(uint32_t record, std::size_t at)
{
    if (!m_recorded[record].kept || m_openTexts.empty())
        return;
    (*m_formTexts)[m_openTexts.back()].end = uint32_t(at);
    m_openTexts.pop_back();
}

} // namespace
} // namespace SoapReplyForm
