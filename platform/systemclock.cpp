/*
 * Sends SystemClock's static calls to a replaceable backend. When a test has installed one, that
 * backend is used; otherwise a function-local TimedatedClock reads Qt's local time and sets the
 * time with a blocking SetTime call to timedated on the system bus. Each failure records a text
 * under a mutex, and lastError returns that text.
 */
#include "systemclock.h"

#include <QAtomicPointer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutex>

namespace {

const int BusTimeoutMs = 10000;

QMutex g_errorLock;
QString g_lastError;

void noteError(const QString& error)
{
    QMutexLocker lock(&g_errorLock);
    g_lastError = error;
}

class TimedatedClock : public SystemClock::Backend
{
public:
    QDateTime currentLocalTime() override { return QDateTime::currentDateTime(); }

    bool setLocalTime(const QDateTime& localTime) override
    {
        if (!localTime.isValid()) {
            noteError(QStringLiteral("invalid time"));
            return false;
        }
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) {
            noteError(QStringLiteral("system bus not reachable"));
            return false;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
            QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("SetTime"));
        // Microseconds since the epoch (UTC), absolute, no password prompt.
        call << qint64(localTime.toMSecsSinceEpoch() * 1000) << false << false;
        // Blocks the calling thread for up to BusTimeoutMs (10 s). A timeout comes back as an
        // error reply and is recorded like a refusal.
        const QDBusMessage reply = bus.call(call, QDBus::Block, BusTimeoutMs);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            noteError(reply.errorName() + QStringLiteral(": ") + reply.errorMessage());
            return false;
        }
        return true;
    }
};

QAtomicPointer<SystemClock::Backend> g_backend(nullptr);

SystemClock::Backend* backend()
{
    // loadAcquire pairs with storeRelease in setBackend, so a backend set on one thread is seen
    // fully built on others. Null falls through to the real clock.
    if (SystemClock::Backend* b = g_backend.loadAcquire())
        return b;
    static TimedatedClock real;
    return &real;
}

} // namespace

SystemClock::Backend::~Backend() = default;

QDateTime SystemClock::currentLocalTime()
{
    return backend()->currentLocalTime();
}

bool SystemClock::setLocalTime(const QDateTime& localTime)
{
    return backend()->setLocalTime(localTime);
}

QString SystemClock::lastError()
{
    QMutexLocker lock(&g_errorLock);
    return g_lastError;
}

void SystemClock::setBackend(Backend* b)
{
    g_backend.storeRelease(b);
}
