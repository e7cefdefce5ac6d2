#include "downloadtiming.h"

#include <atomic>

namespace {
std::atomic<int> g_stepMs(DownloadTiming::DefaultStepMs);
std::atomic<int> g_sleepMs(DownloadTiming::DefaultSleepMs);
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
