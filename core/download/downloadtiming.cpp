/*
 * Keeps the worker's step and sleep lengths in process-wide atomics that set() changes only for
 * positive values, and sleeps in slices of at most SliceMs, checking the stop flag before each
 * slice and counting every slice begun.
 */
#include "downloadtiming.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>

namespace {
// How soon a sleeping worker sees a stop.
const int SliceMs = 50;
std::atomic<int> g_stepMs(DownloadTiming::DefaultStepMs);
std::atomic<int> g_sleepMs(DownloadTiming::DefaultSleepMs);
std::atomic<quint64> g_slices(0);
} // namespace

int DownloadTiming::stepMs()
{
    return g_stepMs.load();
}

int DownloadTiming::sleepMs()
{
    return g_sleepMs.load();
}

void DownloadTiming::set(int stepMs, int sleepMs)
{
    if (stepMs > 0)
        g_stepMs.store(stepMs);
    if (sleepMs > 0)
        g_sleepMs.store(sleepMs);
}

void DownloadTiming::restoreDefaults()
{
    g_stepMs.store(DefaultStepMs);
    g_sleepMs.store(DefaultSleepMs);
}

bool DownloadTiming::sleepUnlessStopped(const QAtomicInt& stop, int ms)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (stop.loadAcquire())
            return false;
        // The remaining time comes from the timer, so ms 120 sleeps about 50, 50, then 20. An ms
        // of 0 or less returns true at once, unless stop is already set.
        const qint64 left = ms - timer.elapsed();
        if (left <= 0)
            return true;
        g_slices.fetch_add(1);
        QThread::msleep(ulong(qMin<qint64>(left, SliceMs)));
    }
}

quint64 DownloadTiming::slicesSlept()
{
    return g_slices.load();
}
