#ifndef NETWORKSTATE_H
#define NETWORKSTATE_H

#include "rxexport.h"

#include <QString>
#include <QStringList>

// Answers "is there a network at all" and "can that host be reached".
class RXWIDGETS_TEST_EXPORT NetworkBackend
{
public:
    virtual ~NetworkBackend();
    // Some network interface other than loopback is up and running.
    virtual bool isNetworkAlive() = 0;
    // A TCP connection to host:port opens within timeoutMs.
    virtual bool canConnect(const QString& host, quint16 port, int timeoutMs) = 0;
};

class RXWIDGETS_TEST_EXPORT NetworkState
{
public:
    static const int DefaultTimeoutMs = 5000;

    static bool IsNetworkAlive();
    // address: "host", "host:port", "[v6]:port" or a URL such as
    // "http://host:port/path"; without a port, 80 (443 for https).
    // False for an address that names no host.
    static bool InternetCheckConnection(const QString& address, int timeoutMs = DefaultTimeoutMs);
    static bool parseAddress(const QString& address, QString* host, quint16* port);

    // Test seam: replaces the real backend (null restores it). Not owned.
    static void setBackend(NetworkBackend* backend);
};

#endif
