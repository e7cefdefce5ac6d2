#ifndef FAKENETWORKBACKEND_H
#define FAKENETWORKBACKEND_H

#include "networkstate.h"

#include <QMutex>
#include <QString>
#include <QStringList>

// For tests: fixed answers, and a record of the hosts asked about.
class FakeNetworkBackend : public NetworkBackend
{
public:
    bool isNetworkAlive() override;
    bool canConnect(const QString& host, quint16 port, int timeoutMs) override;

    void setAlive(bool alive);
    void setReachable(bool reachable);
    QStringList checkedAddresses() const; // "host:port", in order

private:
    mutable QMutex m_lock;
    bool m_alive = true;
    bool m_reachable = true;
    QStringList m_checked;
};

#endif
