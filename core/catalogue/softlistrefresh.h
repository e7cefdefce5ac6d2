#ifndef SOFTLISTREFRESH_H
#define SOFTLISTREFRESH_H

#include "profilesoft.h"
#include "softitem.h"
#include "softquery.h"
#include "websoft.h"

#include <QByteArray>
#include <QList>
#include <QString>

class CUDiskSearch;
class SoapCallCancel;

// The work behind the web-service list page: the refresh steps its worker
// runs (public software with, for device kind 2, the newest mobile
// application; diagnostic software; the merge), and the checks and
// preparations of an upgrade start. Nothing here shows a message: every step
// says what the page has to report.
class SoftListRefresh
{
public:
    // What a query step ends with: the call's result, the reply's code and
    // message, and whether the page reports it.
    struct Report
    {
        bool report = false;
        int error = 0;
        QByteArray code;
        QByteArray message;
    };

    // The lists of one refresh; the page keeps them as its buffers.
    struct Lists
    {
        QList<WebSoft> latestDiagList;
        QList<WebSoft> publicList;
        QList<ProfileSoft> profileList;
        QList<SoftItem> diagList;
        QList<SoftItem> updatedList;
        QList<SoftItem> upgradableList;
    };

    // lanId: the diagnostic software's service language; cancel: lets the
    // page end a query that blocks in its socket (may be null).
    SoftListRefresh(int lanId, SoapCallCancel* cancel);

    // Reads the account afresh into the three 260-byte buffers (a "664" reply
    // may have changed the serial number in between) and makes a query on it.
    SoftQuery prepareQuery(char* cc, char* token, char* serialNo) const;

    // The public software into publicList; with productType 2 the mobile
    // application is added. Always reported once, a signing failure as
    // SoftQuery::SignFailed.
    Report queryPublic(int productType, const QString& mobileEntryName, char* cc, char* token, char* serialNo,
                       QList<WebSoft>* publicList) const;
    // The newest mobile application appended to publicList. Reported only
    // when it could not be signed.
    Report queryMobileApp(const QString& entryName, char* cc, char* token, char* serialNo,
                          QList<WebSoft>* publicList) const;
    // The diagnostic software into latestDiagList; a failure is reported.
    Report queryDiag(char* cc, char* token, char* serialNo, QList<WebSoft>* latestDiagList) const;

    // The lists merged with the software profile, the installed-package list
    // and the device folders of the current login.
    static void merge(Lists* lists);

    // Upgrade start: a USB disk is there (searched again once when not).
    static bool diskPresent(CUDiskSearch& finder);

    enum Room { Ready, NoDisk, NotEnoughRoom };
    // The drive to install onto (asking the user among several, GUI thread),
    // still present and with 3 MB free per ticked package.
    static Room targetDrive(CUDiskSearch& finder, int ticked, QString* drive);

    // The ticks of the upgradable table (by software name) written into the
    // profile list and the profile file. False when the file was not written.
    static bool saveChoices(const QList<QPair<QString, bool>>& ticks, QList<ProfileSoft>* profileList);

    // Removes the older version folders below the chosen drive's vehicles
    // folder of the current login; the removed paths in removed.
    static bool pruneOldVersions(CUDiskSearch& finder, const QString& installRoot, QStringList* removed);

private:
    int m_lanId;
    SoapCallCancel* m_cancel;
};

#endif
