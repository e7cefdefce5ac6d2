#ifndef WINDOWSYSTEM_H
#define WINDOWSYSTEM_H

#include "rxexport.h"
#include "windowhandle.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Finding and messaging the top-level windows of the suite's programs.
// A window is found by its title; messages travel over a per-user local
// socket in the runtime folder (see WindowEndpoint for the receiving side).
class RXWIDGETS_TEST_EXPORT WindowSystem
{
public:
    class Backend
    {
    public:
        virtual ~Backend();
        virtual WindowHandle find(const QString& title) = 0;
        virtual QList<WindowHandle> topLevelWindows() = 0;
        // Queues the message; true when it was handed to the window.
        virtual bool post(const WindowHandle& window, quint32 message, quint64 wParam, qint64 lParam) = 0;
        // Delivers the block and waits for the receiver's result.
        virtual bool sendCopyData(const WindowHandle& window, quint64 wParam, quint64 dwData,
                                  const QByteArray& data, qint64* result) = 0;
        virtual bool raise(const WindowHandle& window) = 0;
        virtual bool hide(const WindowHandle& window) = 0;
    };

    static WindowHandle findWindow(const QString& title);
    static QList<WindowHandle> topLevelWindows();
    static bool postMessage(const WindowHandle& window, quint32 message, quint64 wParam, qint64 lParam);
    // Posts to every top-level window; true when the windows could be listed.
    static bool broadcastMessage(quint32 message, quint64 wParam, qint64 lParam);
    // result may be null. False when nothing was delivered or no answer came.
    static bool sendCopyData(const WindowHandle& window, quint64 wParam, quint64 dwData,
                             const QByteArray& data, qint64* result = nullptr);
    static bool raiseWindow(const WindowHandle& window);
    static bool hideWindow(const WindowHandle& window);

    // A message number in 0xC000..0xFFFF that every program of this user gets
    // for the same name (compared without regard to case); 0 on failure.
    static quint32 registerWindowMessage(const QString& name);

    // Test seam: replaces the local-socket backend (null restores it). Not owned.
    static void setBackend(Backend* backend);

private:
    static Backend* backend();
    WindowSystem() = delete;
};

#endif
