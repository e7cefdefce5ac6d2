/*
 * Forwards each window operation to one backend, chosen on every call: the one set through
 * setBackend or, when none is set, a local-socket backend built once on first use. Calls that take
 * a handle return false for a null handle and never reach the backend. registerWindowMessage keeps
 * a shared text table in the runtime folder, guarded by a lock file, and numbers each name by its
 * line position.
 */
#include "windowsystem.h"

#include "localsocketwindows.h"
#include "runtimedir.h"

#include <QAtomicPointer>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>

namespace {

// Null means the local-socket backend is used. Release on store and acquire on load let a backend
// set in one thread be seen fully built in another.
QAtomicPointer<WindowSystem::Backend> g_backend(nullptr);

// Numbers run from 0xC000 for the first name; 0x4000 names end at 0xFFFF, so the fifth name gets
// 0xC004.
const quint32 FirstRegisteredMessage = 0xC000;
const int MaxRegisteredMessages = 0x4000;

} // namespace

WindowSystem::Backend::~Backend() = default;

WindowSystem::Backend* WindowSystem::backend()
{
    if (Backend* b = g_backend.loadAcquire())
        return b;
    // Built on the first call that finds no override, then reused for every later call.
    static LocalSocketWindows real;
    return &real;
}

void WindowSystem::setBackend(Backend* b)
{
    g_backend.storeRelease(b);
}

WindowHandle WindowSystem::findWindow(const QString& title)
{
    if (title.isEmpty())
        return WindowHandle();
    return backend()->find(title);
}

QList<WindowHandle> WindowSystem::topLevelWindows()
{
    return backend()->topLevelWindows();
}

bool WindowSystem::postMessage(const WindowHandle& window, quint32 message, quint64 wParam, qint64 lParam)
{
    return !window.isNull() && backend()->post(window, message, wParam, lParam);
}

bool WindowSystem::broadcastMessage(quint32 message, quint64 wParam, qint64 lParam)
{
    // An empty runtime path means no window can be listed. The results of the single posts are not
    // collected, so true only says the listing ran.
    if (RuntimeDir::path().isEmpty())
        return false;
    Backend* b = backend();
    for (const WindowHandle& w : b->topLevelWindows())
        b->post(w, message, wParam, lParam);
    return true;
}

bool WindowSystem::sendCopyData(const WindowHandle& window, quint64 wParam, quint64 dwData,
                                const QByteArray& data, qint64* result)
{
    // A null result pointer is replaced by a local, so a backend can always write its answer.
    qint64 ignored = 0;
    return !window.isNull() && backend()->sendCopyData(window, wParam, dwData, data, result ? result : &ignored);
}

bool WindowSystem::raiseWindow(const WindowHandle& window)
{
    return !window.isNull() && backend()->raise(window);
}

bool WindowSystem::hideWindow(const WindowHandle& window)
{
    return !window.isNull() && backend()->hide(window);
}

quint32 WindowSystem::registerWindowMessage(const QString& name)
{
    if (name.isEmpty())
        return 0;
    const QString table = RuntimeDir::filePath(QStringLiteral("registered-messages"), QStringLiteral(".txt"));
    if (table.isEmpty())
        return 0;

    // One name per line, numbered by position; shared by every program of
    // this user, so the lock serialises readers and the writer.
    QLockFile lock(table + QStringLiteral(".lock"));
    // A stale time of 0 turns off stale-lock detection, so a lock left behind is not taken over;
    // tryLock gives up after 5 seconds and the call returns 0.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(5000))
        return 0;

    QStringList names;
    QFile in(table);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly))
            return 0;
        names = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Index i is the number minus 0xC000: with lines "a" and "b", looking up "B" gives i = 1 and
    // returns 0xC001.
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return FirstRegisteredMessage + quint32(i);
    }
    // A line break inside the name would split it into two entries on the next read.
    if (names.size() >= MaxRegisteredMessages || name.contains(QLatin1Char('\n')))
        return 0;

    names.append(name);
    // QSaveFile writes to a temporary file and replaces the table only on commit, so a reader
    // never sees half a table.
    QSaveFile out(table);
    if (!out.open(QIODevice::WriteOnly))
        return 0;
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    out.write(names.join(QLatin1Char('\n')).toUtf8() + '\n');
    if (!out.commit())
        return 0;
    // The new name was appended last, so its index is size - 1.
    return FirstRegisteredMessage + quint32(names.size() - 1);
}
