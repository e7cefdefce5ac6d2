/*
 * Wraps the WindowSystem, SystemClock, Md5Context, SystemLanguage and PowerControl services behind
 * one helper object that is created the first time it is asked for. Posts to the desktop shell go
 * through postTo, which looks the target window up by its title on every call and reports 1 or 0.
 * Broadcasts first register a named message and send it only when registration gave a nonzero id.
 * HideForEnumWindows stores the two shell windows in file globals, then walks the top-level
 * windows and lets the static callback compare each one against them. The private part only holds
 * a pointer back to its owner.
 */
#include "qrxnativewindowhelper.h"
#include "qrxnativewindowhelper_p.h"

#include "md5context.h"
#include "powercontrol.h"
#include "systemclock.h"
#include "systemlanguage.h"
#include "windowsystem.h"

namespace {

const QString DesktopTitle = QStringLiteral("orbel desktop");
const QString StatusBarTitle = QStringLiteral("orbel status bar");
const quint16 ChineseSimplified = 0x0804;

// Kept by HideForEnumWindows for its callback; GUI thread only.
WindowHandle g_desktopWindow;
WindowHandle g_statusBarWindow;

// No handle is cached between calls, so each post finds whatever window has the title at that
// moment. The result is 0 both when no window has the title and when the post itself fails.
int postTo(const QString& title, quint32 message, quint64 wParam, qint64 lParam)
{
    const WindowHandle window = WindowSystem::findWindow(title);
    if (window.isNull())
        return 0;
    return WindowSystem::postMessage(window, message, wParam, lParam) ? 1 : 0;
}

// A zero id from registerWindowMessage is treated as failure, so nothing is broadcast. The
// broadcast's own parameters are always 0.
int broadcast(const QString& name)
{
    const quint32 message = WindowSystem::registerWindowMessage(name);
    if (message == 0)
        return 0;
    return WindowSystem::broadcastMessage(message, 0, 0) ? 1 : 0;
}

} // namespace

QRXNativeWindowHelperPrivate::QRXNativeWindowHelperPrivate()
    : owner(nullptr)
{
}

QRXNativeWindowHelperPrivate::~QRXNativeWindowHelperPrivate() = default;

QRXNativeWindowHelper* QRXNativeWindowHelper::instance = nullptr;

// Created on the first call and returned on every later one. The destructor is private, so callers
// cannot delete the pointer they get.
QRXNativeWindowHelper* QRXNativeWindowHelper::Instance()
{
    if (!instance)
        instance = new QRXNativeWindowHelper;
    return instance;
}

// d_ptr is owned here and deleted in the destructor; owner gives the private part its way back to
// this object.
QRXNativeWindowHelper::QRXNativeWindowHelper()
    : d_ptr(new QRXNativeWindowHelperPrivate)
{
    d_ptr->owner = this;
}

QRXNativeWindowHelper::~QRXNativeWindowHelper()
{
    delete d_ptr;
    d_ptr = nullptr;
}

int QRXNativeWindowHelper::PostDesktopMessage(int wParam, int lParam)
{
    // wParam is sign-extended through qint64 before the unsigned cast, so -1 arrives as all 64
    // bits set, not as 0xFFFFFFFF.
    return postTo(DesktopTitle, DesktopMessage, quint64(qint64(wParam)), lParam);
}

int QRXNativeWindowHelper::PostStatusBarMessage(int wParam, int lParam)
{
    return postTo(StatusBarTitle, StatusBarMessage, quint64(qint64(wParam)), lParam);
}

int QRXNativeWindowHelper::PostStatusBarMessage(unsigned msg, unsigned wParam, long lParam)
{
    // Unlike the int overload, the message id is the caller's own and the unsigned wParam is
    // zero-extended.
    return postTo(StatusBarTitle, msg, wParam, lParam);
}

int QRXNativeWindowHelper::PostBroadCastLocalChangeMessage(void*, void*)
{
    return broadcast(QStringLiteral("QRXLocaleChange"));
}

int QRXNativeWindowHelper::PostBroadCastTimeChangeMessage(void*, void*)
{
    return broadcast(QStringLiteral("QRXTimeChange"));
}

unsigned long QRXNativeWindowHelper::RegisterWindowMessageW(const QString& name)
{
    return WindowSystem::registerWindowMessage(name);
}

void QRXNativeWindowHelper::SetWindowForeground(const WindowHandle& window)
{
    WindowSystem::raiseWindow(window);
}

WindowHandle QRXNativeWindowHelper::FindWindowW(const QString& title)
{
    return WindowSystem::findWindow(title);
}

bool QRXNativeWindowHelper::SetLocalTime(QDateTime dateTime)
{
    const QDateTime now = SystemClock::currentLocalTime();
    const QTime t = dateTime.time();
    // Hour, minute and second come from dateTime and the milliseconds from the running clock, and
    // the result is marked local whatever dateTime's time spec was. For example, asking for
    // 12:00:05.900 while the clock reads x.250 sets 12:00:05.250.
    const QDateTime wanted(dateTime.date(), QTime(t.hour(), t.minute(), t.second(), now.time().msec()), Qt::LocalTime);
    // Twice: a first set across a daylight-saving change may still be
    // converted with the old offset.
    SystemClock::setLocalTime(wanted);
    return SystemClock::setLocalTime(wanted);
}

// Each call uses a fresh context, so no state carries over between texts. An init failure returns
// before out is touched, and text already in out stays in front of the appended digest.
bool QRXNativeWindowHelper::MD5Ecrypt(const QString& text, QByteArray& out)
{
    Md5Context context;
    if (!context.init())
        return false;
    // Always the UTF-8 bytes: the signatures the peers check are made so,
    // whatever the process's codecs say.
    context.update(text.toUtf8());
    context.finalize();
    out.append(context.digest().toHex());
    return true;
}

void QRXNativeWindowHelper::HideForEnumWindows()
{
    // The globals must be set before the walk, because the static callback has no other way to
    // learn which windows to spare. A title that is not found leaves a null handle, which spares
    // nothing.
    g_desktopWindow = WindowSystem::findWindow(DesktopTitle);
    g_statusBarWindow = WindowSystem::findWindow(StatusBarTitle);
    for (const WindowHandle& window : WindowSystem::topLevelWindows()) {
        // The callback returns true for every window, so the loop visits all of them.
        if (!HideForEnumWindowsProc(window, 0))
            break;
    }
}

// lParam is unused. Null handles are skipped, and a window equal to either stored shell handle is
// left as it is.
bool QRXNativeWindowHelper::HideForEnumWindowsProc(const WindowHandle& window, qintptr)
{
    if (!window.isNull() && (g_desktopWindow.isNull() || window != g_desktopWindow)
        && (g_statusBarWindow.isNull() || window != g_statusBarWindow)) {
        WindowSystem::hideWindow(window);
    }
    return true;
}

bool QRXNativeWindowHelper::IsChineseSimplified()
{
    return SystemLanguage::defaultLangId() == ChineseSimplified;
}

bool QRXNativeWindowHelper::Shutdown()
{
    return PowerControl::powerOff();
}

bool QRXNativeWindowHelper::Reboot()
{
    return PowerControl::reboot();
}
