#include "softlistmerge.h"

#include "fixedtext.h"
#include "folderlookup.h"
#include "parallelindexes.h"
#include "softtype.h"
#include "versionorder.h"

#include <QHash>
#include <QScopedPointer>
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
    QVector<int> order;
    order.reserve(keys.size());
    for (const auto& key : qAsConst(keys))
        order.append(key.second);
    RecordListOrder::reorder(list, order);
}

namespace {

// Two helpers, the merging thread and the profile's reader keep four
// cores busy; more threads only contend for them.
constexpr int MaxLookupHelpers = 2;

// A text field as it reads after a copy into a row's field of the same size.
template <std::size_t N>
QByteArray rowText(const char (&buffer)[N])
{
    char row[N];
    FixedText::copyText(row, N, buffer, N);
    return QByteArray(row);
}

} // namespace

QString SoftListMerge::installedVersionOf(const SoftItem& item) const
{
    if (item.type == SoftType::Diagnostic)
        return m_folders.installedDiagVersion(DeviceFolders::leadingNumber(rowText(item.diagVehicleType)),
                                              DeviceFolders::leadingNumber(rowText(item.softApplicableArea)),
                                              QString::fromUtf8(rowText(item.softPackageID)), item.lang);
    if (item.type == SoftType::Public)
        return m_folders.installedVersion(QString::fromUtf8(rowText(item.softPackageID)));
    return QString();
}

// The installed version of every offer, public ones first. The lookups
// are many small file-system questions, each answered on its own, so
// helper threads ask them while the caller goes on; each folder of the
// storage is listed once for the whole list.
class SoftListMerge::InstalledVersions
{
public:
    InstalledVersions(const DeviceFolders& folders, const QList<WebSoft>& publicList,
                      const QList<WebSoft>& latestDiagList)
    {
        m_offers.reserve(publicList.size() + latestDiagList.size());
        for (const QList<WebSoft>* list : { &publicList, &latestDiagList })
            for (const WebSoft& soft : *list)
                m_offers.append(&soft);
        m_installed.resize(m_offers.size());
        // Written from the threads each at its own index, never resized.
        m_results = m_installed.data();
        // The few folders that hold diagnostic packages are worked out once
        // for all their packages.
        m_folderOf.resize(m_offers.size());
        for (int i = 0; i < m_offers.size(); ++i) {
            if (m_offers.at(i)->type != SoftType::Diagnostic)
                continue;
            const VehicleFolder key = vehicleFolderOf(*m_offers.at(i));
            m_folderOf[i] = key;
            if (!m_bases.contains(key))
                m_bases.insert(key, folders.deviceSoftBase(key.first, key.second));
        }
        m_lookups.reset(new BackgroundIndexes(m_offers.size(), BackgroundIndexes::helpersFor(MaxLookupHelpers),
                                              [this, &folders](int i) { lookUp(folders, i); }));
    }

    // Looks up what is left; from any thread.
    void help() { m_lookups->help(); }

    // The updated list's rows: the offers found installed, in order.
    void takeInto(QList<SoftItem>* updated)
    {
        m_lookups->finish();
        for (int i = 0; i < m_offers.size(); ++i) {
            const QByteArray& utf8 = m_installed.at(i);
            if (utf8.isEmpty() || utf8.at(0) == '\0')
                continue;
            updated->append(SoftItem::fromWebSoft(*m_offers.at(i), false));
            FixedText::set(updated->last().installedVersion, utf8);
        }
    }

private:
    using VehicleFolder = QPair<int, int>; // vehicle type, area

    static VehicleFolder vehicleFolderOf(const WebSoft& soft)
    {
        return { DeviceFolders::leadingNumber(rowText(soft.diagVehicleType)),
                 DeviceFolders::leadingNumber(rowText(soft.softApplicableArea)) };
    }

    void lookUp(const DeviceFolders& folders, int i)
    {
        const WebSoft& soft = *m_offers.at(i);
        const QString id = QString::fromUtf8(rowText(soft.softPackageID));
        QString installed;
        if (soft.type == SoftType::Diagnostic) {
            const VehicleFolder& key = m_folderOf.at(i);
            installed = folders.installedDiagVersionIn(m_bases.value(key), key.first, key.second, id, soft.lanId,
                                                       &m_lookup);
        } else if (soft.type == SoftType::Public) {
            installed = folders.installedVersion(id, &m_lookup);
        }
        m_results[i] = installed.toUtf8();
    }

    QHash<VehicleFolder, QString> m_bases;
    QVector<VehicleFolder> m_folderOf; // of each diagnostic offer
    QVector<const WebSoft*> m_offers;
    QVector<QByteArray> m_installed;
    QByteArray* m_results = nullptr;
    FolderLookup m_lookup;
    QScopedPointer<BackgroundIndexes> m_lookups; // last: stops before the rest goes
};

void SoftListMerge::buildUpdatedList()
{
    updatedList.clear();
    InstalledVersions(m_folders, publicList, latestDiagList).takeInto(&updatedList);
}

namespace {

// The fields by which the merge matches entries of two lists.
struct EntryKey
{
    qint32 softId;
    qint32 type;
    qint32 lang;

    bool operator==(const EntryKey& other) const
    {
        return softId == other.softId && type == other.type && lang == other.lang;
    }
};

uint qHash(const EntryKey& key, uint seed = 0)
{
    return ::qHash((quint64(quint32(key.softId)) << 32) | quint32(key.type), seed) ^ ::qHash(key.lang, seed + 1);
}

// Position of the first entry of each key: the lookups must find what a
// search from the list's start would find.
template <class Record, class KeyOf>
QHash<EntryKey, int> firstIndexes(const QList<Record>& list, KeyOf keyOf)
{
    QHash<EntryKey, int> index;
    index.reserve(list.size());
    for (int i = 0; i < list.size(); ++i) {
        const EntryKey key = keyOf(list.at(i));
        if (!index.contains(key))
            index.insert(key, i);
    }
    return index;
}

EntryKey idTypeLang(const SoftItem& item)
{
    return { item.softId, item.type, item.lang };
}

EntryKey idType(const ProfileSoft& p)
{
    return { p.softId, p.type, 0 };
}

const SoftItem* findUpdated(const QList<SoftItem>& updated, const QHash<EntryKey, int>& index, const EntryKey& key)
{
    const auto it = index.constFind(key);
    return it == index.constEnd() ? nullptr : &updated.at(it.value());
}

void copyFrom(const QList<SoftItem>& updated, const QHash<EntryKey, int>& index, QList<SoftItem>* list)
{
    for (SoftItem& item : *list) {
        const SoftItem* match = findUpdated(updated, index, idTypeLang(item));
        if (match)
            std::memcpy(item.installedVersion, match->installedVersion, sizeof item.installedVersion);
    }
}

// The profile entry of a diagnostic offer, not ticked, no version found.
// Every field is written, so no zero-filling pass is needed first.
void fillFromOffer(ProfileSoft* record, const WebSoft& soft)
{
    record->softId = soft.softId;
    std::memset(record->currentVersion, 0, sizeof record->currentVersion);
    record->select = 0;
    std::memcpy(record->softName, soft.softName, sizeof record->softName);
    std::memcpy(record->softPackageID, soft.softPackageID, sizeof record->softPackageID);
    record->type = soft.type;
    std::memcpy(record->diagVehicleType, soft.diagVehicleType, sizeof record->diagVehicleType);
    std::memcpy(record->softApplicableArea, soft.softApplicableArea, sizeof record->softApplicableArea);
    std::memcpy(record->softDescription, soft.softDescription, sizeof record->softDescription);
    std::memcpy(record->availableVersion, soft.versionNo, sizeof record->availableVersion);
    std::memcpy(record->topVersion, soft.versionNo, sizeof record->topVersion);
    record->lang = soft.lanId;
}

} // namespace

void SoftListMerge::copyInstalledVersions()
{
    const QHash<EntryKey, int> index = firstIndexes(updatedList, idTypeLang);
    copyFrom(updatedList, index, &upgradableList);
    copyFrom(updatedList, index, &diagList);
    for (ProfileSoft& p : profileList) {
        const SoftItem* match = findUpdated(updatedList, index, { p.softId, p.type, p.lang });
        if (match)
            std::memcpy(p.currentVersion, match->installedVersion, sizeof p.currentVersion);
    }
}

int SoftListMerge::merge(const QString& profilePath)
{
    sortByName(&latestDiagList);
    sortByName(&publicList);

    // The storage is asked about the offers and the profile is read while
    // the rows are made here: none of them needs the others. The reading
    // thread then helps with what is left of the lookups.
    InstalledVersions installed(m_folders, publicList, latestDiagList);
    UpdateProfileReadAhead profile(profilePath, [&installed] { installed.help(); });

    upgradableList.clear();
    upgradableList.reserve(publicList.size() + latestDiagList.size());
    for (const WebSoft& soft : qAsConst(publicList))
        upgradableList.append(SoftItem::fromWebSoft(soft, true));
    for (const WebSoft& soft : qAsConst(latestDiagList))
        upgradableList.append(SoftItem::fromWebSoft(soft, true));

    // The history rows are the diagnostic offers' rows as made above.
    diagList.clear();
    diagList.reserve(latestDiagList.size());
    for (int i = publicList.size(); i < upgradableList.size(); ++i)
        diagList.append(upgradableList.at(i));

    profileList.clear();
    const int profileRead = profile.readInto(&profileList);
    RecordListOrder::removeIf(&profileList, [](const ProfileSoft& p) { return p.type != SoftType::Diagnostic; });

    // An offer replaces the first profile entry of its softId and type;
    // entries keep their keys when replaced, so the index stays true.
    QHash<EntryKey, int> profileIndex = firstIndexes(profileList, idType);

    for (const WebSoft& soft : qAsConst(latestDiagList)) {
        const EntryKey key{ soft.softId, soft.type, 0 };
        const auto match = profileIndex.constFind(key);
        if (match != profileIndex.constEnd()) {
            // Made in place: the records are large.
            ProfileSoft& p = profileList[match.value()];
            const qint32 select = p.select;
            fillFromOffer(&p, soft);
            p.select = select;
        } else {
            profileIndex.insert(key, profileList.size());
            profileList.append(ProfileSoft());
            ProfileSoft& p = profileList.last();
            fillFromOffer(&p, soft);
            p.select = 1;
        }
    }

    // Last, as the lookups take longest; this thread helps with what is left.
    updatedList.clear();
    installed.takeInto(&updatedList);

    copyInstalledVersions();

    // Installed at or above the upgrade version: up to date.
    RecordListOrder::removeIf(&upgradableList, [](const SoftItem& item) {
        return compareVersions(FixedText::text(item.installedVersion), FixedText::text(item.upgradeVersion)) >= 0;
    });

    moveType2First(&upgradableList);
    moveType2First(&updatedList);
    moveType2First(&profileList);

    if (profileRead == -2)
        for (ProfileSoft& p : profileList)
            p.select = 1;

    return profileRead;
}
