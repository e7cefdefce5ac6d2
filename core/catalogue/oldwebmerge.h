#ifndef OLDWEBMERGE_H
#define OLDWEBMERGE_H

#include "oldwebfolders.h"
#include "profilesoft.h"
#include "softitem.h"
#include "websoft.h"

#include <QList>
#include <QString>

// The merge of the old web service's list page: the web-service merge with
// the old web service's versions (a diagnostic entry offers the version of
// its own reply entry; the top version stays the newest), its installed
// versions (the login's vehicles folder, "<code>\Configure\Download" of the
// device storage) and its up-to-date test (installed >= "V" + offered, the
// "V" only added when missing, natural order). Any thread.
class OldWebMerge
{
public:
    explicit OldWebMerge(const OldWebFolders& folders);

    // Inputs (sorted by name in place by merge()).
    QList<WebSoft> publicList;
    QList<WebSoft> latestDiagList;

    // Outputs.
    QList<ProfileSoft> profileList;
    QList<SoftItem> upgradableList;
    QList<SoftItem> updatedList;
    QList<SoftItem> diagList;

    // Reads the profile at profilePath; returns the profile reader's result.
    int merge(const QString& profilePath);

    // The updated list: every offer with an installed version.
    void buildUpdatedList();
    QString installedVersionOf(const SoftItem& item) const;

    // "V" + the version unless it begins with one (either case).
    static QString withV(const QString& version);
    // The row with its offered version as the up-to-date test reads it.
    static SoftItem comparable(const SoftItem& item);
    // Installed at or above the offered version.
    static bool isUpToDate(const SoftItem& item);

private:
    OldWebFolders m_folders;
};

#endif
