#include "parallelindexes.h"

#include <QThread>

#include <system_error>

namespace {
constexpr int Batch = 16;
}

BackgroundIndexes::BackgroundIndexes(int count, int helpers, std::function<void(int)> work)
    : m_count(qMax(0, count))
    , m_work(std::move(work))
{
    const int batches = (m_count + Batch - 1) / Batch;
    // The caller takes a share too, so one batch needs no helper.
    const int wanted = qMin(helpers, batches - 1);
    for (int t = 0; t < wanted; ++t) {
        try {
            m_helpers.emplace_back([this] { help(); });
        } catch (const std::system_error&) {
            break; // fewer threads than asked: the ones there share the rest
        }
    }
}

BackgroundIndexes::~BackgroundIndexes()
{
    finish();
}

void BackgroundIndexes::finish()
{
    help();
    for (std::thread& helper : m_helpers)
        helper.join();
    m_helpers.clear();
    // Batches taken by threads that only helped may still be running.
    std::unique_lock<std::mutex> guard(m_lock);
    m_allDone.wait(guard, [this] { return m_done == m_count; });
}

int BackgroundIndexes::helpersFor(int wanted)
{
    return qMax(0, qMin(wanted, QThread::idealThreadCount() - 1));
}

void BackgroundIndexes::help()
{
    for (;;) {
        const int begin = m_next.fetch_add(Batch, std::memory_order_relaxed);
        if (begin >= m_count)
            return;
        const int end = qMin(m_count, begin + Batch);
        for (int i = begin; i < end; ++i)
            m_work(i);
        std::lock_guard<std::mutex> guard(m_lock);
        m_done += end - begin;
        if (m_done == m_count)
            m_allDone.notify_all();
    }
}
