/*
 * Wraps the in-memory keyring so that each read, write and remove made off the application's main
 * thread returns Unavailable before touching the store, letting a test show that keyring calls are
 * sent to the GUI thread.
 */
#ifndef GUIONLYKEYRING_H
#define GUIONLYKEYRING_H

#include "memorycredentialbackend.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

// A keyring in memory that, like the desktop's, answers only in the GUI
// thread; counts its reads.
class GuiOnlyKeyring : public MemoryCredentialBackend
{
public:
    Status read(const QString& service, const QString& account, QString* secret) override
    {
        if (QThread::currentThread() != qApp->thread())
            return Unavailable;
        // Counts only reads that pass the thread check, refused ones are not counted.
        ++reads;
        return MemoryCredentialBackend::read(service, account, secret);
    }
    Status write(const QString& service, const QString& account, const QString& secret) override
    {
        if (QThread::currentThread() != qApp->thread())
            return Unavailable;
        return MemoryCredentialBackend::write(service, account, secret);
    }
    Status remove(const QString& service, const QString& account) override
    {
        if (QThread::currentThread() != qApp->thread())
            return Unavailable;
        return MemoryCredentialBackend::remove(service, account);
    }

    std::atomic<int> reads{ 0 };
};

#endif
