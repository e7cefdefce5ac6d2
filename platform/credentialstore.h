#ifndef CREDENTIALSTORE_H
#define CREDENTIALSTORE_H

#include "rxcommonexport.h"

#include <QString>

#include <atomic>

// Remembered passwords live in the user's keyring, never in settings.dat:
// one entry per account name under the service "Orbel". Both deliverables
// read and write the same entries. The keyring is reached from the GUI
// thread only; elsewhere it answers Unavailable.
class RXCOMMON_EXPORT CredentialBackend
{
public:
    enum Status {
        Ok,          // done (read: found)
        NotFound,    // read or remove: no entry
        Unavailable, // no keyring reachable
        Failed       // keyring answered with an error
    };

    virtual ~CredentialBackend();
    virtual Status read(const QString& service, const QString& account, QString* secret) = 0;
    virtual Status write(const QString& service, const QString& account, const QString& secret) = 0;
    virtual Status remove(const QString& service, const QString& account) = 0;
};

class RXCOMMON_EXPORT CredentialStore
{
public:
    static const char* const Service; // "Orbel"

    static CredentialBackend::Status read(const QString& account, QString* secret);
    static CredentialBackend::Status write(const QString& account, const QString& secret);
    static CredentialBackend::Status remove(const QString& account);
    // "Remember me" shows ticked when an entry exists.
    static bool exists(const QString& account);

    // True exactly once per process after the keyring was found unreachable,
    // so the user is told once that passwords are not remembered.
    static bool takeUnavailableNotice();

    // Test seam: replaces the keyring backend (null restores it). Not owned.
    RXCOMMON_TEST_SEAM static void setBackend(CredentialBackend* backend);

    // While an object lives, the keyring calls of its thread (not the GUI
    // thread) are carried out in the GUI thread. The caller waits at most
    // the keyring time-out, and gives up (Unavailable) as soon as *stop is
    // true, so a GUI thread that waits for this thread cannot deadlock it.
    class RelayToGuiThread
    {
    public:
        explicit RelayToGuiThread(const std::atomic<bool>* stop);
        ~RelayToGuiThread();

    private:
        const std::atomic<bool>* m_previous;
    };

private:
    static CredentialBackend::Status note(CredentialBackend::Status s);
};

#endif
