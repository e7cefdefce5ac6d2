#ifndef REQUESTSIGN_H
#define REQUESTSIGN_H

#include <QByteArray>

#include <cstddef>

// Request signatures of the software queries: the MD5 of a call-specific
// concatenation ending with the login token, as 32 lower-case hex digits.
// Stands in for the login page's MD5 routine until the catalogue uses that.

// Replaces the text in buffer (the first length bytes, or the whole C string
// when length is 0) by the 32 hex digits of its MD5 and a terminating zero.
// The buffer holds at least 33 bytes. False, buffer unchanged, when the
// digest cannot be made.
bool requestMd5Hex(char* buffer, int length);

// Fills a signature buffer with the concatenation (cut to fit, zero-filled
// behind) and signs it in place. False when signing failed.
bool signRequest(char* buffer, std::size_t size, const QByteArray& concatenation);

#endif
