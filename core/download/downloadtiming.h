#ifndef DOWNLOADTIMING_H
#define DOWNLOADTIMING_H

#include <QAtomicInt>

// The download worker's clock: the step of its stall detection (a step
// without data abandons the transfer) and its sleeps before the first task
// and while paused. Tests shorten them; nothing else should.
class DownloadTiming
{
public:
    static const int DefaultStepMs = 20000;
    static const int DefaultSleepMs = 1000;

    static int stepMs();
    static int sleepMs();

    // Sleeps ms in short slices; false as soon as stop is set.
    static bool sleepUnlessStopped(const QAtomicInt& stop, int ms);

    // Slices begun by every sleeper so far. Tests wait for it to grow to
    // know that a worker sleeps, or went round its pause loop, rather than
    // waiting for a time and hoping it did.
    static quint64 slicesSlept();

    // Both must be positive; others are ignored.
    static void set(int stepMs, int sleepMs);
    static void restoreDefaults();
};

#endif
