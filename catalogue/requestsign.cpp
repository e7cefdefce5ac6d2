/*
 * Hashes a text in place to its MD5 as hex digits. signRequest first copies the concatenation into
 * the buffer, then hashes it as a C string.
 */
#include "requestsign.h"

#include "fixedtext.h"
#include "md5context.h"

#include <cstring>

bool requestMd5Hex(char* buffer, int length)
{
    if (!buffer || length < 0)
        return false;
    const int n = length == 0 ? int(std::strlen(buffer)) : length;
    Md5Context md5;
    if (!md5.init())
        return false;
    md5.update(buffer, n);
    md5.finalize();
    const QByteArray hex = md5.digest().toHex();
    if (hex.size() != 32)
        return false;
    std::memcpy(buffer, hex.constData(), 32);
    buffer[32] = '\0';
    return true;
}

bool signRequest(char* buffer, std::size_t size, const QByteArray& concatenation)
{
    // 33 bytes: 32 hex digits plus the terminating zero that requestMd5Hex writes.
    if (!buffer || size < 33)
        return false;
    FixedText::copy(buffer, size, concatenation);
    return requestMd5Hex(buffer, 0);
}
