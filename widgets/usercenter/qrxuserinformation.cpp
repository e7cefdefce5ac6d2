/*
 * Serves the stored login to any thread through one lazily made, process-wide object. Instance
 * creates it under a lock. Each getter opens the calling thread's own QRXSettings and reads one
 * custom key. The vendor record is cached in the private part under its own lock, and a static
 * Cleaner deletes the object at static destruction.
 */
#include "qrxuserinformation.h"
#include "qrxuserinformation_p.h"

#include "qrxsettings.h"

#include <QMutexLocker>


QRXUserInformation* QRXUserInformation::instance = nullptr;
QRXUserInformation::Cleaner QRXUserInformation::clr;

namespace {
QBasicMutex g_instanceLock;
}

QRXSettings* QRXUserInformationPrivate::settings()
{
    // QThreadStorage owns the pointer and deletes it when the thread ends, so each thread makes
    // its store once.
    if (!perThread.hasLocalData())
        perThread.setLocalData(new QRXSettings);
    return perThread.localData();
}

QRXUserInformation::Cleaner::~Cleaner()
{
    QMutexLocker lock(&g_instanceLock);
    delete instance;
    instance = nullptr;
}

QRXUserInformation* QRXUserInformation::Instance()
{
    // Threads may ask at the same time (the message poller, the GUI).
    QMutexLocker lock(&g_instanceLock);
    if (!instance)
        instance = new QRXUserInformation;
    return instance;
}

QRXUserInformation::QRXUserInformation()
    : d(new QRXUserInformationPrivate(this))
{
}

QRXUserInformation::~QRXUserInformation()
{
    delete d;
}

QString QRXUserInformation::Text(const QString& key)
{
    QRXSettings* settings = d->settings();
    // A store that cannot be opened reads as empty, so every text getter then returns an empty
    // string.
    if (!settings->OpenSettingFile())
        return QString();
    return settings->GetCustomValue(key).toString();
}

QString QRXUserInformation::GetCC()
{
    return Text(QStringLiteral("OrbelUserCC"));
}

QString QRXUserInformation::GetUserName()
{
    return Text(QStringLiteral("OrbelUserName"));
}

QString QRXUserInformation::GetMyUserName()
{
    return GetUserName();
}

QString QRXUserInformation::GetToken()
{
    return Text(QStringLiteral("OrbelUserToken"));
}

qint64 QRXUserInformation::GetServerSystemTime()
{
    // A missing or non-numeric value converts to 0.
    return Text(QStringLiteral("OrbelUserServerSystemTime")).toLongLong();
}

QRXUserInformation::VenderInformation* QRXUserInformation::GetVenderInformation()
{
    QRXSettings* settings = d->settings();
    if (!settings->OpenSettingFile())
        return nullptr;
    const QString id = settings->GetCustomValue(QStringLiteral("OrbelVenderId")).toString();
    if (id.isEmpty())
        return nullptr;
    const QString name = settings->GetCustomValue(QStringLiteral("OrbelVenderName")).toString();
    // The store is read before the lock, and only the cached record is guarded. Once made, the
    // same object is returned on every call, and its venderText is left as it was.
    QMutexLocker lock(&d->venderLock);
    if (!d->vender)
        d->vender.reset(new VenderInformation);
    d->vender->venderId = id.toInt();
    d->vender->venderName = name;
    return d->vender.get();
}

void QRXUserInformation::SetVenderInformation(const VenderInformation& information)
{
    QMutexLocker lock(&d->venderLock);
    if (!d->vender)
        d->vender.reset(new VenderInformation);
    *d->vender = information;
}
