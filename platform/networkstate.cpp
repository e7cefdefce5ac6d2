/*
 * Static NetworkState calls go to a process-wide backend, the system one unless setBackend stored
 * an override; an address is parsed into host and port before the backend's blocking TCP check is
 * asked.
 */
#include "networkstate.h"

#include <QAtomicPointer>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QUrl>

namespace {

class SystemNetworkBackend : public NetworkBackend
{
public:
    bool isNetworkAlive() override
    {
        const auto all = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface& i : all) {
            const auto f = i.flags();
            // Any single interface that is up, running, not loopback and has at least one address
            // counts as a network.
            if ((f & QNetworkInterface::IsUp) && (f & QNetworkInterface::IsRunning)
                && !(f & QNetworkInterface::IsLoopBack) && !i.addressEntries().isEmpty())
                return true;
        }
        return false;
    }

    bool canConnect(const QString& host, quint16 port, int timeoutMs) override
    {
        // Blocking on purpose: asked from worker threads without event loop.
        QTcpSocket socket;
        socket.connectToHost(host, port);
        const bool ok = socket.waitForConnected(timeoutMs);
        // The socket is dropped at once; only whether the connection opened matters.
        socket.abort();
        return ok;
    }
};

SystemNetworkBackend g_system;
QAtomicPointer<NetworkBackend> g_override;

NetworkBackend* backend()
{
    NetworkBackend* b = g_override.loadAcquire();
    return b ? b : &g_system;
}

} // namespace

NetworkBackend::~NetworkBackend() = default;

bool NetworkState::parseAddress(const QString& address, QString* host, quint16* port)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return false;
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const int fallback = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    const int p = url.port(fallback);
    // An explicit ":0" gives 0 and is refused.
    if (p <= 0 || p > 65535)
        return false;
    if (host)
        *host = url.host();
    if (port)
        *port = quint16(p);
    return true;
}

bool NetworkState::IsNetworkAlive()
{
    return backend()->isNetworkAlive();
}

bool NetworkState::InternetCheckConnection(const QString& address, int timeoutMs)
{
    QString host;
    quint16 port = 0;
    if (!parseAddress(address, &host, &port))
        return false;
    return backend()->canConnect(host, port, timeoutMs);
}

void NetworkState::setBackend(NetworkBackend* b)
{
    g_override.storeRelease(b);
}
