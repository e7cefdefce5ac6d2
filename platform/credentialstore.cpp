#include "credentialstore.h"

#include <QAtomicInt>
#include <QAtomicPointer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QElapsedTimer>
#include <QSemaphore>

#include <functional>
#include <memory>

#include <qt5keychain/keychain.h>

namespace {

// Upper bound on one keyring round trip; a keyring that does not answer in
// time counts as unreachable rather than freezing a login.
const int KeyringTimeoutMs = 10000;

class KeychainBackend : public CredentialBackend
{
public:
    Status read(const QString& service, const QString& account, QString* secret) override
    {
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setKey(account);
        QString text;
        const Status s = run(job, &text);
        if (s == Ok && secret)
            *secret = text;
        return s;
    }

    Status write(const QString& service, const QString& account, const QString& secret) override
    {
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setKey(account);
        job->setTextData(secret);
        return run(job, nullptr);
    }

    Status remove(const QString& service, const QString& account) override
    {
        auto* job = new QKeychain::DeletePasswordJob(service);
        job->setKey(account);
        return run(job, nullptr);
    }

private:
    // Runs the job to its end in a local event loop. The job deletes itself;
    // on a time-out it is left to finish on its own. QtKeychain queues its
    // jobs on one object of the GUI thread, so jobs are only made there.
    Status run(QKeychain::Job* job, QString* textOut)
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() != app->thread()) {
            delete job;
            return Unavailable;
        }
        job->setAutoDelete(true);
        job->setInsecureFallback(false);

        QEventLoop loop;
        Status result = Unavailable;
        bool finished = false;
        QString text;
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* j) {
            finished = true;
            switch (j->error()) {
            case QKeychain::NoError:
                result = Ok;
                if (auto* r = qobject_cast<QKeychain::ReadPasswordJob*>(j))
                    text = r->textData();
                break;
            case QKeychain::EntryNotFound:
                result = NotFound;
                break;
            case QKeychain::NoBackendAvailable:
            case QKeychain::NotImplemented:
            case QKeychain::OtherError: // what a session without keyring daemon answers
                result = Unavailable;
                break;
            default:
                result = Failed;
                break;
            }
            loop.quit();
        });
        QTimer::singleShot(KeyringTimeoutMs, &loop, &QEventLoop::quit);
        job->start();
        if (!finished)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!finished) {
            QObject::disconnect(job, nullptr, &loop, nullptr);
            return Unavailable;
        }
        if (textOut)
            *textOut = text;
        return result;
    }
};

QAtomicPointer<CredentialBackend> g_backend(nullptr);
QAtomicInt g_unavailableSeen(0); // 0 never, 1 seen and not told, 2 told

// The stop flag of a thread whose calls are relayed to the GUI thread.
thread_local const std::atomic<bool>* t_relayStop = nullptr;
const std::atomic<bool> g_neverStop(false);

bool offGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() != app->thread();
}

// QtKeychain must be driven from the GUI thread; other threads get no
// keyring (they never need a password) and no notice is raised for them,
// unless they relay their calls to the GUI thread.
bool keyringOutOfReach()
{
    if (g_backend.loadAcquire() || t_relayStop)
        return false;
    return offGuiThread();
}

CredentialBackend* backend()
{
    if (CredentialBackend* b = g_backend.loadAcquire())
        return b;
    static KeychainBackend keychain;
    return &keychain;
}

// Runs a keyring call in the GUI thread when this thread relays, waiting in
// short steps so that a stop request or the time-out ends the wait. The
// call's state is shared, so an abandoned call finishes harmlessly.
CredentialBackend::Status relayed(const std::function<CredentialBackend::Status(QString*)>& call, QString* text)
{
    if (!t_relayStop || !offGuiThread())
        return call(text);
    struct State
    {
        QSemaphore done;
        CredentialBackend::Status status = CredentialBackend::Unavailable;
        QString text;
    };
    auto state = std::make_shared<State>();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state, call] {
            state->status = call(&state->text);
            state->done.release();
        },
        Qt::QueuedConnection);
    QElapsedTimer waited;
    waited.start();
    while (!state->done.tryAcquire(1, 50)) {
        if (t_relayStop->load() || waited.elapsed() > KeyringTimeoutMs)
            return CredentialBackend::Unavailable;
    }
    if (text)
        *text = state->text;
    return state->status;
}

} // namespace

CredentialBackend::~CredentialBackend() = default;

const char* const CredentialStore::Service = "Orbel";

CredentialBackend::Status CredentialStore::note(CredentialBackend::Status s)
{
    if (s == CredentialBackend::Unavailable)
        g_unavailableSeen.testAndSetOrdered(0, 1);
    return s;
}

CredentialBackend::Status CredentialStore::read(const QString& account, QString* secret)
{
    if (account.isEmpty())
        return CredentialBackend::NotFound;
    if (keyringOutOfReach())
        return CredentialBackend::Unavailable;
    return note(relayed([account](QString* text) { return backend()->read(QLatin1String(Service), account, text); },
                        secret));
}

CredentialBackend::Status CredentialStore::write(const QString& account, const QString& secret)
{
    if (account.isEmpty())
        return CredentialBackend::Failed;
    if (keyringOutOfReach())
        return CredentialBackend::Unavailable;
    return note(relayed(
        [account, secret](QString*) { return backend()->write(QLatin1String(Service), account, secret); }, nullptr));
}

CredentialBackend::Status CredentialStore::remove(const QString& account)
{
    if (account.isEmpty())
        return CredentialBackend::NotFound;
    if (keyringOutOfReach())
        return CredentialBackend::Unavailable;
    return note(
        relayed([account](QString*) { return backend()->remove(QLatin1String(Service), account); }, nullptr));
}

bool CredentialStore::exists(const QString& account)
{
    QString ignored;
    return read(account, &ignored) == CredentialBackend::Ok;
}

bool CredentialStore::takeUnavailableNotice()
{
    return g_unavailableSeen.testAndSetOrdered(1, 2);
}

void CredentialStore::setBackend(CredentialBackend* b)
{
    g_backend.storeRelease(b);
}

CredentialStore::RelayToGuiThread::RelayToGuiThread(const std::atomic<bool>* stop)
    : m_previous(t_relayStop)
{
    t_relayStop = stop ? stop : &g_neverStop;
}

CredentialStore::RelayToGuiThread::~RelayToGuiThread()
{
    t_relayStop = m_previous;
}
