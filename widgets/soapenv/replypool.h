#ifndef REPLYPOOL_H
#define REPLYPOOL_H

// The pool of a reply's normal form (soapreplyform.h): the bytes it keeps to
// copy later (the values elements refer to). Header only, internal: each
// deliverable compiles its own copy.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace SoapReplyForm {

// Bytes kept to be copied later, each piece whole in one place, in chunks
// that stay where they are: nothing already kept is copied as the pool
// grows (a string doubling held its old bytes and twice as many at once,
// the reading's peak of memory). A piece of more than a quarter of a chunk
// has a block of its own size; the smaller fill the chunk open, which they
// leave less than a quarter unused. A piece is found by its number, as a
// string's bytes by their offset, its bytes numbered in a row: each chunk
// or block takes the numbers of whole chunks, at most four times the bytes
// kept (which the form's limit of memory holds). The pool copies what it
// is given and looks at nothing else: the form charges each copy where it
// makes it (Bytes::appendTo, or a charge beside the append).
class BytePool
{
public:
    using View = std::string_view;
    static constexpr std::size_t ChunkBytes = 64 * 1024;

    // Keeps a piece, a and b together: its number.
    uint32_t append(View a, View b = View())
    {
        const std::size_t n = a.size() + b.size();
        char *to;
        uint32_t at;
        if (n <= m_room) {
            to = m_next;
            at = m_nextAt;
            m_next += n;
            m_nextAt += uint32_t(n);
            m_room -= n;
        } else if (n > ChunkBytes / 4) {
            to = place(n);
            at = uint32_t((m_places.size() - 1) * ChunkBytes);
            // (The numbers past the first chunk's into the same block.)
            for (std::size_t i = ChunkBytes; i < n; i += ChunkBytes)
                m_places.push_back(to + i);
        } else {
            m_next = place(ChunkBytes);
            m_nextAt = uint32_t((m_places.size() - 1) * ChunkBytes);
            m_room = ChunkBytes;
            return append(a, b);
        }
        if (!a.empty())
            std::memcpy(to, a.data(), a.size());
        if (!b.empty())
            std::memcpy(to + a.size(), b.data(), b.size());
        return at;
    }

    // The piece of that number and length.
    View at(uint32_t at, std::size_t length) const
    {
        return length ? View(m_places[at / ChunkBytes] + at % ChunkBytes, length) : View();
    }

private:
    char *place(std::size_t n)
    {
        m_blocks.emplace_back(new char[n]);
        m_places.push_back(m_blocks.back().get());
        return m_places.back();
    }

    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<char *> m_places; // where each ChunkBytes of numbers is
    char *m_next = nullptr;       // in the chunk open
    uint32_t m_nextAt = 0;
    std::size_t m_room = 0;
};

} // namespace SoapReplyForm

#endif
