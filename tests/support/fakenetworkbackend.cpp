/*
 * Answers network checks with values the test sets, and logs each host and port asked about as
 * "host:port" whatever the answer; every member holds one mutex, so worker threads may probe while
 * the test reads.
 */
#include "fakenetworkbackend.h"

#include <QMutexLocker>

bool FakeNetworkBackend::isNetworkAlive()
{
    QMutexLocker lock(&m_lock);
    return m_alive;
}

bool FakeNetworkBackend::canConnect(const QString& host, quint16 port, int)
{
    QMutexLocker lock(&m_lock);
    m_checked.append(host + QLatin1Char(':') + QString::number(port));
    return m_reachable;
}

void FakeNetworkBackend::setAlive(bool alive)
{
    QMutexLocker lock(&m_lock);
    m_alive = alive;
}

void FakeNetworkBackend::setReachable(bool reachable)
{
    QMutexLocker lock(&m_lock);
    m_reachable = reachable;
}

QStringList FakeNetworkBackend::checkedAddresses() const
{
    QMutexLocker lock(&m_lock);
    return m_checked;
}
