#ifndef SOAPREPLYCURSOR_H
#define SOAPREPLYCURSOR_H

// The one way the form reads bytes of a reply (or of a part of it): a
// position that only moves on, and every byte a step passes over or a
// search looks at charged to the meter as the step is taken, in one charge
// per step. Nothing else holds the reply's address, so no loop can read it
// beside the cursor, and a new one cannot go in uncharged: the bytes the
// cursor has passed (its position) are a floor of the form's work.
//
// Meter: anything with charge(std::size_t) that may throw to stop the form.
// Header only: each deliverable compiles its own copy.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Its steps are a few instructions each, taken for every token: kept
// inline where the reader takes them.
#define SOAPREPLYCURSOR_STEP __attribute__((always_inline)) inline

namespace SoapReplyForm {

template <typename Meter>
class Cursor
{
public:
    using View = std::string_view;

    Cursor(View bytes, Meter &meter)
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
    SOAPREPLYCURSOR_STEP View takeWhile(Keep keep)
    {
        const std::size_t from = m_at;
        std::size_t i = m_at;
        while (i < m_size && keep(static_cast<unsigned char>(m_data[i])))
            ++i;
        charge(i - from + (i < m_size));
        m_at = i;
        return View(m_data + from, i - from);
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
    SOAPREPLYCURSOR_STEP View takeUntil(char c, std::size_t end = View::npos)
    {
        const std::size_t from = m_at;
        m_at = find(c, end);
        return View(m_data + from, m_at - from);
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

    // The bytes passed from a position on (charged as they were passed).
    SOAPREPLYCURSOR_STEP View since(std::size_t from) const { return View(m_data + from, m_at - from); }

    // Bytes the cursor has passed, looked at again: charged again.
    SOAPREPLYCURSOR_STEP View span(std::size_t from, std::size_t to) const
    {
        charge(to - from);
        return View(m_data + from, to - from);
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
