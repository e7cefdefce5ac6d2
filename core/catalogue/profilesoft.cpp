/*
 * Binds ProfileSoft to the XML list reader and writer. A field table maps each element name to a
 * member of the record. The read, write and read-ahead entry points all hand that one format to
 * XmlListFile, so they agree on the file's layout. The read-ahead object gives the format, path
 * and record size to XmlListReadAhead when it is made, and readInto takes the list from it later.
 */
#include "profilesoft.h"

#include "xmllistfile.h"

#include <cstring>

namespace {

const XmlListField kFields[] = {
    XML_TEXT_FIELD(ProfileSoft, softName),
    XML_TEXT_FIELD(ProfileSoft, softPackageID),
    XML_TEXT_FIELD(ProfileSoft, availableVersion),
    XML_TEXT_FIELD(ProfileSoft, currentVersion),
    XML_TEXT_FIELD(ProfileSoft, topVersion),
    XML_INT_FIELD(ProfileSoft, type),
    XML_INT_FIELD(ProfileSoft, lang),
    XML_INT_FIELD(ProfileSoft, select),
    XML_TEXT_FIELD(ProfileSoft, diagVehicleType),
    XML_TEXT_FIELD(ProfileSoft, softApplicableArea),
    XML_TEXT_FIELD(ProfileSoft, softDescription),
};

// Root element "profile" with no key fields (nullptr, 0), unlike the installed-package list, which
// names softName, type and lang. softId has no element of its own here and is reached through its
// offset.
const XmlListFormat kFormat = { "profile", kFields, int(sizeof kFields / sizeof kFields[0]), nullptr, 0,
                                offsetof(ProfileSoft, softId) };

} // namespace

ProfileSoft::ProfileSoft()
{
    // Every text buffer becomes an empty NUL-terminated string and every number 0. The header
    // asserts the record is trivially copyable.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

int writeUpdateProfileList(const QList<ProfileSoft>* list, const QString& path)
{
    return XmlListFile::writeList(kFormat, list, path);
}

int readUpdateProfileList(QList<ProfileSoft>* list, const QString& path)
{
    // CannotOpen keeps a missing profile apart from other failures: the merge ticks every entry
    // when the read reports -2.
    return XmlListFile::readList(kFormat, list, path, XmlListFile::CannotOpen, false);
}

UpdateProfileReadAhead::UpdateProfileReadAhead(const QString& path, std::function<void()> afterwards)
    : m_ahead(new XmlListReadAhead(kFormat, path, sizeof(ProfileSoft), std::move(afterwards)))
{
}

UpdateProfileReadAhead::~UpdateProfileReadAhead() = default;

int UpdateProfileReadAhead::readInto(QList<ProfileSoft>* list)
{
    // Same outcome and flag as readUpdateProfileList, so both give one result for one file.
    return XmlListFile::takeList(m_ahead.get(), list, XmlListFile::CannotOpen, false);
}
