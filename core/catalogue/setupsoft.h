#ifndef SETUPSOFT_H
#define SETUPSOFT_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <type_traits>

struct XmlListFormat;

// One "soft" of the installed-package list "\Update\Setup.xml": a software
// installed successfully, with the version installed. Texts are
// NUL-terminated UTF-8 in fixed buffers (fill them through FixedText).
struct SetupSoft
{
    qint32 softId;
    char softName[260];
    char softPackageID[260];
    char installVersion[260];
    qint32 type;
    qint32 lang;
    char diagVehicleType[260];
    char softApplicableArea[260];
    char softDescription[4096];

    SetupSoft();
};

static_assert(std::is_trivially_copyable<SetupSoft>::value, "SetupSoft is copied as a whole record");

// Adds the record, replacing every listed one with the same softId,
// softName, type and lang; 0, or -1 when record is null, path is empty or
// the file cannot be written.
int addSetupSoft(const SetupSoft* record, const QString& path);

// Appends one record per "soft" whose softId is not 0; the list's size
// afterwards, or -1 on every failure (a missing file included).
int readSetupList(QList<SetupSoft>* list, const QString& path);

// Which installation a record tells of: the MD5 (16 bytes) of every field
// but the description, which an installation's record leaves empty. Two
// records of one digest say the same version of the same package is
// installed.
QByteArray setupSoftDigest(const SetupSoft& record);

// The installed-package list's form (root, elements, keys), for reading or
// writing the whole list through XmlListFile.
const XmlListFormat& setupListFormat();

#endif
