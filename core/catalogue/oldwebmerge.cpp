/*
 * Runs SoftListMerge, with empty DeviceFolders, on copies of the old-web offers and then corrects
 * its results. In the copy, each diagnostic offer's versionNo is first overwritten with its own
 * version. Afterwards, the real top version is copied back from the matching offer in
 * latestDiagList. Installed versions come from OldWebFolders; the updated list built from them is
 * handed to the base merge, and rows already up to date are dropped from the upgradable list.
 */
#include "oldwebmerge.h"

#include "devicefolders.h"
#include "fixedtext.h"
#include "softlistmerge.h"
#include "softtype.h"
#include "versionorder.h"

#include <algorithm>
#include <cstring>

namespace {

bool sameOffer(const WebSoft& soft, qint32 softId, qint32 type, qint32 lang, const char* packageId)
{
    // Two offers are the same when id, type and language agree and the package ids agree up to the
    // field's size.
    return soft.softId == softId && soft.type == type && soft.lanId == lang
        && std::strncmp(soft.softPackageID, packageId, sizeof soft.softPackageID) == 0;
}

// The newest version of the reply entry a row was made from.
template <class Record>
void restoreTopVersion(const QList<WebSoft>& offers, Record* record, char* topVersion, std::size_t size)
{
    for (const WebSoft& soft : offers) {
        if (sameOffer(soft, record->softId, record->type, record->lang, record->softPackageID)) {
            // Copies at most the smaller of the two field sizes. When no offer matches, the top
            // version stays as the base merge set it.
            std::memcpy(topVersion, soft.versionNo, qMin(size, sizeof soft.versionNo));
            return;
        }
    }
}

} // namespace

OldWebMerge::OldWebMerge(const OldWebFolders& folders)
    : m_folders(folders)
{
}

QString OldWebMerge::withV(const QString& version)
{
    // For example, "1.2" becomes "V1.2", while "v1.2" is kept as it is.
    return version.startsWith(QLatin1Char('V'), Qt::CaseInsensitive) ? version : QLatin1Char('V') + version;
}

SoftItem OldWebMerge::comparable(const SoftItem& item)
{
    SoftItem copy = item;
    FixedText::set(copy.upgradeVersion, withV(FixedText::text(item.upgradeVersion)));
    return copy;
}

bool OldWebMerge::isUpToDate(const SoftItem& item)
{
    const QString installed = FixedText::text(item.installedVersion);
    // A row with no installed version is never up to date. Otherwise the comparison is in natural
    // order: installed "V1.10" against offered "1.9", read as "V1.9", counts as up to date.
    return !installed.isEmpty() && compareVersions(installed, withV(FixedText::text(item.upgradeVersion))) >= 0;
}

QString OldWebMerge::installedVersionOf(const SoftItem& item) const
{
    const QString code = FixedText::text(item.softPackageID);
    if (item.type == SoftType::Diagnostic)
        return m_folders.installedDiagVersion(code);
    if (item.type == SoftType::Public)
        return m_folders.installedVersion(code);
    return QString();
}

void OldWebMerge::buildUpdatedList()
{
    updatedList.clear();
    // Public offers come first, then diagnostic ones, each kept only when an installed version is
    // found. SoftListMerge::moveType2First then reorders the list.
    for (const QList<WebSoft>* list : { &publicList, &latestDiagList }) {
        for (const WebSoft& soft : *list) {
            SoftItem item = SoftItem::fromWebSoft(soft, false);
            // upgradeVersion takes the offer's own version as a raw copy of the fixed field.
            std::memcpy(item.upgradeVersion, soft.version, sizeof item.upgradeVersion);
            FixedText::set(item.installedVersion, installedVersionOf(item));
            if (!FixedText::isEmpty(item.installedVersion))
                updatedList.append(item);
        }
    }
    SoftListMerge::moveType2First(&updatedList);
}

int OldWebMerge::merge(const QString& profilePath)
{
    // The members themselves are sorted, so callers see sorted inputs afterwards.
    SoftListMerge::sortByName(&publicList);
    SoftListMerge::sortByName(&latestDiagList);

    // The web-service merge on offers whose diagnostic versions are the old
    // web service's own, without device folders: the installed versions and
    // the up-to-date test follow below.
    SoftListMerge base{ DeviceFolders() };
    base.publicList = publicList;
    base.latestDiagList = latestDiagList;
    // Only the copy is changed, so the base merge sees each diagnostic offer's own version as its
    // newest. latestDiagList keeps the real versionNo for the restoreTopVersion calls below.
    for (WebSoft& soft : base.latestDiagList)
        std::memcpy(soft.versionNo, soft.version, sizeof soft.versionNo);
    const int profileRead = base.merge(profilePath);

    // The top version is restored only on diagnostic rows of the upgradable list, on every row of
    // diagList and on every profile row.
    for (SoftItem& item : base.upgradableList)
        if (item.type == SoftType::Diagnostic)
            restoreTopVersion(latestDiagList, &item, item.topVersion, sizeof item.topVersion);
    for (SoftItem& item : base.diagList)
        restoreTopVersion(latestDiagList, &item, item.topVersion, sizeof item.topVersion);
    for (ProfileSoft& p : base.profileList)
        restoreTopVersion(latestDiagList, &p, p.topVersion, sizeof p.topVersion);

    buildUpdatedList();
    base.updatedList = updatedList;
    // The updated list is set on the base merge before copyInstalledVersions is called on it.
    base.copyInstalledVersions();

    // This filter runs after the installed versions are copied, since isUpToDate reads
    // installedVersion and an empty one keeps the row.
    base.upgradableList.erase(std::remove_if(base.upgradableList.begin(), base.upgradableList.end(), isUpToDate),
                              base.upgradableList.end());

    profileList = base.profileList;
    upgradableList = base.upgradableList;
    diagList = base.diagList;
    return profileRead;
}
