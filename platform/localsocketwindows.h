#ifndef LOCALSOCKETWINDOWS_H
#define LOCALSOCKETWINDOWS_H

#include "rxexport.h"
#include "windowsystem.h"

// The sending side of the window sockets. Plain blocking POSIX sockets with
// time-outs, so it also works before a program has its application object
// (a module's second start hands its command line over before that).
class RXWIDGETS_TEST_EXPORT LocalSocketWindows : public WindowSystem::Backend
{
public:
    // Bound of a copy-data exchange; a hung receiver does not hang the sender.
    static const int SendTimeoutMs = 10000;

    static QString socketPath(const WindowHandle& window);

    WindowHandle find(const QString& title) override;
    QList<WindowHandle> topLevelWindows() override;
    bool post(const WindowHandle& window, quint32 message, quint64 wParam, qint64 lParam) override;
    bool sendCopyData(const WindowHandle& window, quint64 wParam, quint64 dwData,
                      const QByteArray& data, qint64* result) override;
    bool raise(const WindowHandle& window) override;
    bool hide(const WindowHandle& window) override;

private:
    bool postFrame(const WindowHandle& window, const QByteArray& frame);
};

#endif
