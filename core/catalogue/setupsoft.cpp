/*
 * Binds SetupSoft to the XML list reader and writer with root "setup" and the key names softName,
 * type and lang, which go with the format to addOrReplace. It also builds an MD5 digest of a
 * record from every field except the description.
 */
#include "setupsoft.h"

#include "fixedtext.h"
#include "xmllistfile.h"

#include <QCryptographicHash>

#include <cstring>

namespace {

const XmlListField kFields[] = {
    XML_TEXT_FIELD(SetupSoft, softName),
    XML_TEXT_FIELD(SetupSoft, softPackageID),
    XML_TEXT_FIELD(SetupSoft, installVersion),
    XML_INT_FIELD(SetupSoft, type),
    XML_INT_FIELD(SetupSoft, lang),
    XML_TEXT_FIELD(SetupSoft, diagVehicleType),
    XML_TEXT_FIELD(SetupSoft, softApplicableArea),
    XML_TEXT_FIELD(SetupSoft, softDescription),
};

const char* const kKeys[] = { "softName", "type", "lang" };

const XmlListFormat kFormat = { "setup", kFields, int(sizeof kFields / sizeof kFields[0]), kKeys,
                                int(sizeof kKeys / sizeof kKeys[0]), offsetof(SetupSoft, softId) };

} // namespace

SetupSoft::SetupSoft()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

int addSetupSoft(const SetupSoft* record, const QString& path)
{
    return XmlListFile::addOrReplace(kFormat, record, path);
}

QByteArray setupSoftDigest(const SetupSoft& record)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Numbers go in as decimal text, each ended by a NUL, so 12 then 3 hashes differently from 1
    // then 23.
    const auto number = [&](qint32 value) { hash.addData(QByteArray::number(value) + '\0'); };
    // Each text with its end, so no two records run together alike.
    const auto text = [&](const char* field, std::size_t size) { hash.addData(FixedText::bytes(field, size) + '\0'); };
    // The order of these calls is part of the digest: reordering them gives a different digest for
    // the same record.
    number(record.softId);
    text(record.softName, sizeof record.softName);
    text(record.softPackageID, sizeof record.softPackageID);
    text(record.installVersion, sizeof record.installVersion);
    number(record.type);
    number(record.lang);
    text(record.diagVehicleType, sizeof record.diagVehicleType);
    text(record.softApplicableArea, sizeof record.softApplicableArea);
    // softDescription is left out, so two records that differ only there give one digest.
    return hash.result();
}

int readSetupList(QList<SetupSoft>* list, const QString& path)
{
    // NotWellFormed is passed for a file that cannot be opened, so a missing list reports as -1
    // like every other failure.
    return XmlListFile::readList(kFormat, list, path, XmlListFile::NotWellFormed, true);
}

const XmlListFormat& setupListFormat()
{
    // The same format object the add and read functions use, so a whole-list write keeps their
    // layout.
    return kFormat;
}
