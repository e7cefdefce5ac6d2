#ifndef MEMORYCREDENTIALBACKEND_H
#define MEMORYCREDENTIALBACKEND_H

#include "credentialstore.h"

#include <QHash>
#include <QMutex>
#include <QString>

// A keyring in process memory, injected with CredentialStore::setBackend.
class MemoryCredentialBackend : public CredentialBackend
{
public:
    Status read(const QString& service, const QString& account, QString* secret) override;
    Status write(const QString& service, const QString& account, const QString& secret) override;
    Status remove(const QString& service, const QString& account) override;

    // Makes every later call answer Unavailable, as a machine without keyring.
    void setAvailable(bool available);
    int entryCount() const;

private:
    mutable QMutex m_lock;
    QHash<QString, QString> m_entries;
    bool m_available = true;
};

#endif
