#ifndef PARALLELINDEXES_H
#define PARALLELINDEXES_H

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Calls work(i) once for every i in [0, count) on helper threads started
// at once, while the caller goes on with other work; other threads with
// time to spare may help(). finish() lets the caller take what is left and
// returns when every call has returned. Indexes go out in small batches,
// so a slow one does not hold the others up. work must be safe to call
// from several threads at once.
class BackgroundIndexes
{
public:
    BackgroundIndexes(int count, int helpers, std::function<void(int)> work);
    ~BackgroundIndexes();
    BackgroundIndexes(const BackgroundIndexes&) = delete;
    BackgroundIndexes& operator=(const BackgroundIndexes&) = delete;

    // Takes batches until none is left; from any thread.
    void help();

    void finish();

    // Helper threads worth starting besides the caller, at most wanted.
    static int helpersFor(int wanted);

private:
    const int m_count;
    const std::function<void(int)> m_work;
    std::atomic<int> m_next{ 0 };
    std::vector<std::thread> m_helpers;
    std::mutex m_lock;
    std::condition_variable m_allDone;
    int m_done = 0;
};

#endif
