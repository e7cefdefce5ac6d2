#ifndef LOGININFORMATION_H
#define LOGININFORMATION_H

#include "rxglobal.h"

#include <QString>

// One stored login of the settings store, shared with TavroDiag's account
// record. Internal to the library.
struct RXWIDGETS_TEST_EXPORT LoginInformation
{
    LoginInformation();

    QString loginAccount;  // after loading: the CC
    QString userName;
    QString password;      // remembered password; kept in the keyring, never in the store
    QString serialNo;
    QString cc;
    QString token;
    qint64 serverSystemTime = 0;
};

// Fills the record from the store (the password from the keyring entry of
// the user name); nothing changes when the store cannot be opened.
RXWIDGETS_TEST_EXPORT void LoadLoginInformation(LoginInformation& info);
// Writes the seven login keys, OrbelUserPassword always empty: the password
// goes to the keyring, and an empty one removes the entry.
RXWIDGETS_TEST_EXPORT void SaveLoginInformation(const LoginInformation& info);

#endif
