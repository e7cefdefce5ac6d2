#ifndef SYSTEMCLOCK_H
#define SYSTEMCLOCK_H

#include "rxexport.h"

#include <QDateTime>
#include <QString>

// The computer's clock. Setting it goes to systemd-timedated over the system
// bus, which refuses while automatic time synchronisation is on or the user
// may not set the time; that refusal is the failure the caller sees.
class RXWIDGETS_TEST_EXPORT SystemClock
{
public:
    class Backend
    {
    public:
        virtual ~Backend();
        virtual QDateTime currentLocalTime() = 0;
        virtual bool setLocalTime(const QDateTime& localTime) = 0;
    };

    static QDateTime currentLocalTime();
    static bool setLocalTime(const QDateTime& localTime);
    // The reason of the last failed set in this process, for diagnostics.
    static QString lastError();

    // Test seam: replaces the real clock (null restores it). Not owned.
    static void setBackend(Backend* backend);

private:
    SystemClock() = delete;
};

#endif
