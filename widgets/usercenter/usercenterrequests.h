#ifndef USERCENTERREQUESTS_H
#define USERCENTERREQUESTS_H

#include "rxglobal.h"

#include <QString>

struct soap;
struct LoginInformation;

// The library's account requests and the addresses of its three services.
// Each request blocks the calling thread until it ends, on a SOAP context of
// its own; a routine writes the error text only on the failures it names.

RXWIDGETS_TEST_EXPORT QString LoginServiceUrl();
RXWIDGETS_TEST_EXPORT QString ProductServiceUrl();
RXWIDGETS_TEST_EXPORT QString MessageServiceUrl();
RXWIDGETS_TEST_EXPORT QString LoginServiceUrlForSite(const QString& site);
RXWIDGETS_TEST_EXPORT QString ProductServiceUrlForSite(const QString& site);
RXWIDGETS_TEST_EXPORT QString MessageServiceUrlForSite(const QString& site);

// True when the reply's header record holds the code -1.
RXWIDGETS_TEST_EXPORT bool IsSessionExpired(struct soap* soap);
RXWIDGETS_TEST_EXPORT void ReleaseSoapContext(struct soap* soap);

// userLogin: fills cc, userName, token and serverSystemTime of info.
RXWIDGETS_TEST_EXPORT bool RequestUserLogin(const QString& loginKey, const QString& password, LoginInformation& info, QString& error);
// Checks that the stored serial number belongs to the account, or binds the
// account's first one (and fetches its vendor).
RXWIDGETS_TEST_EXPORT bool RequestRegisteredProducts(QString& error);
// Stores the vendor of the serial number; false only for an expired login.
RXWIDGETS_TEST_EXPORT bool RequestVenderInformation(const QString& serialNo);

#endif
