/*
 * Hashes request texts with MD5 into hex digits, and builds web-service endpoints from a site, a
 * port and a service name.
 */
#include "requestsigner.h"

#include "md5context.h"

#include <cstring>

bool RequestSigner::md5Hex(char* text, int length)
{
    if (!text || length < 0)
        return false;
    Md5Context md5;
    if (!md5.init())
        return false;
    // Length 0 hashes up to the first zero byte, so a buffer that starts with a zero hashes as the
    // empty text.
    md5.update(text, length == 0 ? int(std::strlen(text)) : length);
    md5.finalize();
    const QByteArray hex = md5.digest().toHex();
    if (hex.size() != 32)
        return false;
    std::memcpy(text, hex.constData(), 32);
    text[32] = '\0';
    return true;
}

QByteArray RequestSigner::serviceEndpoint(const QString& site, int port, const char* service)
{
    QString base = site;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (port > 0 && port != 80) {
        // The port goes behind the host, before any path of the site.
        const int schemeEnd = base.indexOf(QLatin1String("://"));
        const int hostStart = schemeEnd >= 0 ? schemeEnd + 3 : 0;
        int hostEnd = base.indexOf(QLatin1Char('/'), hostStart);
        if (hostEnd < 0)
            hostEnd = base.size();
        if (!base.mid(hostStart, hostEnd - hostStart).contains(QLatin1Char(':')))
            base.insert(hostEnd, QLatin1Char(':') + QString::number(port));
    }
    return base.toUtf8() + "/services/" + service;
}
