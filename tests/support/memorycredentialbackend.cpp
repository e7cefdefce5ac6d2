/*
 * Keeps secrets in a hash keyed by service and account, under a mutex, and fails every call with
 * Unavailable while switched off.
 */
#include "memorycredentialbackend.h"

#include <QMutexLocker>

CredentialBackend::Status MemoryCredentialBackend::read(const QString& service, const QString& account, QString* secret)
{
    QMutexLocker lock(&m_lock);
    if (!m_available)
        return Unavailable;
    // The newline between the parts keeps pairs apart, so service "ab" with account "c" and "a"
    // with "bc" get different keys.
    const auto it = m_entries.constFind(service + QLatin1Char('\n') + account);
    if (it == m_entries.constEnd())
        return NotFound;
    // A null pointer makes the read a check for presence only.
    if (secret)
        *secret = it.value();
    return Ok;
}

CredentialBackend::Status MemoryCredentialBackend::write(const QString& service, const QString& account, const QString& secret)
{
    QMutexLocker lock(&m_lock);
    if (!m_available)
        return Unavailable;
    m_entries.insert(service + QLatin1Char('\n') + account, secret);
    return Ok;
}

CredentialBackend::Status MemoryCredentialBackend::remove(const QString& service, const QString& account)
{
    QMutexLocker lock(&m_lock);
    if (!m_available)
        return Unavailable;
    // NotFound when nothing was stored under that service and account.
    return m_entries.remove(service + QLatin1Char('\n') + account) ? Ok : NotFound;
}

void MemoryCredentialBackend::setAvailable(bool available)
{
    QMutexLocker lock(&m_lock);
    m_available = available;
}

int MemoryCredentialBackend::entryCount() const
{
    QMutexLocker lock(&m_lock);
    return m_entries.size();
}
