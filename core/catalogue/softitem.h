#ifndef SOFTITEM_H
#define SOFTITEM_H

#include <QList>
#include <QMetaType>
#include <QtGlobal>

#include <type_traits>

struct WebSoft;

// One row of the list pages and one task of the download dialog. A plain
// fixed-size record like WebSoft: texts NUL-terminated UTF-8 in fixed
// buffers (fill them through FixedText), zero-filled when made.
struct SoftItem
{
    qint32 softId;             // 0 is the mobile application
    char softName[260];
    char softPackageID[260];   // names the software's folder on the device storage
    char upgradeVersion[260];  // what an upgrade installs
    qint32 versionDetailId;    // key of the download request; 0 in the updated list
    char installedVersion[260];// found on the device storage; empty when none
    char topVersion[260];      // newest version offered
    qint32 type;               // SoftType: 1 diagnostic, 2 public, 3 command-line package
    qint32 lang;               // service language id
    char diagVehicleType[260];
    char softApplicableArea[260];
    char softDescription[4096];

    SoftItem();

    // The row made from an offer: versions from versionNo, lang from lanId,
    // installedVersion empty; versionDetailId only when asked for (the
    // updated list keeps 0).
    static SoftItem fromWebSoft(const WebSoft& soft, bool withVersionDetailId);
};

static_assert(std::is_trivially_copyable<SoftItem>::value, "SoftItem is copied as a whole record");

Q_DECLARE_METATYPE(SoftItem)

#endif
