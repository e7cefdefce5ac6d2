#ifndef QRXNATIVEWINDOWHELPER_H
#define QRXNATIVEWINDOWHELPER_H

#include "rxglobal.h"
#include "windowhandle.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QRXNativeWindowHelperPrivate;

// Process-wide desktop services: messages to the desktop shell's two windows
// ("orbel desktop", "orbel status bar") and broadcasts to every window of the
// suite, the clock, MD5 texts, the system language, shutdown and reboot.
// Created by the first Instance() and never deleted.
class RXWIDGETS_EXPORT QRXNativeWindowHelper
{
public:
    static QRXNativeWindowHelper* Instance();

    // 0 when the window is not there (nothing is sent), else 1 once posted.
    int PostDesktopMessage(int wParam, int lParam);
    int PostStatusBarMessage(int wParam, int lParam);
    int PostStatusBarMessage(unsigned msg, unsigned wParam, long lParam);
    // Post the registered "QRXLocaleChange" / "QRXTimeChange" to every
    // top-level window of the suite; the arguments are not used.
    int PostBroadCastLocalChangeMessage(void* wParam, void* lParam);
    int PostBroadCastTimeChangeMessage(void* wParam, void* lParam);
    unsigned long RegisterWindowMessageW(const QString& name);

    // Restores the window, brings it to the front and gives it the focus.
    void SetWindowForeground(const WindowHandle& window);
    WindowHandle FindWindowW(const QString& title);

    // Sets the date and the time to the second; the clock's milliseconds
    // stay. True when the clock took it.
    bool SetLocalTime(QDateTime dateTime);

    // Appends the MD5 of the text's UTF-8 bytes as 32 lower-case hex digits;
    // false (out unchanged) when MD5 is not available.
    bool MD5Ecrypt(const QString& text, QByteArray& out);

    // Hides every visible top-level window of the suite except the desktop
    // shell's two.
    void HideForEnumWindows();
    static bool HideForEnumWindowsProc(const WindowHandle& window, qintptr lParam);

    // True exactly when the system's default language is Chinese (PRC).
    bool IsChineseSimplified();

    // True when the system accepted the request (it may still be held up).
    bool Shutdown();
    bool Reboot();

    static const int DesktopMessage = 0x0A06;
    static const int StatusBarMessage = 0x0A08;

private:
    QRXNativeWindowHelper();
    ~QRXNativeWindowHelper();

    static QRXNativeWindowHelper* instance;
    QRXNativeWindowHelperPrivate* d_ptr;
};

#endif
