#ifndef WAITSETUPSOFT_H
#define WAITSETUPSOFT_H

#include <QString>
#include <QtGlobal>

#include <type_traits>

struct XmlListFormat;

// One "soft" of the waiting-installation list "\Update\WaitSetup.xml": a
// downloaded package whose installation did not succeed, left for the
// installer. Texts are NUL-terminated UTF-8 in fixed buffers (fill them
// through FixedText). The installer reads the file: its element names and
// order bind (lang comes before type here).
struct WaitSetupSoft
{
    qint32 softId;
    char softName[260];
    char softPackageID[260];
    qint32 versionDetailId;
    char version[260];
    qint32 type;
    qint32 lang;
    char srcPath[260];     // the package file under Update
    char installPath[260]; // the folder it was to be installed into
    char diagVehicleType[260];
    char softApplicableArea[260];
    char softDescription[4096];

    WaitSetupSoft();
};

static_assert(std::is_trivially_copyable<WaitSetupSoft>::value, "WaitSetupSoft is copied as a whole record");

// Adds the record, replacing every listed one with the same softId,
// softName, lang, version and type; 0, or -1 when record is null, path is
// empty or the file cannot be written.
int addWaitSetupSoft(const WaitSetupSoft* record, const QString& path);

// The waiting-installation list's form (root, elements, keys), for reading or
// writing the whole list through XmlListFile.
const XmlListFormat& waitSetupListFormat();

#endif
