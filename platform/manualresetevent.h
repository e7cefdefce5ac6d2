#ifndef MANUALRESETEVENT_H
#define MANUALRESETEVENT_H

#include "rxexport.h"

#include <QMutex>
#include <QWaitCondition>

// An event that stays set until it is reset: every waiter passes while it is
// set. Safe to use from any thread.
class RXWIDGETS_TEST_EXPORT ManualResetEvent
{
public:
    explicit ManualResetEvent(bool initiallySet = false);
    ~ManualResetEvent();

    void set();   // wakes every waiter
    void reset();
    bool isSet() const;

    // True as soon as the event is set (at once when it already is), false
    // when timeoutMs passes first. A negative time-out waits without limit.
    bool wait(int timeoutMs = -1);

private:
    mutable QMutex m_lock;
    QWaitCondition m_changed;
    bool m_set;

    Q_DISABLE_COPY(ManualResetEvent)
};

#endif
