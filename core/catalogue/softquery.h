#ifndef SOFTQUERY_H
#define SOFTQUERY_H

#include "websoft.h"

#include <QByteArray>
#include <QList>
#include <QString>

class SoapCallCancel;

// The four software queries of the product site (latest public software, the
// newest mobile application, latest diagnostic software, the history of one
// diagnostic software), each one signed SOAP call with a context of its own.
// The results come back as WebSoft entries; nothing here shows a message.
// Runs in any thread.
class SoftQuery
{
public:
    enum Operation { LatestPublic, MobileApp, LatestDiag, History };

    // The call's result when the request could not be signed.
    static const int SignFailed = -2;

    struct Result
    {
        int error = 0;          // the stub's result: 0, -1, 12, 28, ... or SignFailed
        bool hasReturn = false; // the reply held its result record
        QByteArray code;        // the record's result code ("0" is success)
        QByteArray message;     // its message (UTF-8)
        bool hasList = false;   // the record held its list (or, for the mobile application, its version)
        QList<WebSoft> items;   // the entries taken, in reply order

        // Call result 0, a result record and the code "0".
        bool succeeded() const { return error == 0 && hasReturn && code == "0"; }
    };

    // cc, token and serialNo as UTF-8 texts of the account; productSite with
    // its scheme, and its port (80 or less: none given).
    SoftQuery(const QByteArray& cc, const QByteArray& token, const QByteArray& serialNo,
              const QString& productSite, int productPort, int lanId);

    // Calls through this object can be ended from another thread.
    void setCancel(SoapCallCancel* cancel) { m_cancel = cancel; }

    // Public software (type 2), leaving out the packages whose id contains
    // "Tool" or "Update".
    Result latestPublic();
    // The newest mobile application as one public entry (none when the reply
    // has no version or no version id).
    Result mobileApp(const QString& entryName);
    // Diagnostic software (type 1).
    Result latestDiag();
    // Every version of one diagnostic software; the entries take the type given.
    Result history(int softId, int type);

    // What the signature covers, in order, ending with the token.
    QByteArray signedText(Operation op, int softId = 0) const;
    // The request's defaultLanId.
    int defaultLanId() const;
    // The site (with its port) followed by the service path.
    QByteArray endpoint(Operation op) const;
    static const char* serviceName(Operation op);
    // Socket time-outs of the call in seconds: 60, the history 10.
    static int timeoutSeconds(Operation op);

    // Test seam: replaces every time-out while above 0.
    static void setTimeoutOverride(int seconds);

private:
    QByteArray m_cc;
    QByteArray m_token;
    QByteArray m_serialNo;
    QString m_site;
    int m_port;
    int m_lanId;
    SoapCallCancel* m_cancel;
};

#endif
