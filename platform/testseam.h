#ifndef TESTSEAM_H
#define TESTSEAM_H

#include "rxexport.h"

#include <mutex>
#include <utility>

// A fault a test injects into the code it tests: one value (a hook, limits
// to act under) that a test sets from its own thread while the code reads a
// copy of it on any other. Default-constructed: no fault. Its setter is
// marked RXWIDGETS_TEST_SEAM, so an installed library never exports it.
template <typename T>
class TestSeam
{
public:
    void set(T value)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_value = std::move(value);
    }
    // A copy: a hook runs outside the lock, so it may set the seam itself.
    T get() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_value;
    }

private:
    mutable std::mutex m_lock;
    T m_value{};
};

#endif
