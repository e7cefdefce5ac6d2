/*
 * Describes WaitSetupSoft to XmlListFile as a table of field descriptors, the key fields and the
 * offset of softId. It uses that table both to add one record and to hand out the list format for
 * reading or writing the whole list.
 */
#include "waitsetupsoft.h"

#include "xmllistfile.h"

#include <cstring>

namespace {

// This table puts lang before type, unlike the struct. The header says the installer binds to this
// element order.
const XmlListField kFields[] = {
    XML_TEXT_FIELD(WaitSetupSoft, softName),
    XML_TEXT_FIELD(WaitSetupSoft, softPackageID),
    XML_INT_FIELD(WaitSetupSoft, versionDetailId),
    XML_TEXT_FIELD(WaitSetupSoft, version),
    XML_INT_FIELD(WaitSetupSoft, lang),
    XML_INT_FIELD(WaitSetupSoft, type),
    XML_TEXT_FIELD(WaitSetupSoft, srcPath),
    XML_TEXT_FIELD(WaitSetupSoft, installPath),
    XML_TEXT_FIELD(WaitSetupSoft, diagVehicleType),
    XML_TEXT_FIELD(WaitSetupSoft, softApplicableArea),
    XML_TEXT_FIELD(WaitSetupSoft, softDescription),
};

const char* const kKeys[] = { "softName", "lang", "version", "type" };

const XmlListFormat kFormat = { "waitsetup", kFields, int(sizeof kFields / sizeof kFields[0]), kKeys,
                                int(sizeof kKeys / sizeof kKeys[0]), offsetof(WaitSetupSoft, softId) };

} // namespace

WaitSetupSoft::WaitSetupSoft()
{
    // Zeroing the whole record leaves every text buffer an empty NUL-terminated string and every
    // number 0.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

int addWaitSetupSoft(const WaitSetupSoft* record, const QString& path)
{
    return XmlListFile::addOrReplace(kFormat, record, path);
}

const XmlListFormat& waitSetupListFormat()
{
    return kFormat;
}
