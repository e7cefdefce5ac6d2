/*
 * A flag guarded by one mutex and a condition variable: set() wakes all waiters, reset() only
 * clears the flag, and wait() loops until the flag is true or the deadline passes.
 */
#include "manualresetevent.h"

#include <QDeadlineTimer>

ManualResetEvent::ManualResetEvent(bool initiallySet)
    : m_set(initiallySet)
{
}

ManualResetEvent::~ManualResetEvent() = default;

void ManualResetEvent::set()
{
    QMutexLocker lock(&m_lock);
    m_set = true;
    m_changed.wakeAll();
}

void ManualResetEvent::reset()
{
    QMutexLocker lock(&m_lock);
    m_set = false;
}

bool ManualResetEvent::isSet() const
{
    QMutexLocker lock(&m_lock);
    return m_set;
}

bool ManualResetEvent::wait(int timeoutMs)
{
    // The deadline starts before the lock is taken, so time spent waiting for the mutex counts
    // against timeoutMs.
    QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
    QMutexLocker lock(&m_lock);
    // Wake-ups without a set() are possible; the flag decides.
    while (!m_set) {
        // On time-out the flag is read once more under the lock, so a set() that races the
        // deadline still yields true.
        if (!m_changed.wait(&m_lock, deadline))
            return m_set;
    }
    return true;
}
