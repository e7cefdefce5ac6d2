#include "md5context.h"

#include <QAtomicInt>

namespace {
QAtomicInt g_available(1);
} // namespace

Md5Context::Md5Context()
    : m_hash(QCryptographicHash::Md5)
{
}

bool Md5Context::init()
{
    if (!g_available.loadAcquire())
        return false;
    m_hash.reset();
    m_digest.clear();
    m_started = true;
    return true;
}

void Md5Context::update(const char* data, int length)
{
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
}
