#ifndef FIXEDTEXT_H
#define FIXEDTEXT_H

#include <QByteArray>
#include <QString>

#include <cstddef>

// The records of the catalogue keep their texts as NUL-terminated UTF-8 in
// fixed buffers. These helpers are the only way texts go in and out: a text
// that does not fit is cut at the last whole UTF-8 character, and the buffer
// is always terminated.
namespace FixedText {

// Copies at most size-1 bytes of utf8 (never a partial character), then
// zero-fills the rest of the buffer. Returns false when the text was cut.
bool copy(char* buffer, std::size_t size, const QByteArray& utf8);

// copy(buffer, size, bytes(source, sourceSize)) without the allocation.
bool copyText(char* buffer, std::size_t size, const char* source, std::size_t sourceSize);

// The text up to the first NUL, or the whole buffer when it has none.
QByteArray bytes(const char* buffer, std::size_t size);

template <std::size_t N>
inline bool set(char (&buffer)[N], const QByteArray& utf8)
{
    return copy(buffer, N, utf8);
}

// set() of a NUL-terminated text (null: empty) that reads no more of it than
// fits: a long text costs no more than the buffer.
template <std::size_t N>
inline bool setText(char (&buffer)[N], const char* text)
{
    return copyText(buffer, N, text, text ? qstrnlen(text, N) : 0);
}

template <std::size_t N>
inline bool set(char (&buffer)[N], const QString& text)
{
    return copy(buffer, N, text.toUtf8());
}

template <std::size_t N>
inline QString text(const char (&buffer)[N])
{
    return QString::fromUtf8(bytes(buffer, N));
}

template <std::size_t N>
inline bool isEmpty(const char (&buffer)[N])
{
    return buffer[0] == '\0';
}

} // namespace FixedText

#endif
