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
    struct soap context;
    soap_init(&context);
    soap_set_mode(&context, SOAP_C_UTFSTRING);
    soap_set_imode(&context, SOAP_C_UTFSTRING);
    soap_set_omode(&context, SOAP_C_UTFSTRING);
    context.recv_timeout = 30;
    context.send_timeout = 30;
    context.connect_timeout = 10;
    QRXUserInformation* user = QRXUserInformation::Instance();
    const QString cc = user->GetCC();
    QByteArray sign;
    QRXNativeWindowHelper::Instance()->MD5Ecrypt(cc + user->GetToken(), sign);
    context.header = soap_new_SOAP_ENV__Header(&context);
    if (context.header) {
        context.header->cc = soap_strdup(&context, cc.toUtf8().constData());
        context.header->sign = soap_strdup(&context, sign.constData());
    }
    mailbox::tavro__queryNewMessageCount request;
    request.cc = cc.toInt();
    mailbox::tavro__queryNewMessageCountResponse response;
    const QByteArray endpoint = address.toLatin1();
    mailbox::soap_call___tavro__queryNewMessageCount(&context, endpoint.constData(), nullptr, &request, &response);
    int result = -1;
    if (context.error)
        result = -1;
    else if (QRXNewsEmailDetectThreadPrivate::IsSessionExpired(&context))
        result = 1;
    else if (response.return_ && response.return_->code == 0) {
        count = response.return_->newMessageCount;
        result = 0;
    }
    QRXNewsEmailDetectThreadPrivate::ReleaseSoapContext(&context);
    return result;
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
            if (d->pauseFlag)
                return;
            QString scratch;
            if (!QRXUserLogin::AutoLogin(scratch)) {
                emit ReportNesEmailDetectState(2, 0);
                d->Sleep();
                continue;
            }
            if (d->pauseFlag)
                return;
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
