/*
 * Moves texts into and out of fixed char buffers, NUL-terminating and zero-filling them and never
 * splitting a UTF-8 character.
 */
#include "fixedtext.h"

#include <cstring>

namespace FixedText {

bool copy(char* buffer, std::size_t size, const QByteArray& utf8)
{
    if (!buffer || size == 0)
        return false;
    std::size_t n = std::size_t(utf8.size());
    // Stop at an embedded NUL: the buffer could not tell it from the end.
    const void* nul = std::memchr(utf8.constData(), 0, n);
    if (nul)
        n = std::size_t(static_cast<const char*>(nul) - utf8.constData());
    bool whole = !nul;
    // Example: "ab" followed by a 3-byte character, with size 4. n starts at 3; byte 3 is a
    // continuation byte, so n drops to 2, the lead byte. Only "ab" is copied, and the call returns
    // false.
    if (n > size - 1) {
        n = size - 1;
        // Back off continuation bytes so no character is split.
        while (n > 0 && (static_cast<unsigned char>(utf8.at(int(n))) & 0xC0) == 0x80)
            --n;
        whole = false;
    }
    std::memcpy(buffer, utf8.constData(), n);
    // The rest of the buffer is zeroed, so no earlier contents remain after the text.
    std::memset(buffer + n, 0, size - n);
    return whole;
}

bool copyText(char* buffer, std::size_t size, const char* source, std::size_t sourceSize)
{
    if (buffer && size > 0 && source) {
        const void* nul = std::memchr(source, 0, sourceSize);
        const std::size_t n = nul ? std::size_t(static_cast<const char*>(nul) - source) : sourceSize;
        // A source that ends in a NUL within sourceSize and fits is moved directly. Anything else
        // goes through copy, which cuts it at a whole character.
        if (nul && n <= size - 1) {
            std::memmove(buffer, source, n);
            std::memset(buffer + n, 0, size - n);
            return true;
        }
    }
    return copy(buffer, size, bytes(source, sourceSize));
}

QByteArray bytes(const char* buffer, std::size_t size)
{
    if (!buffer)
        return QByteArray();
    const void* nul = std::memchr(buffer, 0, size);
    const std::size_t n = nul ? std::size_t(static_cast<const char*>(nul) - buffer) : size;
    return QByteArray(buffer, int(n));
}

} // namespace FixedText
