#ifndef CUSERSETTINGS_H
#define CUSERSETTINGS_H

#include "credentialstore.h"

#include <QString>
#include <QtGlobal>

// TavroDiag's account record: the signed-in account and the three sites,
// kept in settings.dat. Every owner holds its own snapshot.
// A remembered password lives in the keyring, not in settings.dat: an empty
// password means "not remembered", and saving it removes the keyring entry.
class CUserSettings
{
public:
    CUserSettings();
    ~CUserSettings();

    bool load();
    bool save();

    QString userName;
    QString password;
    QString serialNo;
    QString cc;
    QString email;
    QString token;
    qint64 serverSystemTime;

    QString productSite;
    int productPort;
    QString userCenterSite;
    int userCenterPort;
    QString downloadSite;
    int downloadPort;

    // Outcome of the last keyring access of load() or save().
    CredentialBackend::Status credentialStatus;

    // Splits a stored site text into site and port (80 when none is given);
    // an empty text gives builtinDefault.
    static void splitSite(const QString& text, const QString& builtinDefault, QString* site, int* port);

private:
    // Whether the last load could ask the keyring: only then does an empty
    // password mean "not remembered" rather than "unknown".
    bool m_passwordKnown;

    Q_DISABLE_COPY(CUserSettings)
};

#endif
