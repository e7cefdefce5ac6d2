#ifndef REQUESTSIGNER_H
#define REQUESTSIGNER_H

#include <QByteArray>
#include <QString>

// What every request of TavroDiag is signed and addressed with.
class RequestSigner
{
public:
    // MD5 of length bytes of text (or up to its terminating zero when length
    // is 0), written over the start of text as 32 lower-case hex digits and a
    // zero. text must hold at least 33 bytes. False leaves text unchanged.
    // Safe from any thread: every call has its own digest state.
    static bool md5Hex(char* text, int length);

    // The web-service endpoint: site (with its port when it is not 80)
    // followed by "/services/" and the service name.
    static QByteArray serviceEndpoint(const QString& site, int port, const char* service);
};

#endif
