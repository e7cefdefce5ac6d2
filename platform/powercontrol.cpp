#include "powercontrol.h"

#include <QAtomicPointer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

namespace {

const int BusTimeoutMs = 10000;

class LogindPower : public PowerControl::Backend
{
public:
    bool powerOff() override { return call(QStringLiteral("PowerOff")); }
    bool reboot() override { return call(QStringLiteral("Reboot")); }

private:
    static bool call(const QString& method)
    {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
            return false;
        QDBusMessage msg = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), method);
        msg << false; // no password prompt
        return bus.call(msg, QDBus::Block, BusTimeoutMs).type() != QDBusMessage::ErrorMessage;
    }
};

QAtomicPointer<PowerControl::Backend> g_backend(nullptr);

PowerControl::Backend* backend()
{
    if (PowerControl::Backend* b = g_backend.loadAcquire())
        return b;
    static LogindPower real;
    return &real;
}

} // namespace

PowerControl::Backend::~Backend() = default;

bool PowerControl::powerOff()
{
    return backend()->powerOff();
}

bool PowerControl::reboot()
{
    return backend()->reboot();
}

void PowerControl::setBackend(Backend* b)
{
    g_backend.storeRelease(b);
}
