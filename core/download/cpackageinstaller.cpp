#include "cpackageinstaller.h"

#include "copydirectory.h"
#include "cpackagecipher.h"
#include "devicefolders.h"
#include "fixedtext.h"
#include "hiddenprocess.h"
#include "oldwebfolders.h"
#include "safepathname.h"
#include "softtype.h"
#include "winpath.h"
#include "safepathwalker.h"
#include "staletemporaries.h"
#include "temporarylock.h"
#include "testseam.h"
#include "zipextract.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <climits>
#include <limits>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

bool cancelled(const QAtomicInt* cancel)
{
    return cancel && cancel->loadAcquire() != 0;
}

bool makeFolder(const QString& folder)
{
    return QFileInfo(folder).isDir() || QDir().mkpath(folder);
}

QString stagingLost(const QString& staging, const QString& folder)
{
    return QStringLiteral("the folder %1, into which the package was being unpacked, was removed or replaced "
                          "during the installation; nothing was moved into %2")
        .arg(staging, folder);
}

} // namespace

CPackageInstaller::CPackageInstaller(const QAtomicInt* cancel)
    : m_cancel(cancel)
{
}

// Names in the reports come from the archive and the server: their control
// characters are shown escaped, here and in the static steps' reports.
bool CPackageInstaller::fail(const QString& text)
{
    m_error = shownText(text);
    return false;
}

bool CPackageInstaller::install(const SoftItem& task, const QString& packagePath, const Device& device,
                                const Progress& progress)
{
    m_error.clear();
    switch (task.type) {
    case SoftType::Diagnostic:
        return installDiagnostic(task, packagePath, device, progress);
    case SoftType::Public:
        return installPublic(task, packagePath, device, progress);
    case SoftType::CommandLine:
        return runCommandLine(packagePath);
    default:
        return fail(QStringLiteral("unknown software type %1").arg(task.type));
    }
}

bool CPackageInstaller::decipher(const QString& packagePath)
{
    if (m_deciphered)
        return true;
    QString why;
    if (PackageStore::decipher(packagePath, m_keeping, &why) == CPackageCipher::Failed)
        return fail(why);
    return true;
}

bool CPackageInstaller::installDiagnostic(const SoftItem& task, const QString& packagePath, const Device& device,
                                          const Progress& progress)
{
    if (!decipher(packagePath))
        return false;
    if (device.drive.isEmpty())
        return fail(QStringLiteral("no USB disk to install onto"));
    const DeviceFolders folders(device.drive, device.kind, device.serialNo, device.installRoot);
    const QString folder = folders.deviceSoftPath(DeviceFolders::leadingNumber(FixedText::bytes(task.diagVehicleType, sizeof task.diagVehicleType)),
                                                  DeviceFolders::leadingNumber(FixedText::bytes(task.softApplicableArea, sizeof task.softApplicableArea)),
                                                  FixedText::text(task.softPackageID));
    if (folder.isEmpty())
        return fail(QStringLiteral("the software has no device folder (vehicle type, area, package id or device kind)"));
    m_installFolder = folder;
    if (!makeOnDrive(device.drive, folder))
        return false;
    return unpackStaged(packagePath, folder, progress);
}

bool CPackageInstaller::makeOnDrive(const QString& drive, const QString& folder)
{
    errno = 0;
    switch (SafePathWalker::makeBelow(drive, folder)) {
    case SafePathWalker::Result::Ok:
        return true;
    case SafePathWalker::Result::Refused:
        return fail(QStringLiteral("refused to install into %1: a symbolic link stands on its way from %2")
                        .arg(folder, drive));
    case SafePathWalker::Result::Failed:
        break;
    }
    if (errno == ENOSPC || errno == EDQUOT)
        return fail(QStringLiteral("cannot create %1: no space left on %2").arg(folder, drive));
    return fail(QStringLiteral("cannot create %1").arg(folder));
}

// Unpacked beside its place and moved in only when whole, so a failed
// package leaves the earlier version as it was.
bool CPackageInstaller::unpackStaged(const QString& packagePath, const QString& folder, const Progress& progress)
{
    // A killed installation's staging folder and half files go first; one
    // in use by another installation keeps its lock.
    StaleTemporaries::sweep(folder, StaleTemporaries::installPatterns());
    // Locked as it is made, so that other installations' sweeps leave it;
    // should it go all the same, it is not made again.
    QString staging;
    TemporaryLock inUse;
    QString why;
    if (!TemporaryLock::makeFolder(folder + QStringLiteral("/.tavro-install-XXXXXX"), &staging, &inUse, &why)) {
        if (errno == ENOSPC || errno == EDQUOT)
            return fail(QStringLiteral("cannot create a folder in %1: no space left there").arg(folder));
        return fail(QStringLiteral("cannot create a folder in %1: %2").arg(folder, why));
    }
    // Removed while still locked, and then its stamp; one that is no
    // longer ours is left to the next sweep.
    bool stamped = false;
    auto removeStaging = qScopeGuard([&] {
        if (inUse.isAt(staging))
            QDir(staging).removeRecursively();
        if (stamped)
            QFile::remove(StaleTemporaries::stagingStamp(staging));
    });
    // What tells the sweep, should this run be killed, that the folder and
    // all in it are ours.
    if (!StaleTemporaries::makeStagingStamp(staging))
        return fail(QStringLiteral("cannot create a file in %1: %2")
                        .arg(folder, QString::fromLocal8Bit(strerror(errno))));
    stamped = true;
    if (!unpackInto(packagePath, staging, folder, progress, m_cancel, &why, &inUse))
        return fail(why);
    if (!inUse.isAt(staging))
        return fail(stagingLost(staging, folder));
    if (!moveInto(staging, folder, &why))
        return fail(why);
    return true;
}

bool CPackageInstaller::installPublic(const SoftItem& task, const QString& packagePath, const Device& device,
                                      const Progress& progress)
{
    if (!decipher(packagePath))
        return false;
    if (device.drive.isEmpty())
        return fail(QStringLiteral("no USB disk to install onto"));

    QString folder;
    switch (device.kind) {
    case 1:
        // The device's program lives in the install root; the USB disk
        // must still be there.
        folder = WinPath::toNative(QStringLiteral("C:\\Orbel\\"));
        break;
    case 2:
        if (task.softId == 0) {
            folder = device.drive + QStringLiteral("/tavroMirun");
            m_installFolder = folder;
            if (!makeOnDrive(device.drive, folder))
                return false;
            const QString target = folder + QStringLiteral("/Tavro_Mirun.apk");
            if (QFileInfo::exists(target))
                return fail(QStringLiteral("%1 exists already").arg(target));
            // A copy cut short by a full drive says only that it failed.
            const quint64 size = quint64(qMax<qint64>(0, QFileInfo(packagePath).size()));
            quint64 room = 0;
            quint64 block = 0;
            const bool roomKnown = freeRoom(folder, &room, &block);
            if (roomKnown && size > room)
                return fail(QStringLiteral("cannot copy the application to %1: no space left on %2")
                                .arg(target, device.drive));
            // What a killed copy left here goes first.
            StaleTemporaries::sweep(folder, StaleTemporaries::installPatterns());
            if (!copyFileThroughTemporary(packagePath, target)) {
                if (freeRoom(folder, &room, &block) && size > room)
                    return fail(QStringLiteral("cannot copy the application to %1: no space left on %2")
                                    .arg(target, device.drive));
                return fail(QStringLiteral("cannot copy the application to %1").arg(target));
            }
            if (progress)
                progress(1, 1);
            return true;
        }
        folder = device.drive + QStringLiteral("/cnostrel/newestDownload/Mirun");
        break;
    case 3:
    case 4:
        folder = device.drive;
        break;
    default:
        return fail(QStringLiteral("no install folder for device kind %1").arg(device.kind));
    }
    folder = QDir::cleanPath(folder);
    m_installFolder = folder;
    if (device.kind == 1) {
        // The install root, not the USB disk.
        if (!makeFolder(folder))
            return fail(QStringLiteral("cannot create %1").arg(folder));
    } else if (!makeOnDrive(device.drive, folder)) {
        return false;
    }
    return unpackStaged(packagePath, folder, progress);
}

bool CPackageInstaller::installOldWebDiagnostic(const SoftItem& task, const QString& packagePath,
                                                const OldWebFolders& folders, const Progress& progress)
{
    if (!decipher(packagePath))
        return false;
    if (folders.drive().isEmpty())
        return fail(QStringLiteral("no USB disk to install onto"));
    const QString folder = folders.deviceSoftPath(FixedText::text(task.softPackageID));
    if (folder.isEmpty())
        return fail(QStringLiteral("the software has no device folder (vehicles folder or package code)"));
    m_installFolder = folder;
    if (!makeOnDrive(folders.drive(), folder))
        return false;
    return unpackStaged(packagePath, folder, progress);
}

bool CPackageInstaller::installOntoDrive(const QString& packagePath, const QString& drive, const Progress& progress)
{
    if (!decipher(packagePath))
        return false;
    if (drive.isEmpty())
        return fail(QStringLiteral("no USB disk to install onto"));
    const QString folder = QDir::cleanPath(drive);
    m_installFolder = folder;
    if (!makeOnDrive(drive, folder))
        return false;
    return unpackStaged(packagePath, folder, progress);
}

bool CPackageInstaller::runCommandLine(const QString& packagePath)
{
    // Owner-only and executable: it runs from the owner-only Update folder.
    if (!QFile::setPermissions(packagePath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser))
        return fail(QStringLiteral("cannot make %1 executable").arg(packagePath));
    m_installFolder = QFileInfo(packagePath).absolutePath();
    const ProcessResult r = HiddenProcess::run(packagePath, QStringList(), m_installFolder, -1, m_cancel);
    if (r.ok())
        return true;
    switch (r.status) {
    case ProcessResult::Finished:
        return fail(QStringLiteral("%1 ended with exit code %2").arg(packagePath).arg(r.exitCode));
    case ProcessResult::Cancelled:
        return fail(QStringLiteral("%1 was stopped").arg(packagePath));
    default:
        return fail(QStringLiteral("%1 did not run: %2").arg(packagePath, r.errorText));
    }
}

namespace {

// Below this, or with a single entry, threads cost more than they gain.
const quint64 SpreadFromBytes = quint64(8) << 20;
const int MaxUnpackThreads = 4;

QString entryFailure(int index, const QString& name, const QString& archive, const QString& folder, quint32 rc)
{
    if (rc == ZipNoSpace) {
        return QStringLiteral("cannot unpack entry %1 (%2) of %3: no space left in %4")
            .arg(index)
            .arg(name, archive, folder);
    }
    return QStringLiteral("cannot unpack entry %1 (%2) of %3: %4").arg(index).arg(name, archive, zipResultText(rc));
}

} // namespace

namespace {

// A name's parts as a case-insensitive, normalising file system compares
// them: compatibility forms decomposed ("\u210c" meets "h"), upper-cased (as
// exFAT's up-case table does: "\u0131" meets "i"), and without the trailing
// dots and spaces FAT drivers drop. Wider than any one file system, never
// narrower. (Folding the upper case or recomposing it would make no two
// names meet that do not meet already.)
QStringList foldedParts(const QString& name)
{
    const QString path = QDir::cleanPath(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')));
    const QString folded = path.normalized(QString::NormalizationForm_KD).toUpper();
    QStringList parts;
    for (QString part : folded.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        while (part.endsWith(QLatin1Char('.')) || part.endsWith(QLatin1Char(' ')))
            part.chop(1);
        if (!part.isEmpty())
            parts << part;
    }
    return parts;
}

// Like "LONGFI~1.BIN": on FAT it may name another entry's file by its short
// name, whichever that is.
bool likeShortAlias(const QString& part)
{
    for (int i = 0; i + 1 < part.size(); ++i) {
        if (part.at(i) == QLatin1Char('~') && part.at(i + 1).isDigit())
            return true;
    }
    return false;
}

} // namespace

// Folder entries may coincide with each other and with the folders on
// other entries' way; a file may coincide with nothing.
bool CPackageInstaller::namesMayMeet(const QVector<ZipEntryInfo>& infos)
{
    QSet<QString> files;
    QSet<QString> folders;
    for (const ZipEntryInfo& info : infos) {
        const QStringList parts = foldedParts(info.name);
        if (parts.isEmpty())
            continue;
        QString path;
        for (int i = 0; i < parts.size(); ++i) {
            if (likeShortAlias(parts.at(i)))
                return true;
            path += (i ? QStringLiteral("/") : QString()) + parts.at(i);
            const bool last = i == parts.size() - 1;
            const bool folder = !last || (info.attributes & ZipAttrDirectory) || info.name.endsWith(QLatin1Char('/'))
                                || info.name.endsWith(QLatin1Char('\\'));
            if (folder) {
                if (files.contains(path))
                    return true;
                folders.insert(path);
            } else {
                if (files.contains(path) || folders.contains(path))
                    return true;
                files.insert(path);
            }
        }
    }
    return false;
}

bool CPackageInstaller::unpack(const QString& archive, const QString& folder, const Progress& progress,
                               const QAtomicInt* cancel, QString* error)
{
    const bool ok = unpackInto(archive, folder, folder, progress, cancel, error);
    if (!ok && error)
        *error = shownText(*error);
    return ok;
}

bool CPackageInstaller::unpackInto(const QString& archive, const QString& folder, const QString& shownFolder,
                                   const Progress& progress, const QAtomicInt* cancel, QString* error,
                                   const TemporaryLock* staging)
{
    auto failWith = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // A staging folder is never made again: the zip layer would, for each
    // entry after it went.
    if (staging && !staging->isAt(folder))
        return failWith(stagingLost(folder, shownFolder));
    if (!staging && !makeFolder(folder))
        return failWith(QStringLiteral("cannot create %1").arg(shownFolder));
    ZipHandle* zip = zipOpenArchiveFromFile(archive, nullptr);
    if (!zip)
        return failWith(QStringLiteral("cannot open the package %1: %2").arg(archive, zipResultText(zipLastResult)));
    quint32 rc = zipSetTargetDir(zip, folder);
    ZipEntryInfo info;
    if (rc == ZipOk)
        rc = zipItemInfo(zip, -1, &info);
    // Every entry is described before anything is written: the sizes they
    // declare must fit, and no two may share their data.
    QVector<ZipEntryInfo> infos;
    if (rc == ZipOk)
        rc = listEntries(info.index, [zip](int i, ZipEntryInfo* entry) { return zipItemInfo(zip, i, entry); }, &infos);
    const int count = infos.size();
    if (rc != ZipOk) {
        zipCloseArchive(zip);
        return failWith(QStringLiteral("cannot read the package %1: %2").arg(archive, zipResultText(rc)));
    }
    QString why;
    if (!checkEntries(archive, folder, shownFolder, infos, &why)) {
        zipCloseArchive(zip);
        return failWith(why);
    }

    // Large packages are spread over the cores, each thread with its own
    // handle on the archive; every entry is still checked against the
    // central directory (size, CRC-32) before it takes its name.
    quint64 total = 0;
    for (const ZipEntryInfo& entry : infos)
        total += entry.uncompressedSize;
    const int threads = qMin(qMin(QThread::idealThreadCount(), MaxUnpackThreads), count);
    if (threads > 1 && total >= SpreadFromBytes && !namesMayMeet(infos)) {
        zipCloseArchive(zip);
        return unpackSpread(archive, folder, shownFolder, infos, threads, progress, cancel, error, staging);
    }

    for (int i = 0; i < count; ++i) {
        if (cancelled(cancel)) {
            zipCloseArchive(zip);
            return failWith(QStringLiteral("the installation of %1 was stopped").arg(archive));
        }
        if (staging && !staging->isAt(folder)) {
            zipCloseArchive(zip);
            return failWith(stagingLost(folder, shownFolder));
        }
        const ZipEntryInfo& entry = infos.at(i);
        rc = zipExtractItemToFile(zip, i, entry.name);
        if (progress)
            progress(i + 1, count);
        if (rc != ZipOk) {
            zipCloseArchive(zip);
            return failWith(entryFailure(i, entry.name, archive, shownFolder, rc));
        }
    }
    zipCloseArchive(zip);
    return true;
}

// The zip layer refuses a count its central directory cannot hold, but
// that still allows one entry per 46 bytes of archive: memory follows the
// entries found, not what a broken directory declares.
quint32 CPackageInstaller::listEntries(int declared, const Describe& describe, QVector<ZipEntryInfo>* infos)
{
    infos->clear();
    for (int i = 0; i < declared; ++i) {
        ZipEntryInfo entry;
        const quint32 rc = describe(i, &entry);
        if (rc != ZipOk)
            return rc;
        infos->append(entry);
    }
    return ZipOk;
}

bool CPackageInstaller::checkEntries(const QString& archive, const QString& folder, const QString& shownFolder,
                                     const QVector<ZipEntryInfo>& infos, QString* error)
{
    // Central entries pointing into one local entry's data would unpack it
    // again and again (a small archive, a full disk).
    QVector<int> order;
    for (int i = 0; i < infos.size(); ++i) {
        if (infos[i].compressedSize > 0)
            order.append(i);
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return infos[a].dataOffset < infos[b].dataOffset
               || (infos[a].dataOffset == infos[b].dataOffset && a < b);
    });
    for (int k = 1; k < order.size(); ++k) {
        const ZipEntryInfo& before = infos[order[k - 1]];
        const ZipEntryInfo& after = infos[order[k]];
        if (after.dataOffset - before.dataOffset < before.compressedSize) {
            *error = QStringLiteral("the package %1 is refused: its entries %2 and %3 share their data")
                         .arg(archive)
                         .arg(qMin(before.index, after.index))
                         .arg(qMax(before.index, after.index));
            return false;
        }
    }

    // What the entries declare must fit on the drive, each file taking
    // whole blocks.
    quint64 room = 0;
    quint64 block = 0;
    if (!freeRoom(folder, &room, &block))
        return true; // not known: the writes themselves will tell
    if (block == 0)
        block = 4096;
    quint64 needed = 0;
    for (const ZipEntryInfo& entry : infos) {
        const quint64 size = entry.uncompressedSize;
        const quint64 blocks = size / block + (size % block ? 1 : 0);
        if (blocks > (std::numeric_limits<quint64>::max() - needed) / block) {
            needed = std::numeric_limits<quint64>::max();
            break;
        }
        needed += blocks * block;
    }
    if (needed > room) {
        const QLocale c = QLocale::c();
        *error = QStringLiteral("no space left in %1 for the package %2: it unpacks to %3, %4 are free")
                     .arg(shownFolder, archive, c.formattedDataSize(qint64(qMin<quint64>(needed, quint64(LLONG_MAX)))),
                          c.formattedDataSize(qint64(qMin<quint64>(room, quint64(LLONG_MAX)))));
        return false;
    }
    return true;
}

namespace {

TestSeam<CPackageInstaller::FreeRoomHook>& roomHook()
{
    static TestSeam<CPackageInstaller::FreeRoomHook> seam;
    return seam;
}

} // namespace

void CPackageInstaller::setFreeRoomHook(const FreeRoomHook& hook)
{
    roomHook().set(hook);
}

bool CPackageInstaller::freeRoom(const QString& folder, quint64* bytes, quint64* blockSize)
{
    const FreeRoomHook hook = roomHook().get();
    struct statvfs st;
    const bool known = ::statvfs(QFile::encodeName(folder).constData(), &st) == 0;
    *blockSize = known ? quint64(st.f_frsize ? st.f_frsize : st.f_bsize) : 0;
    if (hook)
        return hook(folder, bytes);
    if (!known)
        return false;
    // What this user may write, not what root keeps back.
    *bytes = quint64(st.f_bavail) * *blockSize;
    return true;
}

bool CPackageInstaller::unpackSpread(const QString& archive, const QString& folder, const QString& shownFolder,
                                     const QVector<ZipEntryInfo>& infos, int threads, const Progress& progress,
                                     const QAtomicInt* cancel, QString* error, const TemporaryLock* staging)
{
    const int count = infos.size();
    // Largest first, each to the least loaded thread; a thread takes its
    // entries in archive order.
    QVector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return infos[a].uncompressedSize > infos[b].uncompressedSize; });
    QVector<QVector<int>> shares(threads);
    QVector<quint64> load(threads, 0);
    for (int i : order) {
        const int t = int(std::min_element(load.begin(), load.end()) - load.begin());
        shares[t].append(i);
        load[t] += infos[i].uncompressedSize;
    }
    for (QVector<int>& share : shares)
        std::sort(share.begin(), share.end());

    std::mutex lock;
    std::condition_variable changed;
    int done = 0;
    int running = threads;
    bool stop = false;
    int failedIndex = -1;
    QString failure;
    bool lost = false; // the staging folder went

    std::vector<std::thread> workers;
    for (const QVector<int>& share : shares) {
        workers.emplace_back([&, share] {
            ZipHandle* zip = zipOpenArchiveFromFile(archive, nullptr);
            // (zipLastResult is shared by the threads: not read here.)
            quint32 rc = zip ? zipSetTargetDir(zip, folder) : quint32(ZipNoFile);
            for (int i : share) {
                {
                    std::lock_guard<std::mutex> guard(lock);
                    if (stop)
                        break;
                }
                if (cancelled(cancel))
                    break;
                if (staging && !staging->isAt(folder)) {
                    std::lock_guard<std::mutex> guard(lock);
                    lost = stop = true;
                    break;
                }
                ZipEntryInfo info;
                if (rc == ZipOk)
                    rc = zipItemInfo(zip, i, &info);
                if (rc == ZipOk)
                    rc = zipExtractItemToFile(zip, i, info.name);
                std::lock_guard<std::mutex> guard(lock);
                ++done;
                if (rc != ZipOk) {
                    stop = true;
                    if (failedIndex < 0 || i < failedIndex) {
                        failedIndex = i;
                        failure = entryFailure(i, infos[i].name, archive, shownFolder, rc);
                    }
                }
                changed.notify_all();
                if (rc != ZipOk)
                    break;
            }
            if (zip)
                zipCloseArchive(zip);
            std::lock_guard<std::mutex> guard(lock);
            --running;
            changed.notify_all();
        });
    }

    // Progress is reported from the calling thread, one entry at a time.
    int reported = 0;
    {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            changed.wait(guard, [&] { return done > reported || running == 0; });
            const int now = done;
            const bool finished = running == 0;
            guard.unlock();
            while (progress && reported < now)
                progress(++reported, count);
            reported = now;
            guard.lock();
            if (finished && done == reported)
                break;
        }
    }
    for (std::thread& worker : workers)
        worker.join();

    // What failed after the staging folder went failed for that.
    if (lost || (failedIndex >= 0 && staging && !staging->isAt(folder))) {
        if (error)
            *error = stagingLost(folder, shownFolder);
        return false;
    }
    if (failedIndex >= 0) {
        if (error)
            *error = failure;
        return false;
    }
    if (done < count) {
        if (error)
            *error = QStringLiteral("the installation of %1 was stopped").arg(archive);
        return false;
    }
    return true;
}

namespace {

// What would stop moving source into target, looked for before anything
// moves.
bool checkMove(const QString& source, const QString& target, QString* error)
{
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString to = target + QLatin1Char('/') + entry.fileName();
        struct stat st;
        if (::lstat(QFile::encodeName(to).constData(), &st) != 0)
            continue;
        const bool folder = entry.isDir() && !entry.isSymLink();
        if (folder && S_ISDIR(st.st_mode)) {
            if (!checkMove(entry.absoluteFilePath(), to, error))
                return false;
        } else if (folder && S_ISLNK(st.st_mode)) {
            // Never followed, and not ours to drop.
            *error = QStringLiteral("refused to install into %1: it is a symbolic link").arg(to);
            return false;
        } else if (S_ISDIR(st.st_mode)) {
            // A file where a folder stands: the folder is not ours to drop.
            *error = QStringLiteral("%1 is a folder").arg(to);
            return false;
        }
    }
    return true;
}

bool moveTree(const QString& source, const QString& target, QString* error)
{
    auto failWith = [error](const QString& text) {
        *error = text;
        return false;
    };
    if (!makeFolder(target))
        return failWith(QStringLiteral("cannot create %1").arg(target));
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString to = target + QLatin1Char('/') + entry.fileName();
        const QByteArray toNative = QFile::encodeName(to);
        struct stat st;
        const bool exists = ::lstat(toNative.constData(), &st) == 0;
        if (entry.isDir() && !entry.isSymLink() && exists && S_ISDIR(st.st_mode)) {
            if (!moveTree(entry.absoluteFilePath(), to, error))
                return false;
            continue;
        }
        if (exists && S_ISDIR(st.st_mode))
            return failWith(QStringLiteral("%1 is a folder").arg(to));
        if (exists && entry.isDir() && ::unlink(toNative.constData()) != 0)
            return failWith(QStringLiteral("cannot replace %1: %2").arg(to, QString::fromLocal8Bit(strerror(errno))));
        if (std::rename(QFile::encodeName(entry.absoluteFilePath()).constData(), toNative.constData()) != 0)
            return failWith(QStringLiteral("cannot move %1 into place: %2").arg(to, QString::fromLocal8Bit(strerror(errno))));
    }
    return true;
}

} // namespace

bool CPackageInstaller::moveInto(const QString& source, const QString& target, QString* error)
{
    QString why;
    const bool moved = checkMove(source, target, &why) && moveTree(source, target, &why);
    if (!moved && error)
        *error = shownText(why);
    return moved;
}
