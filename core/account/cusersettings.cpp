/*
 * Loads and saves the account record between settings.dat, through QRXSettings, and the keyring,
 * through CredentialStore. The constructor calls load(). load() reads each text, asks the keyring
 * for the password, and turns each stored site text into a site and port with splitSite. save()
 * writes the texts back and then updates or removes the keyring entry; it writes no site or port.
 * m_passwordKnown, set by load(), decides whether save() may remove a keyring entry.
 */
#include "cusersettings.h"

#include "builtins.h"
#include "qrxsettings.h"

namespace {

// Keys of settings.dat; KeyPassword is only ever written with an empty text.
const QString KeyUserName = QStringLiteral("OrbelUserName");
const QString KeyPassword = QStringLiteral("OrbelUserPassword");
const QString KeySerialNo = QStringLiteral("OrbelUserSN");
const QString KeyCC = QStringLiteral("OrbelUserCC");
const QString KeyToken = QStringLiteral("OrbelUserToken");
const QString KeyEmail = QStringLiteral("OrbelUserEmail");
const QString KeyServerTime = QStringLiteral("OrbelUserServerSystemTime");
const QString KeyProductSite = QStringLiteral("OrbelProductSite");
const QString KeyUserCenterSite = QStringLiteral("OrbelUserCenterSite");
const QString KeyDownloadSite = QStringLiteral("OrbelDownloadSite");

void addScheme(QString* site)
{
    if (!site->contains(QLatin1String("http://"), Qt::CaseInsensitive))
        site->prepend(QLatin1String("http://"));
}

} // namespace

CUserSettings::CUserSettings()
    : serverSystemTime(0)
    , productPort(0)
    , userCenterPort(0)
    , downloadPort(0)
    , credentialStatus(CredentialBackend::NotFound)
    , m_passwordKnown(false)
{
    // The result of load() is dropped: when settings.dat cannot be opened, every text stays empty,
    // every port 0 and the password unknown.
    load();
}

CUserSettings::~CUserSettings() = default;

void CUserSettings::splitSite(const QString& text, const QString& builtinDefault, QString* site, int* port)
{
    if (text.contains(QLatin1Char(':'))) {
        const int colon = text.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int number = text.mid(colon + 1).toInt(&ok, 10);
        if (ok) {
            *site = text.left(colon);
            *port = number;
        } else {
            *site = text;
            *port = 80;
        }
    } else if (text.isEmpty()) {
        *site = builtinDefault;
        *port = 80;
    } else {
        *site = text;
        *port = 80;
    }
}

bool CUserSettings::load()
{
    QRXSettings store;
    if (!store.OpenSettingFile())
        return false;

    userName = store.GetCustomValue(KeyUserName).toString();
    // The stored text is always empty; the remembered password is in the keyring.
    QString remembered;
    credentialStatus = CredentialStore::read(userName, &remembered);
    password = credentialStatus == CredentialBackend::Ok ? remembered : QString();
    // NotFound counts as known, since the keyring answered and holds nothing; any other status
    // leaves the password empty but unknown.
    m_passwordKnown = credentialStatus == CredentialBackend::Ok || credentialStatus == CredentialBackend::NotFound;
    serialNo = store.GetCustomValue(KeySerialNo).toString();
    cc = store.GetCustomValue(KeyCC).toString();
    token = store.GetCustomValue(KeyToken).toString();
    email = store.GetCustomValue(KeyEmail).toString();
    // A missing or non-numeric text gives 0.
    serverSystemTime = store.GetCustomValue(KeyServerTime).toString().toLongLong();

    splitSite(store.GetCustomValue(KeyProductSite).toString(), QLatin1String(Builtins::DefaultProductSite),
              &productSite, &productPort);
    splitSite(store.GetCustomValue(KeyUserCenterSite).toString(), QLatin1String(Builtins::DefaultUserCenterSite),
              &userCenterSite, &userCenterPort);
    splitSite(store.GetCustomValue(KeyDownloadSite).toString(), QLatin1String(Builtins::DefaultDownloadSite),
              &downloadSite, &downloadPort);
    // The download site is left without a scheme.
    addScheme(&productSite);
    addScheme(&userCenterSite);
    return true;
}

bool CUserSettings::save()
{
    QRXSettings store;
    if (!store.OpenSettingFile())
        return false;

    // Each write runs before "&& ok", so a failed key does not skip the later ones; the result is
    // false if any of them failed.
    bool ok = store.SetCustomValue(KeyUserName, userName);
    ok = store.SetCustomValue(KeyPassword, QString()) && ok; // never the secret itself
    ok = store.SetCustomValue(KeySerialNo, serialNo) && ok;
    ok = store.SetCustomValue(KeyCC, cc) && ok;
    ok = store.SetCustomValue(KeyToken, token) && ok;
    ok = store.SetCustomValue(KeyEmail, email) && ok;
    ok = store.SetCustomValue(KeyServerTime, serverSystemTime) && ok;

    // A record that could not read the keyring (another thread, no keyring)
    // does not delete a remembered password it never saw.
    if (!userName.isEmpty() && (m_passwordKnown || !password.isEmpty())) {
        credentialStatus = password.isEmpty() ? CredentialStore::remove(userName)
                                              : CredentialStore::write(userName, password);
    }
    return ok;
}
