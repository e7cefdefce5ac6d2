/*
 * Loads and saves the stored login in the settings store, and keeps its password in the credential
 * store, filed under the user name, instead of the settings file. Loading reads each key in turn.
 * Saving writes every key, then writes or removes the credential entry. Both return at once,
 * changing nothing, when the settings file cannot be opened.
 */
#include "logininformation.h"

#include "credentialstore.h"
#include "qrxsettings.h"

#include <QtDebug>

LoginInformation::LoginInformation()
{
    // A default-constructed record already holds the stored values, or empty ones when the store
    // cannot be opened.
    LoadLoginInformation(*this);
}

void LoadLoginInformation(LoginInformation& info)
{
    QRXSettings settings;
    if (!settings.OpenSettingFile())
        return;
    info.loginAccount = settings.GetCustomValue(QStringLiteral("OrbelUserLoginAccount")).toString();
    info.userName = settings.GetCustomValue(QStringLiteral("OrbelUserName")).toString();
    QString remembered;
    // The credential entry is looked up by the user name read just above, so that read must come
    // first; any result but Ok leaves the password empty.
    info.password = CredentialStore::read(info.userName, &remembered) == CredentialBackend::Ok ? remembered
                                                                                              : QString();
    info.serialNo = settings.GetCustomValue(QStringLiteral("OrbelUserSN")).toString();
    info.cc = settings.GetCustomValue(QStringLiteral("OrbelUserCC")).toString();
    // A loaded login always carries the CC as its account.
    info.loginAccount = info.cc;
    info.token = settings.GetCustomValue(QStringLiteral("OrbelUserToken")).toString();
    info.serverSystemTime = settings.GetCustomValue(QStringLiteral("OrbelUserServerSystemTime")).toLongLong();
}

void SaveLoginInformation(const LoginInformation& info)
{
    QRXSettings settings;
    if (!settings.OpenSettingFile())
        return;
    // Each call comes before the "&& ok", so every key is still written after one fails, and a
    // single failure leaves ok false.
    bool ok = settings.SetCustomValue(QStringLiteral("OrbelUserLoginAccount"), info.loginAccount);
    ok = settings.SetCustomValue(QStringLiteral("OrbelUserName"), info.userName) && ok;
    ok = settings.SetCustomValue(QStringLiteral("OrbelUserPassword"), QString()) && ok;
    ok = settings.SetCustomValue(QStringLiteral("OrbelUserSN"), info.serialNo) && ok;
    ok = settings.SetCustomValue(QStringLiteral("OrbelUserCC"), info.cc) && ok;
    ok = settings.SetCustomValue(QStringLiteral("OrbelUserToken"), info.token) && ok;
    ok = settings.SetCustomValue(QStringLiteral("OrbelUserServerSystemTime"), info.serverSystemTime) && ok;
    // A failed write is only logged; the credential store is still updated below.
    if (!ok)
        qCritical("%s", qPrintable(QString::fromUtf8("写入用户登录信息出错")));
    if (info.password.isEmpty())
        CredentialStore::remove(info.userName);
    else
        CredentialStore::write(info.userName, info.password);
}
