#ifndef USERCENTERREQUESTS_H
#define USERCENTERREQUESTS_H

#include "rxglobal.h"

#include <QString>

struct soap;
struct LoginInformation;

// The library's account requests and the addresses of its three services.
// Each request blocks the calling thread until it ends, on a SOAP context of
// its own; a routine writes the error text only on the failures it names.

QString LoginServiceUrl();
QString ProductServiceUrl();
QString MessageServiceUrl();
QString LoginServiceUrlForSite(const QString& site);
QString ProductServiceUrlForSite(const QString& site);
QString MessageServiceUrlForSite(const QString& site);

// True when the reply's header record holds the code -1.
bool IsSessionExpired(struct soap* soap);
void ReleaseSoapContext(struct soap* soap);

// userLogin: fills cc, userName, token and serverSystemTime of info.
bool RequestUserLogin(const QString& loginKey, const QString& password, LoginInformation& info, QString& error);
// Checks that the stored serial number belongs to the account, or binds the
// account's first one (and fetches its vendor).
bool RequestRegisteredProducts(QString& error);
// Stores the vendor of the serial number; false only for an expired login.
bool RequestVenderInformation(const QString& serialNo);

#endif
