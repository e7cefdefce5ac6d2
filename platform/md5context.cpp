/*
 * MD5 over QCryptographicHash with an init, update and finalize life cycle; two process-wide
 * atomics, shared by every instance, let tests make init() fail at once or after a set number of
 * successful calls.
 */
#include "md5context.h"

#include <QAtomicInt>

namespace {
QAtomicInt g_available(1);
QAtomicInt g_initsLeft(-1); // below zero: no limit
} // namespace

Md5Context::Md5Context()
    : m_hash(QCryptographicHash::Md5)
{
}

bool Md5Context::init()
{
    if (!g_available.loadAcquire())
        return false;
    // A compare-and-swap loop takes one call from the budget, and a negative count skips the loop
    // as no limit; after setAvailableFor(2), two inits succeed and the third sees 0 and fails.
    for (int left = g_initsLeft.loadAcquire(); left >= 0; left = g_initsLeft.loadAcquire()) {
        if (left == 0)
            return false;
        if (g_initsLeft.testAndSetOrdered(left, left - 1))
            break;
    }
    m_hash.reset();
    m_digest.clear();
    m_started = true;
    return true;
}

void Md5Context::update(const char* data, int length)
{
    // Data passed before init() or after finalize() is dropped.
    if (m_started && data && length > 0)
        m_hash.addData(data, length);
}

void Md5Context::finalize()
{
    if (!m_started)
        return;
    m_digest = m_hash.result();
    m_started = false;
}

void Md5Context::setAvailable(bool available)
{
    g_available.storeRelease(available ? 1 : 0);
    g_initsLeft.storeRelease(-1);
}

void Md5Context::setAvailableFor(int inits)
{
    g_available.storeRelease(1);
    g_initsLeft.storeRelease(inits < 0 ? -1 : inits);
}
