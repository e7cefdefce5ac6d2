#ifndef SOAPREPLYCURSOR_H
#define SOAPREPLYCURSOR_H

// The one way the form reads bytes of a reply (or of a part of it, or of
// a buffer it made of them): a position that only moves on, and every byte a
// step passes over or a search looks at charged to the meter as the step is
// taken, in one charge per step. What a step hands out is Bytes, not a
// plain view: bytes looked at again only through steps that charge the same
// meter (a cursor over them, a comparison, a search, a copy the Bytes make
// themselves into a string or the form's pool, the form's maps, which
// charge their own hashing and comparing), and as a plain view only in
// windows of a few bytes (Bytes::window). No step hands them whole to code
// of the caller's. So a walk over the reply, however it is nested, is
// charged as it goes, and a loop added over bytes taken from the cursor
// shows in the work: the bytes the cursor has passed (its position) are a
// floor of the form's work. Every Bytes has its meter: there are none
// without one (no default), so any of them, an empty one too, can be
// walked. (A buffer the form makes of them, a decoded value say, is its own
// std::string: it is walked as Bytes over it, taken(); nothing in the type
// keeps a loop off it, replynormalizer.h.)
//
// Meter: anything with charge(std::size_t) that may throw to stop the form.
// Header only: each deliverable compiles its own copy.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "replypool.h"

// Its steps are a few instructions each, taken for every token: kept
// inline where the reader takes them.
#define SOAPREPLYCURSOR_STEP __attribute__((always_inline)) inline

namespace SoapReplyForm {

template <typename Meter>
class Cursor;

// Bytes a cursor has passed (or the form's own, made of them), to be looked
// at again only through charged steps, each charged to the meter they were
// made with.
template <typename Meter>
class Bytes
{
public:
    using View = std::string_view;
    static constexpr std::size_t npos = View::npos;

    Bytes() = delete;
    Bytes(View bytes, Meter &meter)
        : m_data(bytes.data()), m_size(bytes.size()), m_meter(&meter)
    {
    }

    // Where the bytes are and how many: no byte looked at.
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    Bytes substr(std::size_t at, std::size_t n = npos) const
    {
        at = std::min(at, m_size);
        return Bytes(m_data + at, std::min(n, m_size - at), *m_meter);
    }

    // A cursor over them: each step charged.
    SOAPREPLYCURSOR_STEP Cursor<Meter> walk() const { return Cursor<Meter>(View(m_data, m_size), *m_meter); }

    // Compared with a name of the form's own (a literal): no more bytes
    // looked at than it has, so not charged.
    template <std::size_t N>
    SOAPREPLYCURSOR_STEP bool is(const char (&name)[N]) const
    {
        return m_size == N - 1 && !std::memcmp(m_data, name, N - 1);
    }

    // Compared with other bytes: those compared charged.
    SOAPREPLYCURSOR_STEP bool operator==(View other) const
    {
        if (other.size() != m_size)
            return false;
        charge(m_size);
        return !std::memcmp(m_data, other.data(), m_size);
    }
    SOAPREPLYCURSOR_STEP bool operator!=(View other) const { return !(*this == other); }
    SOAPREPLYCURSOR_STEP bool operator==(const Bytes &other) const { return *this == other.plain(); }
    SOAPREPLYCURSOR_STEP bool operator!=(const Bytes &other) const { return !(*this == other.plain()); }

    // The first and last byte: one look each.
    SOAPREPLYCURSOR_STEP unsigned char front() const
    {
        m_meter->charge(1);
        return static_cast<unsigned char>(m_data[0]);
    }
    SOAPREPLYCURSOR_STEP unsigned char back() const
    {
        m_meter->charge(1);
        return static_cast<unsigned char>(m_data[m_size - 1]);
    }

    // Where the first c is (npos: none): the bytes looked at charged, as a
    // cursor's search charges them.
    SOAPREPLYCURSOR_STEP std::size_t find(char c) const
    {
        // (No object is larger: said for the compiler's sake.)
        if (m_size > std::size_t(PTRDIFF_MAX))
            __builtin_unreachable();
        const void *hit = m_size ? std::memchr(m_data, c, m_size) : nullptr;
        const std::size_t at = hit ? std::size_t(static_cast<const char *>(hit) - m_data) : m_size;
        charge(at + (at < m_size));
        return at < m_size ? at : npos;
    }

    // Copied out: each byte charged.
    SOAPREPLYCURSOR_STEP void appendTo(std::string &out) const
    {
        if (!m_size)
            return;
        charge(m_size);
        out.append(m_data, m_size);
    }
    std::string str() const
    {
        charge(m_size);
        return std::string(m_data, m_size);
    }

    // Copied into the pool: each byte charged. Their number there.
    SOAPREPLYCURSOR_STEP uint32_t appendTo(BytePool &pool) const
    {
        charge(m_size);
        return pool.append(plain());
    }

    // Their first bytes, no more than Most, as a plain view, each charged:
    // a window of a few (a reference's, a short prefix) for code that reads
    // a view. No more of them is had so, so a loop over it is over no more
    // than Most bytes.
    template <std::size_t Most>
    SOAPREPLYCURSOR_STEP View window() const
    {
        const std::size_t n = std::min(m_size, Most);
        charge(n);
        return View(m_data, n);
    }

private:
    // The maps of the form take their keys as they are: they charge their
    // own looks (keyedmap.h).
    template <typename>
    friend class KeyedMap;

    Bytes(const char *data, std::size_t size, Meter &meter)
        : m_data(data), m_size(size), m_meter(&meter)
    {
    }
    View plain() const { return View(m_data, m_size); }
    // (Nothing to charge, nothing asked of the meter.)
    SOAPREPLYCURSOR_STEP void charge(std::size_t n) const
    {
        if (n)
            m_meter->charge(n);
    }

    const char *m_data;
    std::size_t m_size;
    Meter *m_meter; // never null: each constructor takes a meter
};

template <typename Meter>
class Cursor
{
public:
    using View = std::string_view;
    using Taken = Bytes<Meter>;

    SOAPREPLYCURSOR_STEP Cursor(View bytes, Meter &meter)
        : m_data(bytes.data()), m_size(bytes.size()), m_meter(&meter)
    {
    }

    std::size_t at() const { return m_at; }
    std::size_t size() const { return m_size; }
    bool atEnd() const { return m_at >= m_size; }

    // The byte at the position (the cursor not at its end): looked at, and
    // charged when the cursor passes it.
    SOAPREPLYCURSOR_STEP unsigned char peek() const { return static_cast<unsigned char>(m_data[m_at]); }
    SOAPREPLYCURSOR_STEP bool is(char c) const { return m_at < m_size && m_data[m_at] == c; }

    // Whether s comes next: its bytes compared, charged.
    SOAPREPLYCURSOR_STEP bool startsWith(View s) const
    {
        const std::size_t n = std::min(s.size(), m_size - m_at);
        charge(n);
        return n == s.size() && !std::memcmp(m_data + m_at, s.data(), n);
    }

    // Past s where it comes next.
    SOAPREPLYCURSOR_STEP bool skip(View s)
    {
        if (!startsWith(s))
            return false;
        m_at += s.size();
        return true;
    }

    SOAPREPLYCURSOR_STEP void advance(std::size_t n)
    {
        n = std::min(n, m_size - m_at);
        charge(n);
        m_at += n;
    }

    // Past the bytes for which keep(c) holds; the bytes passed, in one charge
    // with the one that stopped it.
    template <typename Keep>
    SOAPREPLYCURSOR_STEP Taken takeWhile(Keep keep)
    {
        const std::size_t from = m_at;
        std::size_t i = m_at;
        while (i < m_size && keep(static_cast<unsigned char>(m_data[i])))
            ++i;
        charge(i - from + (i < m_size));
        m_at = i;
        return Taken(View(m_data + from, i - from), *m_meter);
    }

    // Where the next c lies before the position end (or end), looked for
    // without moving: the bytes looked at charged.
    SOAPREPLYCURSOR_STEP std::size_t find(char c, std::size_t end) const
    {
        end = std::min(end, m_size);
        if (m_at >= end)
            return end;
        // (No object is larger: said for the compiler's sake.)
        if (end - m_at > std::size_t(PTRDIFF_MAX))
            __builtin_unreachable();
        const void *hit = std::memchr(m_data + m_at, c, end - m_at);
        const std::size_t found = hit ? std::size_t(static_cast<const char *>(hit) - m_data) : end;
        charge(found - m_at + (found < end));
        return found;
    }

    // Up to the next c before end (or to end): what was passed over.
    SOAPREPLYCURSOR_STEP Taken takeUntil(char c, std::size_t end = View::npos)
    {
        const std::size_t from = m_at;
        m_at = find(c, end);
        return Taken(View(m_data + from, m_at - from), *m_meter);
    }

    // Past the next s; false (at the end) where there is none.
    bool skipPast(View s)
    {
        const std::size_t at = View(m_data, m_size).find(s, m_at);
        const std::size_t to = at == View::npos ? m_size : at + s.size();
        charge(to - m_at);
        m_at = to;
        return at != View::npos;
    }

    // The bytes passed from a position on (charged as they were passed;
    // looked at again, charged again).
    SOAPREPLYCURSOR_STEP Taken since(std::size_t from) const { return Taken(View(m_data + from, m_at - from), *m_meter); }

    // Bytes the cursor has passed, between two positions.
    SOAPREPLYCURSOR_STEP Taken span(std::size_t from, std::size_t to) const
    {
        return Taken(View(m_data + from, to - from), *m_meter);
    }

    // A cursor over bytes it has passed, for a second reading of them
    // charged as the first.
    Cursor over(std::size_t from, std::size_t to) const
    {
        return Cursor(View(m_data + from, to - from), *m_meter);
    }

private:
    SOAPREPLYCURSOR_STEP void charge(std::size_t n) const
    {
        m_meter->charge(n);
    }

    const char *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
    Meter *m_meter;
};

} // namespace SoapReplyForm

#undef SOAPREPLYCURSOR_STEP

#endif
