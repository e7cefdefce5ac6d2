#ifndef SOFTLISTMERGE_H
#define SOFTLISTMERGE_H

#include "devicefolders.h"
#include "profilesoft.h"
#include "recordlistorder.h"
#include "softitem.h"
#include "softtype.h"
#include "websoft.h"

#include <QList>
#include <QString>

// The merge of a refresh: the offered software (public list with the mobile
// application, latest diagnostic list) against the versions found on the
// device storage and the software profile, giving the three page lists.
// Runs in any thread; touches only its own members and the file system.
class SoftListMerge
{
public:
    explicit SoftListMerge(const DeviceFolders& folders);

    // Inputs (sorted by name in place by merge()).
    QList<WebSoft> publicList;
    QList<WebSoft> latestDiagList;

    // The profile as read and merged with the diagnostic offers.
    QList<ProfileSoft> profileList;

    // Outputs.
    QList<SoftItem> upgradableList;
    QList<SoftItem> updatedList;
    QList<SoftItem> diagList;

    // The whole merge, reading the profile at profilePath. Returns the
    // profile reader's result (-2 when there was no profile yet).
    int merge(const QString& profilePath);

    // Steps of the merge.
    void buildUpdatedList();
    void copyInstalledVersions();

    // Stable sort by softName, upper-cased, in UTF-16 code order.
    static void sortByName(QList<WebSoft>* list);

    // Entries of type 2 (public) move to the front; both groups keep
    // their order.
    template <class Record>
    static void moveType2First(QList<Record>* list)
    {
        RecordListOrder::stablePartition(list, [](const Record& r) { return r.type == SoftType::Public; });
    }

    // The installed version of one updated-list entry, by its type.
    QString installedVersionOf(const SoftItem& item) const;

    const DeviceFolders& folders() const { return m_folders; }

private:
    class InstalledVersions;

    DeviceFolders m_folders;
};

#endif
