/*
 * Runs one MD5 pass and fails when initialisation fails or the digest is not 16 bytes.
 */
#include "requestsign.h"

#include "md5context.h"

bool requestSignHex(const QByteArray& text, QByteArray* hex)
{
    Md5Context md5;
    if (!md5.init())
        return false;
    md5.update(text);
    md5.finalize();
    const QByteArray digest = md5.digest();
    if (digest.size() != 16)
        return false;
    if (hex)
        *hex = digest.toHex();
    return true;
}
