#ifndef USERCENTERREQUESTS_H
#define USERCENTERREQUESTS_H

#include "rxglobal.h"

#include <QByteArray>
#include <QString>

#include <stdsoap2.h>

struct LoginInformation;

// One request's context: UTF-8 texts, the request's time-outs in seconds
// (each bounds one wait; SoapReplyBounds bounds a reply that keeps coming)
// and a header record with cc and sign (null leaves a field out). Released
// as a whole.
class RequestContext
{
public:
    RequestContext(int receive, int send, int connect, const QByteArray& cc = QByteArray(),
                   const QByteArray& sign = QByteArray());
    ~RequestContext();
    struct soap* get() { return &m_soap; }
    // Keeps the endpoint text alive for the call.
    const char* endpoint(const QString& url);

private:
    struct soap m_soap;
    QByteArray m_endpoint;
    RequestContext(const RequestContext&) = delete;
    RequestContext& operator=(const RequestContext&) = delete;
};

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
