/*
 * Polls the message service for the signed-in account's new-message count on a worker thread.
 * RequestNewMessageCount sends one signed call and returns 0 with the count, 1 when the session
 * has expired and -1 otherwise. run loops over it, tries an automatic login on 1 and then asks
 * once more, reporting each outcome through the signal. The private part holds the settings, the
 * interval and a pause flag guarded by a mutex; SetPause and the destructor set the flag and wake
 * Sleep, so the loop ends at its next check.
 */
#include "qrxnewsemaildetectthread.h"
#include "qrxnewsemaildetectthread_p.h"

#include "credentialstore.h"
#include "qrxnativewindowhelper.h"
#include "qrxsettings.h"
#include "qrxuserinformation.h"
#include "qrxuserlogin.h"
#include "usercenterrequests.h"
#include "usercentersoap.h"

int RequestNewMessageCount(const QString& address, int& count)
{
    QRXUserInformation* user = QRXUserInformation::Instance();
    const QString cc = user->GetCC();
    QByteArray sign;
    // The sign is MD5Ecrypt of the CC followed by the token.
    QRXNativeWindowHelper::Instance()->MD5Ecrypt(cc + user->GetToken(), sign);
    // Both fields go out, empty when there is nothing to put in them.
    const auto present = [](const QByteArray& text) { return text.isNull() ? QByteArray("") : text; };
    RequestContext context(30, 30, 10, present(cc.toUtf8()), present(sign));
    struct soap* soap = context.get();
    mailbox::tavro__queryNewMessageCount request;
    // The CC goes out as an int, so a CC that is not a number is sent as 0.
    request.cc = cc.toInt();
    mailbox::tavro__queryNewMessageCountResponse response;
    mailbox::soap_call___tavro__queryNewMessageCount(soap, context.endpoint(address), nullptr, &request, &response);
    // A transport or SOAP failure returns -1 before the session is looked at.
    if (soap->error)
        return -1;
    if (QRXNewsEmailDetectThreadPrivate::IsSessionExpired(soap))
        return 1;
    // Only a result with code 0 counts; any other code, or no result, returns -1.
    if (response.return_ && response.return_->code == 0) {
        count = response.return_->newMessageCount;
        return 0;
    }
    return -1;
}

QRXNewsEmailDetectThreadPrivate::QRXNewsEmailDetectThreadPrivate() = default;
QRXNewsEmailDetectThreadPrivate::~QRXNewsEmailDetectThreadPrivate() = default;

void QRXNewsEmailDetectThreadPrivate::init()
{
    settings.reset(new QRXSettings);
    interval = 0;
    pauseFlag = false;
}

QString QRXNewsEmailDetectThreadPrivate::MessageServiceUrl(QRXSettings* own)
{
    return MessageServiceUrlForSite(own->GetOrbelSite());
}

bool QRXNewsEmailDetectThreadPrivate::IsSessionExpired(struct soap* soap)
{
    return ::IsSessionExpired(soap);
}

void QRXNewsEmailDetectThreadPrivate::ReleaseSoapContext(struct soap* soap)
{
    ::ReleaseSoapContext(soap);
}

void QRXNewsEmailDetectThreadPrivate::Sleep()
{
    // A zero interval would poll without pause.
    const unsigned long ms = interval ? interval : 1000;
    // No wait when a pause is already set; otherwise wakeAll from SetPause or the destructor ends
    // the wait early.
    QMutexLocker lock(&mutex);
    if (!pauseFlag)
        wake.wait(&mutex, ms);
}

QRXNewsEmailDetectThread::QRXNewsEmailDetectThread(unsigned long interval)
    : QThread(nullptr)
    , QRXBaseObject(*new QRXNewsEmailDetectThreadPrivate)
{
    QRX_D(QRXNewsEmailDetectThread);
    d->init();
    d->interval = quint32(interval);
    // This constructor starts polling at once. The protected one below does not start the thread
    // and leaves interval at 0, so its Sleep waits 1000 ms.
    start(QThread::InheritPriority);
}

QRXNewsEmailDetectThread::QRXNewsEmailDetectThread(QRXNewsEmailDetectThreadPrivate& dd)
    : QThread(nullptr)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXNewsEmailDetectThread::~QRXNewsEmailDetectThread()
{
    QRX_D(QRXNewsEmailDetectThread);
    {
        QMutexLocker lock(&d->mutex);
        // The flag is set and the sleep woken under the mutex before wait(), so run leaves its
        // loop and wait() can return.
        d->pauseFlag = true;
        d->wake.wakeAll();
    }
    wait();
}

void QRXNewsEmailDetectThread::SetPause(bool pause)
{
    QRX_D(QRXNewsEmailDetectThread);
    {
        QMutexLocker lock(&d->mutex);
        d->pauseFlag = pause;
        if (pause)
            d->wake.wakeAll();
    }
    // Only a thread that has finished is started again; the flag is cleared first, so the new run
    // keeps looping.
    if (!pause && !isRunning())
        start(QThread::InheritPriority);
}

void QRXNewsEmailDetectThread::run()
{
    QRX_D(QRXNewsEmailDetectThread);
    // The automatic login reads the remembered password through the GUI
    // thread, and gives up as soon as the detector is told to stop.
    CredentialStore::RelayToGuiThread relay(&d->pauseFlag);
    while (!d->pauseFlag) {
        int count = 0;
        const QString address = d->MessageServiceUrl(d->settings.get());
        const int r = RequestNewMessageCount(address, count);
        if (r == 0) {
            emit ReportNesEmailDetectState(0, count);
        } else if (r == 1) {
            // No automatic login once a stop has been asked for.
            if (d->pauseFlag)
                return;
            QString scratch;
            if (!QRXUserLogin::AutoLogin(scratch)) {
                emit ReportNesEmailDetectState(2, 0);
                // After a failed login it sleeps here and skips the sleep at the end of the loop.
                d->Sleep();
                continue;
            }
            if (d->pauseFlag)
                return;
            // Only one retry; if the session has expired again (1), nothing is reported this
            // round.
            const int r2 = RequestNewMessageCount(address, count);
            if (r2 == 0)
                emit ReportNesEmailDetectState(0, count);
            else if (r2 == -1)
                emit ReportNesEmailDetectState(-1, 0);
        } else {
            emit ReportNesEmailDetectState(-1, 0);
        }
        d->Sleep();
    }
}
