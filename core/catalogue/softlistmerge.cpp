#include "softlistmerge.h"

#include "fixedtext.h"
#include "versionorder.h"

#include <QVector>

#include <algorithm>
#include <cstring>

SoftListMerge::SoftListMerge(const DeviceFolders& folders)
    : m_folders(folders)
{
}

void SoftListMerge::sortByName(QList<WebSoft>* list)
{
    if (!list || list->size() < 2)
        return;
    QVector<QPair<QString, int>> keys;
    keys.reserve(list->size());
    for (int i = 0; i < list->size(); ++i)
        keys.append({ FixedText::text(list->at(i).softName).toUpper(), i });
    std::stable_sort(keys.begin(), keys.end(), [](const QPair<QString, int>& a, const QPair<QString, int>& b) {
        return QString::compare(a.first, b.first, Qt::CaseSensitive) < 0;
    });
    QList<WebSoft> sorted;
    sorted.reserve(list->size());
    for (const auto& key : keys)
        sorted.append(list->at(key.second));
    *list = sorted;
}

QString SoftListMerge::installedVersionOf(const SoftItem& item) const
{
    if (item.type == 1)
        return m_folders.installedDiagVersion(DeviceFolders::leadingNumber(FixedText::bytes(item.diagVehicleType, sizeof item.diagVehicleType)),
                                              DeviceFolders::leadingNumber(FixedText::bytes(item.softApplicableArea, sizeof item.softApplicableArea)),
                                              FixedText::text(item.softPackageID), item.lang);
    if (item.type == 2)
        return m_folders.installedVersion(FixedText::text(item.softPackageID));
    return QString();
}

void SoftListMerge::buildUpdatedList()
{
    updatedList.clear();
    for (const WebSoft& soft : qAsConst(publicList))
        updatedList.append(SoftItem::fromWebSoft(soft, false));
    for (const WebSoft& soft : qAsConst(latestDiagList))
        updatedList.append(SoftItem::fromWebSoft(soft, false));
    for (SoftItem& item : updatedList)
        FixedText::set(item.installedVersion, installedVersionOf(item));
    updatedList.erase(std::remove_if(updatedList.begin(), updatedList.end(),
                                     [](const SoftItem& item) { return FixedText::isEmpty(item.installedVersion); }),
                      updatedList.end());
}

namespace {

const SoftItem* findUpdated(const QList<SoftItem>& updated, qint32 softId, qint32 type, qint32 lang)
{
    for (const SoftItem& u : updated)
        if (u.softId == softId && u.type == type && u.lang == lang)
            return &u;
    return nullptr;
}

void copyFrom(const QList<SoftItem>& updated, QList<SoftItem>* list)
{
    for (SoftItem& item : *list) {
        const SoftItem* match = findUpdated(updated, item.softId, item.type, item.lang);
        if (match)
            std::memcpy(item.installedVersion, match->installedVersion, sizeof item.installedVersion);
    }
}

} // namespace

void SoftListMerge::copyInstalledVersions()
{
    copyFrom(updatedList, &upgradableList);
    copyFrom(updatedList, &diagList);
    for (ProfileSoft& p : profileList) {
        const SoftItem* match = findUpdated(updatedList, p.softId, p.type, p.lang);
        if (match)
            std::memcpy(p.currentVersion, match->installedVersion, sizeof p.currentVersion);
    }
}

int SoftListMerge::merge(const QString& profilePath)
{
    sortByName(&latestDiagList);
    sortByName(&publicList);

    profileList.clear();
    const int profileRead = readUpdateProfileList(&profileList, profilePath);

    upgradableList.clear();
    for (const WebSoft& soft : qAsConst(publicList))
        upgradableList.append(SoftItem::fromWebSoft(soft, true));
    for (const WebSoft& soft : qAsConst(latestDiagList))
        upgradableList.append(SoftItem::fromWebSoft(soft, true));

    buildUpdatedList();

    diagList.clear();
    for (const WebSoft& soft : qAsConst(latestDiagList))
        diagList.append(SoftItem::fromWebSoft(soft, true));

    profileList.erase(std::remove_if(profileList.begin(), profileList.end(),
                                     [](const ProfileSoft& p) { return p.type != 1; }),
                      profileList.end());

    for (const WebSoft& soft : qAsConst(latestDiagList)) {
        ProfileSoft record;
        record.softId = soft.softId;
        std::memcpy(record.softName, soft.softName, sizeof record.softName);
        std::memcpy(record.softPackageID, soft.softPackageID, sizeof record.softPackageID);
        record.type = soft.type;
        std::memcpy(record.diagVehicleType, soft.diagVehicleType, sizeof record.diagVehicleType);
        std::memcpy(record.softApplicableArea, soft.softApplicableArea, sizeof record.softApplicableArea);
        std::memcpy(record.softDescription, soft.softDescription, sizeof record.softDescription);
        std::memcpy(record.availableVersion, soft.versionNo, sizeof record.availableVersion);
        std::memcpy(record.topVersion, soft.versionNo, sizeof record.topVersion);
        record.lang = soft.lanId;
        bool replaced = false;
        for (ProfileSoft& p : profileList) {
            if (p.softId == record.softId && p.type == record.type) {
                record.select = p.select;
                p = record;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            record.select = 1;
            profileList.append(record);
        }
    }

    copyInstalledVersions();

    // Installed at or above the upgrade version: up to date.
    upgradableList.erase(std::remove_if(upgradableList.begin(), upgradableList.end(),
                                        [](const SoftItem& item) {
                                            return compareVersions(FixedText::text(item.installedVersion),
                                                                   FixedText::text(item.upgradeVersion)) >= 0;
                                        }),
                         upgradableList.end());

    moveType2First(&upgradableList);
    moveType2First(&updatedList);
    moveType2First(&profileList);

    if (profileRead == -2)
        for (ProfileSoft& p : profileList)
            p.select = 1;

    return profileRead;
}
