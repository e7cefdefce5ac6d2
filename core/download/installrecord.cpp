/*
 * Turns a finished installation into a list record. record() first makes sure the update folder
 * can be used. On success it adds a record built by installedRecord() to the installed list. On
 * failure it fills a waiting record whose two path fields must hold the whole UTF-8 path. Copies
 * of the package that the new waiting record replaces are marked through PackageStore before the
 * record is added, and are removed only after it is written. installedDigest() digests the same
 * record that the success path adds.
 */
#include "installrecord.h"

#include "fixedtext.h"
#include "installroot.h"
#include "packagestore.h"
#include "safepathname.h"
#include "setupsoft.h"
#include "testseam.h"
#include "waitsetupsoft.h"
#include "xmllistfile.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <vector>

namespace {

TestSeam<std::function<void()>>& recordedHook()
{
    static TestSeam<std::function<void()>> seam;
    return seam;
}

// Logs text and, when error is given, hands it back; always false, so callers return it directly.
bool failWith(QString* error, const QString& text)
{
    qWarning().noquote() << text;
    if (error)
        *error = text;
    return false;
}

// The packages of the waiting records the new one replaces (same softId,
// name, language, version and type), and in *others those the rest name.
QStringList replacedPackages(const WaitSetupSoft& soft, QStringList* others)
{
    QList<WaitSetupSoft> list;
    QStringList replaced;
    // A list that cannot be read yields no replaced packages and leaves *others untouched, so no
    // earlier copy is removed.
    if (XmlListFile::readList(waitSetupListFormat(), &list, InstallRoot::waitSetupListPath(), XmlListFile::CannotOpen,
                              false)
        < 0)
        return replaced;
    for (const WaitSetupSoft& r : qAsConst(list)) {
        // Two records that differ only in srcPath or installPath count as the same, so the older
        // one's package is replaced.
        const bool same = r.softId == soft.softId && r.lang == soft.lang && r.type == soft.type
                          && FixedText::text(r.softName) == FixedText::text(soft.softName)
                          && FixedText::text(r.version) == FixedText::text(soft.version);
        (same ? replaced : *others) << FixedText::text(r.srcPath);
    }
    return replaced;
}

// Only these fields are filled, with installVersion taken from upgradeVersion; installedDigest()
// builds the same record, so its digest matches what record() adds.
SetupSoft installedRecord(const SoftItem& task)
{
    SetupSoft soft;
    soft.softId = task.softId;
    std::memcpy(soft.softName, task.softName, sizeof soft.softName);
    std::memcpy(soft.softPackageID, task.softPackageID, sizeof soft.softPackageID);
    std::memcpy(soft.installVersion, task.upgradeVersion, sizeof soft.installVersion);
    soft.type = task.type;
    soft.lang = task.lang;
    std::memcpy(soft.diagVehicleType, task.diagVehicleType, sizeof soft.diagVehicleType);
    std::memcpy(soft.softApplicableArea, task.softApplicableArea, sizeof soft.softApplicableArea);
    return soft;
}

} // namespace

QByteArray InstallRecord::installedDigest(const SoftItem& task)
{
    return setupSoftDigest(installedRecord(task));
}

void InstallRecord::setRecordedHook(const std::function<void()>& hook)
{
    recordedHook().set(hook);
}

bool InstallRecord::record(const SoftItem& task, bool ok, const QString& packagePath, const QString& installFolder,
                           QString* error)
{
    QString why;
    // Checked before either list is touched; on failure nothing is recorded and the reason names
    // the package.
    if (!InstallRoot::ensureUpdateFolder(&why)) {
        return failWith(error, QStringLiteral("the installation of %1 is not recorded: %2")
                                   .arg(shownText(FixedText::text(task.softName)), why));
    }
    if (ok) {
        const SetupSoft soft = installedRecord(task);
        if (addSetupSoft(&soft, InstallRoot::setupListPath()) != 0)
            return failWith(error, QStringLiteral("cannot record the installation in %1").arg(InstallRoot::setupListPath()));
        return true;
    }
    WaitSetupSoft soft;
    soft.softId = task.softId;
    std::memcpy(soft.softName, task.softName, sizeof soft.softName);
    std::memcpy(soft.softPackageID, task.softPackageID, sizeof soft.softPackageID);
    soft.versionDetailId = task.versionDetailId;
    std::memcpy(soft.version, task.upgradeVersion, sizeof soft.version);
    soft.type = task.type;
    soft.lang = task.lang;
    // A cut path would name another file, or none.
    const struct {
        const char* what;
        const QString& path;
        char* field;
        std::size_t size;
    } paths[] = { { "package", packagePath, soft.srcPath, sizeof soft.srcPath },
                  { "install folder", installFolder, soft.installPath, sizeof soft.installPath } };
    // Both paths are checked before anything is marked or written. The error reports size - 1 as
    // the field's room; a 300-byte path against a 256-byte field reports 300 and 255.
    for (const auto& p : paths) {
        if (!FixedText::copy(p.field, p.size, p.path.toUtf8())) {
            return failWith(error, QStringLiteral("the waiting installation of %1 is not recorded in %2: its %3 %4 "
                                                  "takes %5 bytes, the record holds %6")
                                       .arg(shownText(FixedText::text(task.softName)), InstallRoot::waitSetupListPath(),
                                            QLatin1String(p.what), shownText(p.path))
                                       .arg(p.path.toUtf8().size())
                                       .arg(p.size - 1));
        }
    }
    std::memcpy(soft.diagVehicleType, task.diagVehicleType, sizeof soft.diagVehicleType);
    std::memcpy(soft.softApplicableArea, task.softApplicableArea, sizeof soft.softApplicableArea);
    QStringList named;
    // named collects what the other waiting records point to; those packages stay even if a
    // replaced record named them too.
    const QStringList earlier = replacedPackages(soft, &named);
    // The record replaces an earlier one of the same package, whose copy in
    // "Update" then waits for nothing. Marked before the record is written,
    // so a kill before it is removed leaves it to the next reclaim.
    const QString update = QDir::cleanPath(InstallRoot::updateFolder());
    QStringList going;
    std::vector<PackageStore::Keeping> marks;
    for (const QString& path : earlier) {
        const QFileInfo file(path);
        // A copy goes only if it is not the new package and no other record names it. It must lie
        // directly in the update folder and be a regular file, not a link. The going list drops
        // duplicates.
        if (path == packagePath || named.contains(path) || QDir::cleanPath(file.absolutePath()) != update
            || !file.isFile() || file.isSymLink() || going.contains(path))
            continue;
        going << path;
        PackageStore::Keeping marked;
        QString why;
        // A copy that cannot be marked is still removed later; only this warning tells.
        if (PackageStore::mark(path, &marked, &why))
            marks.push_back(std::move(marked));
        else
            qWarning().noquote() << "An earlier copy of the waiting package is not marked:" << why;
    }
    // On failure nothing in going is removed, and the marks are released when marks leaves scope.
    if (addWaitSetupSoft(&soft, InstallRoot::waitSetupListPath()) != 0) {
        return failWith(error, QStringLiteral("cannot record the waiting installation in %1")
                                   .arg(InstallRoot::waitSetupListPath()));
    }
    // The hook sees the new record written while the replaced copies still exist.
    if (const auto recorded = recordedHook().get())
        recorded();
    // A copy that cannot be removed stays and is not logged; every mark is released at return.
    for (const QString& path : qAsConst(going)) {
        if (QFile::remove(path))
            qInfo().noquote() << "An earlier copy of the waiting package, removed:" << shownText(path);
    }
    return true;
}
