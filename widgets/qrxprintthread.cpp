/*
 * Runs one print job on its own thread. run() checks the stop flag, then prepares the printing
 * library through a chain of calls that stops at the first nonzero status code, then hands drawing
 * to the parent window's PrintDraw. The private part owns the library, which is created lazily
 * under a mutex that also guards the stop flag. It also turns status codes into translated text,
 * empty for success. The destructor raises the stop flag and waits, so a job that has not reached
 * the drawing step returns early.
 */
#include "qrxprintthread.h"
#include "qrxprintthread_p.h"

#include "pressbay.h"
#include "qrxcleanwindow.h"
#include "qrxwindow.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// Looks texts up in the "public" translation context; the literals below are also marked with
// QT_TRANSLATE_NOOP so the translation tools collect them.
QString pub(const char* source)
{
    return QCoreApplication::translate("public", source);
}

} // namespace

PrintThreadPrivate::PrintThreadPrivate() = default;

PrintThreadPrivate::~PrintThreadPrivate()
{
    delete pressbay;
}

void PrintThreadPrivate::init()
{
    statusTexts.insert(0x0001, pub(QT_TRANSLATE_NOOP("public", "卡纸")));
    statusTexts.insert(0x0002, pub(QT_TRANSLATE_NOOP("public", "纸将尽")));
    statusTexts.insert(0x0004, pub(QT_TRANSLATE_NOOP("public", "缺纸/无纸")));
    statusTexts.insert(0x0008, pub(QT_TRANSLATE_NOOP("public", "手柄抬起")));
    statusTexts.insert(0x0080, pub(QT_TRANSLATE_NOOP("public", "打印机过热")));
    statusTexts.insert(0x0100, pub(QT_TRANSLATE_NOOP("public", "无法识别硬件/打印机不存在")));
    statusTexts.insert(0x0200, pub(QT_TRANSLATE_NOOP("public", "打印机正忙/等待超时")));
    statusTexts.insert(0x0400, pub(QT_TRANSLATE_NOOP("public", "通信失败")));
    statusTexts.insert(0x0800, pub(QT_TRANSLATE_NOOP("public", "无应答")));
    statusTexts.insert(0x1000, pub(QT_TRANSLATE_NOOP("public", "数据错误")));
    statusTexts.insert(0x2000, pub(QT_TRANSLATE_NOOP("public", "正在读取打印机状态")));
    statusTexts.insert(0x4000, pub(QT_TRANSLATE_NOOP("public", "关闭电源失败(新主板)")));
    statusTexts.insert(0x8000, pub(QT_TRANSLATE_NOOP("public", "打开电源失败(新主板)")));
    stop = false;
}

Pressbay& PrintThreadPrivate::Library()
{
    QMutexLocker lock(&mutex);
    if (!pressbay)
        pressbay = new Pressbay;
    return *pressbay;
}

QString PrintThreadPrivate::Description(int code) const
{
    if (code == 0)
        return QString();
    const auto exact = statusTexts.constFind(code);
    if (exact != statusTexts.constEnd())
        return exact.value();
    // Several bits at once, or bits without a text: never the empty text,
    // which would read as success.
    QStringList parts;
    uint rest = uint(code);
    // QMap walks keys in ascending order, so parts come lowest bit first and each matched bit is
    // cleared from rest. Example: 0x0005 gives the 0x0001 text, then the 0x0004 text, joined by ";
    // ", leaving rest 0.
    for (auto it = statusTexts.constBegin(); it != statusTexts.constEnd(); ++it) {
        if (rest & uint(it.key())) {
            parts.append(it.value());
            rest &= ~uint(it.key());
        }
    }
    // Leftover bits with no text of their own, e.g. 0x0010, are shown as a zero-padded four-digit
    // hex number inside the unknown-status text.
    if (rest)
        parts.append(pub(QT_TRANSLATE_NOOP("public", "未知的打印机状态(0x%1)")).arg(rest, 4, 16, QLatin1Char('0')));
    return parts.join(QStringLiteral("; "));
}

PrintThread::PrintThread(QObject* parent)
    : QThread(parent)
    , QRXBaseObject(*new PrintThreadPrivate)
{
    qrx_d_func()->init();
}

PrintThread::PrintThread(PrintThreadPrivate& dd, QObject* parent)
    : QThread(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

PrintThread::~PrintThread()
{
    QRX_D(PrintThread);
    {
        QMutexLocker lock(&d->mutex);
        d->stop = true;
    }
    // A job still inside the printing library or the window's drawing uses
    // what is freed below: wait for it to end rather than cut it off.
    wait();
    quit();
}

QString PrintThread::GetErrDescription(int code)
{
    return qrx_d_func()->Description(code);
}

Pressbay& PrintThread::GetPressbay()
{
    return qrx_d_func()->Library();
}

void PrintThread::run()
{
    QRX_D(PrintThread);
    {
        QMutexLocker lock(&d->mutex);
        if (d->stop)
            return;
    }
    emit PrintStart();

    Pressbay& library = d->Library();
    // Each step runs only while the previous one returned 0; the first failing code is reported
    // through PrintFinish and nothing is drawn.
    int code = library.GetPrintState();
    if (code == 0)
        code = library.InitPrint();
    if (code == 0)
        code = library.SetFontName(QStringLiteral("微软雅黑"));
    if (code != 0) {
        emit PrintFinish(d->Description(code));
        return;
    }
    library.SetVertical();

    {
        QMutexLocker lock(&d->mutex);
        if (d->stop)
            return;
    }

    code = 0;
    // parent() is the owning window, and its PrintDraw runs here on the print thread. A parent of
    // neither window type draws nothing, so code stays 0 and PrintFinish carries the empty success
    // text.
    QObject* owner = parent();
    if (QRXWindow* window = qobject_cast<QRXWindow*>(owner))
        code = window->PrintDraw(this);
    else if (QRXCleanWindow* clean = qobject_cast<QRXCleanWindow*>(owner))
        code = clean->PrintDraw(this);
    emit PrintFinish(d->Description(code));
}
