#ifndef STANDIN_OLDWEBSERVICE_H
#define STANDIN_OLDWEBSERVICE_H

#include "downloadservice.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

// The platform's older web service: plain GET requests with "NCP" XML
// replies (serial numbers of an account, version lists) and package
// downloads, from the data file's "oldWeb" section.
class OldWebService
{
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QString contentType = "text/xml; charset=utf-8";
        QString op;
        QString outcome = "ok";
        QString account;
        bool isPackage = false;
        DownloadService::Plan package; // for "dl": what to build and send
    };

    static QStringList paths();
    // "ncpCheckUser", "vsDiag", "vsPublic", "dl": the names faults and the
    // log use.
    static QString operationOf(const QString& path, const QMap<QString, QString>& params);
    // The service's answer to a wrong user name or password: exactly 86 bytes.
    static QByteArray refusal();
    // The fault modes of the "oldweb" group.
    static QStringList faultModes();

    // params are percent-decoded already. The caller holds the catalogue lock.
    // gb2312: write the NCP replies in GB2312 whatever the data says.
    static Reply handle(const QJsonObject& oldWeb, const QString& path, const QMap<QString, QString>& params,
                        const QByteArray& packageKey, bool gb2312 = false);

    // A fault applied to an NCP reply (not to a package).
    static void applyFault(const QString& mode, const QString& value, Reply* reply);

private:
    static QByteArray versionList(const QJsonArray& software, const QString& lang, bool gb2312);
};

#endif
