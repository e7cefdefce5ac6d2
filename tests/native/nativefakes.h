/*
 * Four backend classes for the window, process, clock and power interfaces record each call in
 * public members and answer from fields the test sets beforehand. A test can then inspect what
 * would have been done without touching real windows, processes, time or power. FakeWindows keeps
 * one calls list in call order for all four kinds of call, and callsOf filters it by kind.
 */
#ifndef NATIVEFAKES_H
#define NATIVEFAKES_H

#include "powercontrol.h"
#include "processlauncher.h"
#include "systemclock.h"
#include "windowsystem.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QStringList>

// Recording stand-ins for the harmful or outside parts of the platform layer.

class FakeWindows : public WindowSystem::Backend
{
public:
    // Fields that a kind of call does not use stay zero or empty, and copydata stores dwData in
    // lParam.
    struct Call {
        QString what; // "post", "copydata", "raise", "hide"
        QString title;
        quint32 message;
        quint64 wParam;
        qint64 lParam;
        QByteArray data;
    };

    QStringList titles; // the windows that exist
    QList<Call> calls;

    // A handle is built from the title alone, and a title missing from titles gives a
    // default-constructed handle.
    WindowHandle find(const QString& title) override
    {
        return titles.contains(title) ? WindowHandle(title) : WindowHandle();
    }
    QList<WindowHandle> topLevelWindows() override
    {
        QList<WindowHandle> all;
        for (const QString& t : titles)
            all.append(WindowHandle(t));
        return all;
    }
    // Posting always succeeds and does not check that the window is in titles.
    bool post(const WindowHandle& w, quint32 message, quint64 wParam, qint64 lParam) override
    {
        calls.append({ QStringLiteral("post"), w.title(), message, wParam, lParam, QByteArray() });
        return true;
    }
    bool sendCopyData(const WindowHandle& w, quint64 wParam, quint64 dwData, const QByteArray& data,
                      qint64* result) override
    {
        // result is written without a null check and is always 1.
        calls.append({ QStringLiteral("copydata"), w.title(), 0, wParam, qint64(dwData), data });
        *result = 1;
        return true;
    }
    bool raise(const WindowHandle& w) override
    {
        calls.append({ QStringLiteral("raise"), w.title(), 0, 0, 0, QByteArray() });
        return true;
    }
    bool hide(const WindowHandle& w) override
    {
        calls.append({ QStringLiteral("hide"), w.title(), 0, 0, 0, QByteArray() });
        return true;
    }

    // The recorded order is kept, so post, raise, post gives both posts from callsOf("post") in
    // that order.
    QList<Call> callsOf(const QString& what) const
    {
        QList<Call> out;
        for (const Call& c : calls)
            if (c.what == what)
                out.append(c);
        return out;
    }
};

class FakeProcesses : public ProcessLauncher::Backend
{
public:
    struct Start {
        QString program;
        QStringList arguments;
    };
    QList<Start> starts;
    // succeed sets only the return value. The start is recorded either way, and pid is filled
    // whenever it is given.
    bool succeed = true;

    bool startDetached(const QString& program, const QStringList& arguments, const QString&, qint64* pid) override
    {
        starts.append({ program, arguments });
        if (pid)
            *pid = 4242;
        return succeed;
    }
};

class FakeClock : public SystemClock::Backend
{
public:
    QDateTime now;
    QList<QDateTime> sets;
    // With answers {false, true}, the first set returns false, the second true, and any later one
    // true; every attempt is appended to sets.
    QList<bool> answers; // one per set; true when exhausted

    // setLocalTime does not change now, so the same time is read back after a set.
    QDateTime currentLocalTime() override { return now; }
    bool setLocalTime(const QDateTime& t) override
    {
        sets.append(t);
        return answers.isEmpty() ? true : answers.takeFirst();
    }
};

class FakePower : public PowerControl::Backend
{
public:
    int powerOffs = 0;
    int reboots = 0;
    // Both counters rise on every call, whether or not accept lets it succeed.
    bool accept = true;
    bool powerOff() override { ++powerOffs; return accept; }
    bool reboot() override { ++reboots; return accept; }
};

#endif
