#ifndef WEBSOFT_H
#define WEBSOFT_H

#include <QList>
#include <QMetaType>
#include <QtGlobal>

#include <type_traits>

// One entry of a software list as a service delivered it. A plain
// fixed-size record: texts are NUL-terminated UTF-8 (fill them through
// FixedText), numbers 32-bit. Zero-filled when made, so an absent text is
// empty and an absent number 0.
struct WebSoft
{
    qint32 softId;             // 0 is the mobile application
    char softName[260];
    char softPackageID[260];
    qint32 versionDetailId;
    char version[260];         // the old web service's upgrade version; empty on the web-service path
    char versionNo[260];       // newest version offered
    qint32 type;               // SoftType: 1 diagnostic, 2 public
    qint32 lanId;              // service language id
    char diagVehicleType[260];
    char softApplicableArea[260];
    char softDescription[4096];

    WebSoft();
};

static_assert(std::is_trivially_copyable<WebSoft>::value, "WebSoft is copied as a whole record");

Q_DECLARE_METATYPE(WebSoft)

#endif
