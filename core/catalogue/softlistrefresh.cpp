/*
 * Carries out the steps of a software-list refresh: the server queries, the merge of their answers
 * with the device storage and the profile, the removable-disk checks, saving the user's ticks and
 * pruning old versions. Each query builds a fresh SoftQuery from the stored account and turns its
 * result into a Report. The caller's cc, token and serialNo buffers are filled on every query.
 * merge copies the lists into a SoftListMerge and back, because the merge sorts and rewrites them.
 */
#include "softlistrefresh.h"

#include "cudisksearch.h"
#include "currentvalues.h"
#include "cusersettings.h"
#include "devicefolders.h"
#include "fixedtext.h"
#include "installroot.h"
#include "removabledrives.h"
#include "softlistmerge.h"
#include "versionpruner.h"

namespace {

// The caller's cc, token and serialNo buffers must hold at least this many bytes, since every copy
// into them is bounded by it.
const std::size_t BufferSize = 260;

SoftListRefresh::Report reportOf(const SoftQuery::Result& result)
{
    SoftListRefresh::Report r;
    r.report = true;
    r.error = result.error;
    // A SignFailed result leaves code and message at the Report's defaults; only its error is
    // carried.
    if (result.error != SoftQuery::SignFailed) {
        r.code = result.code;
        r.message = result.message;
    }
    return r;
}

} // namespace

SoftListRefresh::SoftListRefresh(int lanId, SoapCallCancel* cancel)
    : m_lanId(lanId)
    , m_cancel(cancel)
{
}

SoftQuery SoftListRefresh::prepareQuery(char* cc, char* token, char* serialNo) const
{
    const CUserSettings account;
    FixedText::copy(cc, BufferSize, account.cc.toUtf8());
    FixedText::copy(token, BufferSize, account.token.toUtf8());
    FixedText::copy(serialNo, BufferSize, account.serialNo.toUtf8());
    // The buffers are filled first and the query is built from them, so the caller holds the same
    // cc, token and serial number the query sent.
    SoftQuery query(FixedText::bytes(cc, BufferSize), FixedText::bytes(token, BufferSize),
                    FixedText::bytes(serialNo, BufferSize), account.productSite, account.productPort, m_lanId);
    // Set on every query, so cancelling through m_cancel reaches any query made here.
    query.setCancel(m_cancel);
    return query;
}

SoftListRefresh::Report SoftListRefresh::queryPublic(int productType, const QString& mobileEntryName, char* cc,
                                                     char* token, char* serialNo,
                                                     QList<WebSoft>* publicList) const
{
    // Cleared first, so a signing failure leaves an empty list rather than the previous refresh's
    // list.
    publicList->clear();
    const SoftQuery::Result result = prepareQuery(cc, token, serialNo).latestPublic();
    // Only a signing failure stops here; with any other error the items are still taken and the
    // mobile application is still asked for.
    if (result.error == SoftQuery::SignFailed)
        return reportOf(result);
    *publicList = result.items;
    // Product type 2 also offers the mobile application, appended after the public items.
    if (productType == 2) {
        const Report mobile = queryMobileApp(mobileEntryName, cc, token, serialNo, publicList);
        // If the mobile query failed to sign, its report is returned and the public result's
        // report is dropped.
        if (mobile.report)
            return mobile; // one report for the step, not two
    }
    return reportOf(result);
}

SoftListRefresh::Report SoftListRefresh::queryMobileApp(const QString& entryName, char* cc, char* token,
                                                        char* serialNo, QList<WebSoft>* publicList) const
{
    const SoftQuery::Result result = prepareQuery(cc, token, serialNo).mobileApp(entryName);
    if (result.error == SoftQuery::SignFailed)
        return reportOf(result);
    // Any error other than SignFailed still appends whatever items the result holds and reports
    // nothing.
    publicList->append(result.items);
    return Report();
}

SoftListRefresh::Report SoftListRefresh::queryDiag(char* cc, char* token, char* serialNo,
                                                   QList<WebSoft>* latestDiagList) const
{
    latestDiagList->clear();
    const SoftQuery::Result result = prepareQuery(cc, token, serialNo).latestDiag();
    // Unlike the public query, items are taken only on success, and every other outcome is
    // reported, not only SignFailed.
    if (result.succeeded()) {
        *latestDiagList = result.items;
        return Report();
    }
    return reportOf(result);
}

void SoftListRefresh::merge(Lists* lists)
{
    // The merge works on copies; the inputs are copied back as well, because merge sorts them by
    // name.
    SoftListMerge merge(DeviceFolders::current());
    merge.publicList = lists->publicList;
    merge.latestDiagList = lists->latestDiagList;
    // The result, -2 when there is no profile yet, is dropped here; in that case the returned
    // profile list still has every entry ticked.
    merge.merge(InstallRoot::trustedProfilePath());
    lists->latestDiagList = merge.latestDiagList;
    lists->publicList = merge.publicList;
    lists->profileList = merge.profileList;
    lists->upgradableList = merge.upgradableList;
    lists->updatedList = merge.updatedList;
    lists->diagList = merge.diagList;
}

bool SoftListRefresh::diskPresent(CUDiskSearch& finder)
{
    // Searches for disks only when none is known yet.
    if (finder.hasUDisk())
        return true;
    finder.searchUDisks();
    return finder.hasUDisk();
}

SoftListRefresh::Room SoftListRefresh::targetDrive(CUDiskSearch& finder, int ticked, QString* drive)
{
    // A disk pulled out since the check reads as no disk, not as a full one.
    const QString chosen = finder.chooseUDisks().value(0);
    // The chosen drive is handed back whatever the outcome, even when it is then found missing.
    if (drive)
        *drive = chosen;
    if (chosen.isEmpty() || !RemovableDrives::isPresent(chosen))
        return NoDisk;
    // Needs 3 MB free for each ticked entry: with 5 ticked, at least 15 MB. Both sides are widened
    // to qint64 before comparing.
    if (qint64(finder.freeSpaceMB(chosen)) < 3 * qint64(ticked))
        return NotEnoughRoom;
    return Ready;
}

bool SoftListRefresh::saveChoices(const QList<QPair<QString, bool>>& ticks, QList<ProfileSoft>* profileList)
{
    // Each tick sets every profile entry of that name; when two ticks share a name, the later one
    // wins.
    for (const auto& tick : ticks)
        for (ProfileSoft& p : *profileList)
            if (FixedText::text(p.softName) == tick.first)
                p.select = tick.second ? 1 : 0;
    // The update folder is made first; if that fails the && skips the write, and a failed write
    // also returns false.
    return InstallRoot::ensureUpdateFolder() && writeUpdateProfileList(profileList, InstallRoot::profilePath()) == 0;
}

bool SoftListRefresh::pruneOldVersions(CUDiskSearch& finder, const QString& installRoot, QStringList* removed)
{
    if (!finder.hasUDisk())
        return false;
    const QString drive = finder.chooseUDisks().value(0);
    if (drive.isEmpty())
        return false;
    // The folders are built for the chosen drive with the current product type and serial number.
    const DeviceFolders folders(drive, currentProductType, currentSerialNo, installRoot);
    return VersionPruner::prune(folders.vehiclesDir(), removed);
}
