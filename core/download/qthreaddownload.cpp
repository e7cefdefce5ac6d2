/*
 * Runs the download worker: run() reads the download site, then for each task not yet done
 * runTask() signs and queues an HTTP request to the PackageTransfer in the GUI thread and waits on
 * m_event in steps until that request settles, stalls, or a pause or stop wakes it. It then checks
 * the USB disk, keeps the package in "Update" and installs and records it, setting the task's slot
 * in m_results. The generation counter ties each request to its wake-ups and hand-over, so
 * handlers of an older request cannot wake or feed a newer wait. The GUI-thread slots at the end
 * only start, abort and filter transfer events.
 */
#include "qthreaddownload.h"

#include "builtins.h"
#include "downloadreport.h"
#include "requestsigner.h"
#include "copydirectory.h"
#include "cpackageinstaller.h"
#include "cudisksearch.h"
#include "currentvalues.h"
#include "cusersettings.h"
#include "downloadtiming.h"
#include "fixedtext.h"
#include "installrecord.h"
#include "installroot.h"
#include "networkstate.h"
#include "packagestore.h"
#include "qrxsettings.h"
#include "safepathname.h"
#include "softtype.h"
#include "versionorder.h"
#include "winpath.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QSettings>

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// The last progress reported by any download worker of the process (GUI
// thread only): a report equal to it is not sent again.
struct LastProgress
{
    // -1 matches no task index (runTask's indices start at 0), so the first report of a run is
    // always sent.
    int index = -1;
    int done = -1;
    int total = -1;
};
LastProgress g_lastProgress;

QString diagnosticMirrorVersion(const QString& folder)
{
    const QSettings ini(folder + QStringLiteral("/Configure/Download/DOWNLOAD.ini"), QSettings::IniFormat);
    const QVariant value = ini.value(QStringLiteral("/Info/Version"));
    // QSettings reads an unquoted value containing commas as a list; joining with ',' gives back
    // the whole version text before it is upper-cased and stripped of spaces.
    QString text = value.type() == QVariant::StringList ? value.toStringList().join(QLatin1Char(','))
                                                         : value.toString();
    text = text.toUpper();
    text.remove(QLatin1Char(' '));
    return text;
}

// After the diagnostic program or its download tool was installed, the
// diagnostic folder of drive C: is mirrored onto drive D:.
void mirrorDiagnosticFolder(const QString& softPackageID)
{
    const bool program = softPackageID == QLatin1String("Diagnostic")
                         || softPackageID == QLatin1String("Brevant Diagnostic");
    const bool tool = softPackageID == QLatin1String("DOWNLOADBIN_TAVROJOX");
    if (!program && !tool)
        return;
    const QString c = WinPath::toNative(QStringLiteral("C:\\Orbel\\Diagnostic"));
    const QString d = WinPath::toNative(QStringLiteral("D:\\Orbel\\Diagnostic"));
    // A newer C: folder replaces D: wholesale; otherwise only the program, not the tool, still
    // gets copyDirectoryTree with the "Download" subfolder name.
    const bool cNewer = compareVersions(diagnosticMirrorVersion(c), diagnosticMirrorVersion(d)) > 0;
    if (cNewer)
        copyDirectory(QDir(c), QDir(d), true);
    else if (program)
        copyDirectoryTree(QDir(c), QDir(d), QStringLiteral("Download"), true);
}

} // namespace

QThreadDownload::QThreadDownload(QObject* parent)
    : QThread(parent)
    , m_stop(0)
    , m_paused(false)
    , m_dataSeen(false)
    , m_transferComplete(false)
    , m_refused(false)
    , m_pauseInterrupted(false)
    , m_taskIndex(0)
    , m_stage(0)
    , m_generation(0)
    , m_transfer(new PackageTransfer(this))
{
    // Every task starts as not done, so result() is false until install() sets it.
    std::memset(m_results, 0, sizeof m_results);
    connect(m_transfer, &PackageTransfer::failed, this, [this](int task, const QString& why) {
        // After a stop, transfer failures are not reported, so the dialog sees no Done for an
        // aborted task.
        if (m_stop.loadAcquire())
            return;
        emit downloadFailed(task, why);
        emit Done(task, false, DownloadReport::DownloadStage);
    });
    connect(m_transfer, &PackageTransfer::refused, this, [this] {
        // Read by runTask after the task, which then ends the loop: no further task is asked for.
        m_refused = true;
        emit Done(DownloadReport::Refused, false, DownloadReport::DownloadStage);
    });
    connect(m_transfer, &PackageTransfer::dataArrived, this, [this] { m_dataSeen = true; });
    connect(m_transfer, &PackageTransfer::progress, this, &QThreadDownload::onProgress);
    connect(m_transfer, &PackageTransfer::completed, this, [this](quint64) {
        // Checked by runTask before keeping: only a request that reached completed yields a
        // package.
        m_transferComplete = true;
        m_stage = 1;
    });
    // wakeWorker drops settled signals of older generations.
    connect(m_transfer, &PackageTransfer::settled, this, &QThreadDownload::wakeWorker);
}

QThreadDownload::~QThreadDownload()
{
    if (isRunning()) {
        // The owner should have waited; never leave a running thread behind.
        setStop(true);
        // The worker leaves its step wait at once because setStop sets the event.
        wait();
    }
    // Gone before the worker's signals are: it reports nothing any more.
    m_transfer->disconnect(this);
    delete m_transfer;
}

void QThreadDownload::setTasks(const QList<SoftItem>& tasks)
{
    m_tasks = tasks;
}

void QThreadDownload::setAccountTexts(const QByteArray& cc, const QByteArray& token, const QByteArray& serialNo)
{
    m_cc = cc;
    m_token = token;
    m_serialNo = serialNo;
}

void QThreadDownload::setPause(bool pause)
{
    m_paused = pause;
    if (!pause)
        return;
    // Makes runTask return Repeat, so the interrupted task is retried after the pause unless it
    // already succeeded.
    m_pauseInterrupted = true;
    const quint64 generation = m_generation.load();
    // The transfer lives in the GUI thread, so from another thread the abort is queued there with
    // the generation read now.
    if (QThread::currentThread() == thread())
        abortTransfer(generation, true);
    else
        QMetaObject::invokeMethod(this, [this, generation] { abortTransfer(generation, true); }, Qt::QueuedConnection);
    // Wakes the worker out of its step wait; unpausing sets nothing, since run() polls m_paused.
    m_event.set();
}

void QThreadDownload::setStop(bool stop)
{
    // Release store pairs with the worker's loadAcquire checks; report false means the aborted
    // task is not counted as a failed download.
    m_stop.storeRelease(stop ? 1 : 0);
    if (!stop)
        return;
    const quint64 generation = m_generation.load();
    if (QThread::currentThread() == thread())
        abortTransfer(generation, false);
    else
        QMetaObject::invokeMethod(this, [this, generation] { abortTransfer(generation, false); }, Qt::QueuedConnection);
    m_event.set();
}

bool QThreadDownload::isPaused() const
{
    return m_paused;
}

void QThreadDownload::clearResults()
{
    QMutexLocker lock(&m_lock);
    std::memset(m_results, 0, sizeof m_results);
}

bool QThreadDownload::result(int index) const
{
    // Indices outside the table read as not done.
    if (index < 0 || index >= MaxResults)
        return false;
    QMutexLocker lock(&m_lock);
    return m_results[index] != 0;
}

QString QThreadDownload::installFolder() const
{
    QMutexLocker lock(&m_lock);
    return m_installFolder;
}

QString QThreadDownload::requestPath(const SoftItem& task, const QByteArray& serialNo)
{
    const QString id = QString::number(task.versionDetailId);
    if (task.type == SoftType::Diagnostic) {
        // Only the diagnostic path carries the serial number, percent-encoded; e.g.
        // versionDetailId 42 ends the query with "versionDetailId=42&serialNo=...".
        return QStringLiteral("/jox/mobile/softCenter/downloadDiagSoftWs.action?versionDetailId=%1&serialNo=%2")
            .arg(id, QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(serialNo))));
    }
    // Tasks with softId 0 use a path without the leading "/jox" segment.
    if (task.softId == 0)
        return QStringLiteral("/mobile/softCenter/downloadPhoneSoftWs.action?versionDetailId=%1").arg(id);
    return QStringLiteral("/jox/mobile/softCenter/downloadPublicSoftWs.action?versionDetailId=%1").arg(id);
}

QByteArray QThreadDownload::signedText(const SoftItem& task, const QByteArray& serialNo, const QByteArray& token)
{
    // E.g. a diagnostic task with serial "S1", id 42 and token "T" signs "S142T"; any other type
    // signs "42T".
    return (task.type == SoftType::Diagnostic ? serialNo : QByteArray()) + QByteArray::number(task.versionDetailId) + token;
}

bool QThreadDownload::parseDownloadSite(const QString& site, QString* host, int* port, QString* pathPrefix)
{
    QString text = site.trimmed();
    const int scheme = text.indexOf(QLatin1String("://"));
    // The scheme is dropped whatever it is; the request is always built as http.
    if (scheme >= 0)
        text = text.mid(scheme + 3);
    const int slash = text.indexOf(QLatin1Char('/'));
    QString prefix = slash >= 0 ? text.mid(slash) : QString();
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    QString h;
    int p = 80;
    CUserSettings::splitSite(slash >= 0 ? text.left(slash) : text, QString(), &h, &p);
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    // No host, or a port outside 1..65535, rejects the site.
    if (h.isEmpty() || p <= 0 || p > 65535)
        return false;
    *host = h;
    *port = p;
    *pathPrefix = prefix;
    return true;
}

// --- worker thread -------------------------------------------------------

bool QThreadDownload::sleepWhileRunning(int ms)
{
    return DownloadTiming::sleepUnlessStopped(m_stop, ms);
}

bool QThreadDownload::networkUp()
{
    if (m_host.isEmpty())
        return false;
    // A download site on this machine needs no network interface; the
    // connection check below still has to succeed.
    const QHostAddress address(m_host);
    // A loopback literal or "localhost" skips the interface check.
    const bool loopback = (!address.isNull() && address.isLoopback())
                          || m_host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
    if (!loopback && !NetworkState::IsNetworkAlive())
        return false;
    // An IPv6 host needs brackets before ":port" in the connection check.
    const QString host = m_host.contains(QLatin1Char(':')) ? QLatin1Char('[') + m_host + QLatin1Char(']') : m_host;
    return NetworkState::InternetCheckConnection(host + QLatin1Char(':') + QString::number(m_port));
}

void QThreadDownload::run()
{
    // Per-run flags are reset, since the same object may be started again.
    m_stop.storeRelease(0);
    m_paused = false;
    m_dataSeen = false;
    m_refused = false;
    m_installFailures = 0;
    // The tasks and texts belong to the dialog that owns the worker.
    if (!parent())
        return;
    // What a killed run left in "Update" (up to twice a package) goes first.
    PackageStore::tidyUpdateFolder(&m_stop, &m_folderHeld);

    QString site;
    {
        QRXSettings store;
        if (store.OpenSettingFile())
            site = store.GetCustomValue(QStringLiteral("OrbelDownloadSite")).toString();
    }
    if (site.trimmed().isEmpty())
        site = QLatin1String(Builtins::DefaultDownloadSite);
    if (!parseDownloadSite(site, &m_host, &m_port, &m_pathPrefix)) {
        qWarning().noquote() << "The download site" << site << "names no host";
        // An empty host makes networkUp false, so the first task reports NoNetwork and the run
        // returns.
        m_host.clear();
    }

    if (!sleepWhileRunning(DownloadTiming::sleepMs()))
        return;
    const int count = m_tasks.size();
    for (int i = 0;; ++i) {
        while (m_paused) {
            if (!sleepWhileRunning(DownloadTiming::sleepMs()))
                return;
            // Back to the task the pause interrupted.
            const int t = m_taskIndex;
            // A pause may have come during another task; the loop resumes at m_taskIndex, the task
            // runTask last began.
            if (t != i && t >= 0 && t < count)
                i = t;
        }
        if (m_stop.loadAcquire())
            return;
        if (i >= count)
            break;
        // Tasks already done, e.g. from an earlier run without clearResults, are skipped.
        if (i < MaxResults && result(i))
            continue;
        const TaskEnd end = runTask(i);
        if (end == TaskEnd::Return)
            return;
        if (end == TaskEnd::EndLoop)
            break;
        // A task a pause interrupted runs again, however soon it continued.
        if (end == TaskEnd::Repeat)
            --i;
    }
    finalReport();
}

QThreadDownload::TaskEnd QThreadDownload::runTask(int i)
{
    m_taskIndex = i;
    emit Started(i);
    if (!m_folderHeld.isEmpty())
        return endHeld(i, m_folderHeld);
    if (!networkUp()) {
        emit Done(DownloadReport::NoNetwork, false, DownloadReport::DownloadStage);
        return TaskEnd::Return;
    }
    const SoftItem task = m_tasks.at(i);
    m_taskType = task.type;

    QByteArray sign = signedText(task, m_serialNo, m_token);
    const int signedLength = sign.size();
    // md5Hex hashes the first signedLength bytes and writes its digest text into the same buffer;
    // truncate keeps the 32 digits.
    if (sign.size() < 33)
        sign.resize(33); // room for the 32 digits and their zero
    const bool signedOk = RequestSigner::md5Hex(sign.data(), signedLength);
    sign.truncate(32);
    if (!signedOk) {
        qWarning() << "Download of task" << i << "not asked for: no MD5 for its sign";
        emit Done(i, false, DownloadReport::DownloadStage);
        return TaskEnd::Next;
    }
    const QString target = requestPath(task, m_serialNo);
    const int query = target.indexOf(QLatin1Char('?'));
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_host);
    url.setPort(m_port);
    // E.g. prefix "/base" gives "/base/mobile/softCenter/downloadPhoneSoftWs.action" with the
    // query after '?'.
    url.setPath(m_pathPrefix + target.left(query), QUrl::TolerantMode);
    url.setQuery(target.mid(query + 1), QUrl::TolerantMode);
    const QString hostText = m_host.contains(QLatin1Char(':')) ? QLatin1Char('[') + m_host + QLatin1Char(']') : m_host;
    // The explicit Host header always carries the port, e.g. "[::1]:8080" for an IPv6 host.
    const QByteArray hostHeader = QStringLiteral("%1:%2").arg(hostText).arg(m_port).toUtf8();
    const QByteArray cc = m_cc;
    // Only zip packages are ever enciphered; a command line runs as it came.
    const bool decipherable = task.type == SoftType::Diagnostic || task.type == SoftType::Public;

    // Flags are reset before the request is queued so values left by the previous request cannot
    // end this wait.
    m_stage = 0;
    m_pauseInterrupted = false;
    // A new generation makes startTransfer, wakeWorker and takePackage ignore anything left from
    // the previous request.
    const quint64 generation = ++m_generation;
    // Reset before queueing, so any later set belongs to this request or to a pause or stop.
    m_event.reset();
    m_transferComplete = false;
    m_dataSeen = false;
    PackageTransfer::Request request;
    request.generation = generation;
    request.task = i;
    request.url = url;
    request.hostHeader = hostHeader;
    request.cc = cc;
    request.sign = sign;
    request.decipherable = decipherable;
    // Queued because the transfer and its network manager live in the GUI thread.
    QMetaObject::invokeMethod(this, [this, request] { startTransfer(request); }, Qt::QueuedConnection);

    for (;;) {
        if (m_event.wait(DownloadTiming::stepMs()))
            break;
        if (m_stop.loadAcquire())
            break;
        // Cleared on each check: dataArrived and onProgress must set it again within the next
        // step.
        if (!m_dataSeen.exchange(false)) {
            // A whole step without data: the transfer is abandoned.
            QMetaObject::invokeMethod(this, [=] { abortTransfer(generation, false); }, Qt::QueuedConnection);
            qWarning() << "Download of task" << i << "stalled";
            // A stall with the network down ends the run rather than just failing the task.
            if (!networkUp()) {
                emit Done(DownloadReport::NoNetwork, false, DownloadReport::DownloadStage);
                return TaskEnd::Return;
            }
            emit Done(i, false, DownloadReport::DownloadStage);
            break;
        }
    }
    // Whatever still runs for this request is not wanted any more.
    QMetaObject::invokeMethod(this, [=] { abortTransfer(generation, false); }, Qt::QueuedConnection);

    PackageTransfer::Package package;
    // Hands over the package once; received is false when this generation produced none.
    const bool received = m_transfer->takePackage(generation, &package);
    const QString& tempPath = package.tempPath;
    auto discard = [&] {
        // tempPath is only meaningful when a package was received.
        if (received)
            QFile::remove(tempPath);
    };
    if (m_stop.loadAcquire()) {
        discard();
        return TaskEnd::Return;
    }

    // The device storage must still be there, with room.
    QString drive;
    if (theUDiskSearch.targetDrive(&drive) != CUDiskSearch::DriveReady) {
        qInfo() << "No USB disk to install onto; the batch ends";
        discard();
        return TaskEnd::EndLoop;
    }
    // Below MinFreeMB (15) megabytes free the batch ends with uDiskFreeSapce.
    if (theUDiskSearch.freeSpaceMB(drive) < MinFreeMB) {
        discard();
        emit uDiskFreeSapce();
        return TaskEnd::EndLoop;
    }

    // A completed transfer is still thrown away if a pause came in meanwhile; the Repeat below
    // fetches it again.
    if (received && m_transferComplete && !m_paused) {
        // Whatever waits in "Update" under that name stays: the package
        // takes a free one.
        QString why;
        bool held = false;
        // An empty path means the package could not be kept; held says another program kept
        // "Update" locked past the bound.
        m_packagePath = PackageStore::keep(tempPath, InstallRoot::updateFolder(), package.fileName, &why,
                                           &m_keeping, &m_stop, &held);
        if (m_packagePath.isEmpty()) {
            if (!held)
                qWarning().noquote() << "Download of task" << i << ":" << why;
            // The temporary file goes whether keep failed for a locked folder or another reason.
            QFile::remove(tempPath);
            if (m_stop.loadAcquire())
                return TaskEnd::Return;
            if (held)
                return endHeld(i, why);
            emit downloadFailed(i, why);
            emit Done(i, false, DownloadReport::DownloadStage);
        } else {
            // The download is reported done before installation starts, which reports separately.
            emit Done(i, true, DownloadReport::DownloadStage);
            install(task, package.deciphered);
        }
    } else {
        discard();
    }

    if (m_stop.loadAcquire())
        return TaskEnd::Return;
    if (m_refused)
        return TaskEnd::EndLoop;
    // Only a task that did not succeed checks the network; a down network ends the run.
    if (i < MaxResults && !result(i) && !networkUp()) {
        emit Done(DownloadReport::NoNetwork, false, DownloadReport::DownloadStage);
        return TaskEnd::Return;
    }
    if (m_pauseInterrupted && !result(i))
        return TaskEnd::Repeat;
    return TaskEnd::Next;
}

QThreadDownload::TaskEnd QThreadDownload::endHeld(int i, const QString& why)
{
    // Every later package would wait as long and be dropped: the batch ends,
    // saying why once.
    qWarning().noquote() << QStringLiteral("The batch ends at task %1:").arg(i) << why;
    emit downloadFailed(i, why);
    emit Done(i, false, DownloadReport::DownloadStage);
    return TaskEnd::EndLoop;
}

void QThreadDownload::install(const SoftItem& task, bool deciphered)
{
    // The task's index is fixed before installing, for the progress callback and the results.
    const int index = m_taskIndex;
    CPackageInstaller installer(&m_stop);
    installer.setPackageDeciphered(deciphered);
    installer.setPackageKeeping(&m_keeping);
    CPackageInstaller::Device device;
    device.kind = currentProductType;
    theUDiskSearch.targetDrive(&device.drive);
    device.serialNo = currentSerialNo;
    device.installRoot = InstallRoot::root();

    const bool ok = installer.install(task, m_packagePath, device,
                                      [this, index](int done, int total) { emit InstallProgress(index, done, total); });
    {
        // installFolder() is read from other threads, so the folder is stored under the lock.
        QMutexLocker lock(&m_lock);
        m_installFolder = installer.installFolder();
    }
    if (ok && task.type == SoftType::Public)
        mirrorDiagnosticFolder(FixedText::text(task.softPackageID));
    QString recordError;
    // record() runs inside settle, which decides the package's fate; a false return adds the
    // record error to a failed installation's reason.
    const bool recorded = PackageStore::settle(m_packagePath, ok, InstallRecord::installedDigest(task), &m_keeping,
                                               [&] { return record(task, ok, &recordError); });
    if (!ok) {
        // The row says why, and also when the package could not be left
        // for the installer.
        QString why = installer.errorText();
        if (!recorded)
            why += QStringLiteral("; ") + recordError;
        qWarning().noquote() << "Installation of" << shownText(FixedText::text(task.softName)) << "failed:" << why;
        emit installFailed(index, why);
        // Only failed public packages count against the final report; other failures show only in
        // their results.
        if (task.type == SoftType::Public)
            ++m_installFailures;
    }
    // Tasks beyond MaxResults are installed but keep no result.
    if (index >= 0 && index < MaxResults) {
        QMutexLocker lock(&m_lock);
        m_results[index] = ok ? 1 : 0;
    }
    m_stage = 2;
    emit Done(index, ok, DownloadReport::InstallStage);
}

bool QThreadDownload::record(const SoftItem& task, bool ok, QString* error)
{
    return InstallRecord::record(task, ok, m_packagePath, installFolder(), error);
}

void QThreadDownload::finalReport()
{
    // E.g. three tasks with results 1, 1, 0 report false, as does any failed public install.
    bool ok = m_installFailures == 0;
    const int count = qMin(m_tasks.size(), int(MaxResults));
    for (int i = 0; ok && i < count; ++i)
        ok = result(i);
    emit Done(DownloadReport::RunEnded, ok, DownloadReport::RunStage);
}

// --- GUI thread ----------------------------------------------------------

void QThreadDownload::startTransfer(const PackageTransfer::Request& request)
{
    // Leftovers of the earlier request are dropped even when this one is not started.
    m_transfer->clear();
    // The worker may have moved on (stop, pause) before this ran.
    if (request.generation != m_generation.load() || m_stop.loadAcquire() || m_paused) {
        // A request that is no longer wanted settles at once, so a worker still waiting for it
        // does not sit out a step.
        wakeWorker(request.generation);
        return;
    }
    m_transfer->start(request);
}

void QThreadDownload::abortTransfer(quint64 generation, bool report)
{
    m_transfer->abort(generation, report);
}

void QThreadDownload::wakeWorker(quint64 generation)
{
    // Only the request the worker waits for may wake it.
    if (generation == m_generation.load())
        m_event.set();
}

void QThreadDownload::onProgress(int task, qint64 received, qint64 total)
{
    // Any progress counts as data for the stall check, like dataArrived.
    m_dataSeen = true;
    int done = 0;
    int all = 0;
    PackageTransfer::progressInts(received, total, &done, &all);
    // Reports are deduplicated across all workers of the process through g_lastProgress, which
    // only the GUI thread touches.
    if (g_lastProgress.index == task && g_lastProgress.done == done && g_lastProgress.total == all)
        return;
    g_lastProgress = { task, done, all };
    emit DownloadProgress(task, done, all);
}
