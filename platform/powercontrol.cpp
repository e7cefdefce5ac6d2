/*
 * Static PowerControl calls forward to a backend: a test override if setBackend stored one, else a
 * LogindPower that makes blocking method calls on logind's Manager object over the system bus.
 * Capability checks call the matching Can method and read its answer; actions call PowerOff or
 * Reboot.
 */
#include "powercontrol.h"

#include <QAtomicPointer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

namespace {

// Each bus call blocks the calling thread for up to ten seconds.
const int BusTimeoutMs = 10000;

class LogindPower : public PowerControl::Backend
{
public:
    bool powerOff() override { return call(QStringLiteral("PowerOff")); }
    bool reboot() override { return call(QStringLiteral("Reboot")); }
    bool canPowerOff() override { return ask(QStringLiteral("CanPowerOff")); }
    bool canReboot() override { return ask(QStringLiteral("CanReboot")); }

private:
    static QDBusMessage managerCall(const QString& method)
    {
        return QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), method);
    }

    // logind answers "yes", "no", "challenge" (would need a password) or
    // "na"; only "yes" lets the request without a prompt through.
    static bool ask(const QString& method)
    {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
            return false;
        const QDBusMessage reply = bus.call(managerCall(method), QDBus::Block, BusTimeoutMs);
        // An error reply, a reply without arguments or any answer other than "yes" reads as false.
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && reply.arguments().first().toString() == QLatin1String("yes");
    }

    static bool call(const QString& method)
    {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
            return false;
        QDBusMessage msg = managerCall(method);
        msg << false; // no password prompt
        // Only an error reply counts as failure; any other reply type is taken as success.
        return bus.call(msg, QDBus::Block, BusTimeoutMs).type() != QDBusMessage::ErrorMessage;
    }
};

QAtomicPointer<PowerControl::Backend> g_backend(nullptr);

PowerControl::Backend* backend()
{
    if (PowerControl::Backend* b = g_backend.loadAcquire())
        return b;
    // Built on first use, and only when no override is set at that time.
    static LogindPower real;
    return &real;
}

} // namespace

PowerControl::Backend::~Backend() = default;

// The base default answers true, so a test backend need only implement powerOff and reboot.
bool PowerControl::Backend::canPowerOff()
{
    return true;
}

bool PowerControl::Backend::canReboot()
{
    return true;
}

bool PowerControl::canPowerOff()
{
    return backend()->canPowerOff();
}

bool PowerControl::canReboot()
{
    return backend()->canReboot();
}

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
