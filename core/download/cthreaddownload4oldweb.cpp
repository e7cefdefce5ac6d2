/*
 * Runs a list of old-web-service downloads on its own thread, one task at a time. For each task it
 * fetches the package through a CMyQHttp client inside a nested event loop. It then keeps the
 * package in "Update" with PackageStore, installs it with CPackageInstaller onto the USB disk, and
 * records and settles the outcome. Per-task results, the current index and the install folder are
 * shared with the dialog under m_lock. Stopping goes through the atomic m_stop. The task list,
 * credentials and vehicle folder are set before start(); setTasks() refuses while the thread runs.
 */
#include "cthreaddownload4oldweb.h"

#include "cmyqhttp.h"
#include "cpackagecipher.h"
#include "cpackageinstaller.h"
#include "cudisksearch.h"
#include "downloadreport.h"
#include "downloadtiming.h"
#include "fixedtext.h"
#include "installrecord.h"
#include "installroot.h"
#include "oldwebfolders.h"
#include "packagestore.h"
#include "safepathname.h"
#include "softtype.h"
#include "temporarylock.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// How often the nested loop looks at the stop flag.
const int StopPollMs = 20;

// The worker's client exists only while run() runs, whichever way it ends.
class ClientScope
{
public:
    // Holds the address of the member pointer, so whatever client exists when run() leaves is
    // closed, deleted and cleared, including one made before this scope.
    explicit ClientScope(CMyQHttp** client)
        : m_client(client)
    {
    }
    ~ClientScope()
    {
        if (*m_client) {
            (*m_client)->closeConnection();
            delete *m_client;
            *m_client = nullptr;
        }
    }

private:
    CMyQHttp** m_client;
};

} // namespace

// m_readyForNext starts true, so the first task does not wait for an earlier installation.
CThreadDownload4oldweb::CThreadDownload4oldweb(QObject* parent)
    : QThread(parent)
    , m_paused(false)
    , m_readyForNext(true)
    , m_stop(0)
    , m_taskIndex(-1)
    , m_client(nullptr)
    , m_taskType(0)
    , m_transferError(false)
    , m_dataSeen(false)
{
}

// Signals are cut before waiting, so whatever the worker emits while stopping reaches no receiver.
CThreadDownload4oldweb::~CThreadDownload4oldweb()
{
    // Nothing reaches the dialog any more, and nothing is left running.
    disconnect(this, &CThreadDownload4oldweb::Started, nullptr, nullptr);
    disconnect(this, &CThreadDownload4oldweb::Done, nullptr, nullptr);
    disconnect(this, &CThreadDownload4oldweb::DownloadProgress, nullptr, nullptr);
    disconnect(this, &CThreadDownload4oldweb::InstallProgress, nullptr, nullptr);
    disconnect(this, &CThreadDownload4oldweb::uDiskFreeSapce, nullptr, nullptr);
    disconnect(this, &CThreadDownload4oldweb::installFailed, nullptr, nullptr);
    if (isRunning()) {
        setStop(true);
        wait();
    }
}

void CThreadDownload4oldweb::setTasks(const QList<SoftItem>& tasks)
{
    if (isRunning()) {
        qWarning() << "The old-web download worker runs; its task list is not replaced";
        return;
    }
    // The list is replaced outside the lock; only the worker reads it, and the worker is not
    // running here.
    m_tasks = tasks;
    QMutexLocker lock(&m_lock);
    // One byte per task, 0 until that task installs successfully; only this call clears it.
    m_results = QVector<char>(tasks.size(), 0);
    m_taskIndex = -1;
}

void CThreadDownload4oldweb::setCredentials(const QString& serialNo, const QString& userName, const QString& password)
{
    m_serialNo = serialNo;
    m_userName = userName;
    m_password = password;
}

void CThreadDownload4oldweb::setVehicleFolder(const QString& vehicleFolder)
{
    m_vehicleFolder = vehicleFolder;
}

void CThreadDownload4oldweb::setPause(bool pause)
{
    m_paused = pause;
}

bool CThreadDownload4oldweb::isPaused() const
{
    return m_paused;
}

void CThreadDownload4oldweb::setStop(bool stop)
{
    // Paired with the worker's loadAcquire, so a stop set from the dialog's thread is seen by the
    // worker.
    m_stop.storeRelease(stop ? 1 : 0);
}

bool CThreadDownload4oldweb::result(int index) const
{
    QMutexLocker lock(&m_lock);
    // An index outside the list reads as not done.
    return index >= 0 && index < m_results.size() && m_results.at(index) != 0;
}

void CThreadDownload4oldweb::setResult(int index, bool ok)
{
    QMutexLocker lock(&m_lock);
    if (index >= 0 && index < m_results.size())
        m_results[index] = ok ? 1 : 0;
}

QString CThreadDownload4oldweb::installFolder() const
{
    QMutexLocker lock(&m_lock);
    return m_installFolder;
}

// Maps a task type to the number the old service expects: public 1, diagnostic 2, any other type
// 0.
int CThreadDownload4oldweb::softwareType(int taskType)
{
    switch (taskType) {
    case SoftType::Public:
        return 1;
    case SoftType::Diagnostic:
        return 2;
    default:
        return 0;
    }
}

// --- worker thread -------------------------------------------------------

bool CThreadDownload4oldweb::sleepWhileRunning(int ms)
{
    // run() treats a false return as a stop and leaves.
    return DownloadTiming::sleepUnlessStopped(m_stop, ms);
}

bool CThreadDownload4oldweb::copyCredentials()
{
    // Without a client or a serial number nothing can be requested, and run() stops at once.
    if (!m_client || m_serialNo.isEmpty())
        return false;
    m_client->setSerialNo(m_serialNo);
    m_client->setUserName(m_userName);
    m_client->setPassword(m_password);
    return true;
}

void CThreadDownload4oldweb::run()
{
    m_stop.storeRelease(0);
    // A run that ended between storing and installing must not block this one.
    m_readyForNext = true;
    // Made here, the client and its connection belong to this thread.
    if (!m_client)
        m_client = new CMyQHttp;
    // Declared after the client is made, so every return below closes and deletes it.
    ClientScope scope(&m_client);
    if (!copyCredentials()) {
        qWarning() << "The old-web download has no serial number; nothing is downloaded";
        return;
    }
    // The tasks belong to the dialog that owns the worker.
    if (!parent())
        return;
    // What a killed run left in "Update" goes first.
    PackageStore::tidyUpdateFolder(&m_stop, &m_folderHeld);

    // For each task: check for a stop, announce it, wait while paused or while an installation is
    // pending, skip tasks already done, then run it.
    const int count = m_tasks.size();
    for (int i = 0; i < count; ++i) {
        if (m_stop.loadAcquire())
            return;
        emit Started(i);
        while (m_paused || !m_readyForNext) {
            if (!sleepWhileRunning(DownloadTiming::sleepMs()))
                return;
        }
        // A task that succeeded in an earlier run of the same list is not fetched again, since
        // results survive until setTasks().
        if (result(i))
            continue;
        const TaskEnd end = runTask(i, m_tasks.at(i));
        // Return leaves without a final report; EndLoop still sends one.
        if (end == TaskEnd::Return)
            return;
        if (end == TaskEnd::EndLoop)
            break;
    }
    // A stopped run sends no final report.
    if (m_stop.loadAcquire())
        return;
    finalReport();
}

CThreadDownload4oldweb::TaskEnd CThreadDownload4oldweb::runTask(int i, const SoftItem& task)
{
    {
        QMutexLocker lock(&m_lock);
        m_taskIndex = i;
    }
    // When the sweep of "Update" reported a held folder, every task ends the batch through
    // endHeld().
    if (!m_folderHeld.isEmpty())
        return endHeld(i, m_folderHeld);
    m_client->setLanguage(QString::number(task.lang));
    // These flags are written by httpDone() and downloadProgress() during the loop below, so they
    // are reset before the request starts.
    m_taskType = task.type;
    m_transferError = false;
    m_dataSeen = false;
    bool stalled = false;
    {
        // The loop runs in the worker thread and ends on eventloopquit (the transfer finished), on
        // a stall or on a stop; the connections are made before the request, so an early reply is
        // not missed.
        QEventLoop loop;
        // eventloopquit is emitted by httpDone() in this same thread, so quit is called directly.
        connect(this, &CThreadDownload4oldweb::eventloopquit, &loop, &QEventLoop::quit, Qt::DirectConnection);
        connect(m_client, &CMyQHttp::signalhttpDone4soft, &loop, [this](bool error) { httpDone(error); });
        connect(m_client, &CMyQHttp::DownloadProgress, &loop,
                [this](int index, int done, int total) { downloadProgress(index, done, total); });
        // A whole step without data abandons the transfer.
        QTimer stall;
        stall.setInterval(DownloadTiming::stepMs());
        // Each tick consumes the data-seen flag; a tick with no progress since the previous one
        // closes the connection and marks the transfer stalled.
        connect(&stall, &QTimer::timeout, &loop, [&] {
            if (m_dataSeen.exchange(false))
                return;
            stalled = true;
            m_client->closeConnection();
            loop.quit();
        });
        QTimer stopPoll;
        // A stop is noticed within about StopPollMs of being set, even while no data arrives.
        stopPoll.setInterval(StopPollMs);
        connect(&stopPoll, &QTimer::timeout, &loop, [&] {
            if (!m_stop.loadAcquire())
                return;
            m_client->closeConnection();
            loop.quit();
        });
        stall.start();
        stopPoll.start();
        m_client->downloadSoft(i, task.versionDetailId, softwareType(task.type));
        loop.exec();
        disconnect(this, &CThreadDownload4oldweb::eventloopquit, &loop, &QEventLoop::quit);
    }
    // A stop ends the run without any Done for this task.
    if (m_stop.loadAcquire())
        return TaskEnd::Return;
    if (stalled) {
        qWarning() << "Old-web download of task" << i << "stalled";
        emit Done(i, false, DownloadReport::DownloadStage);
        return TaskEnd::Next;
    }
    if (m_transferError) {
        qWarning() << "Old-web download of task" << i << "failed";
        emit Done(i, false, DownloadReport::DownloadStage);
        return TaskEnd::Next;
    }
    // A reply without a file name or without a body ends the batch.
    const QString name = m_client->fileName();
    if (name.isEmpty()) {
        qWarning() << "Old-web download of task" << i << "named no usable file; the batch ends";
        emit Done(i, false, DownloadReport::DownloadStage);
        return TaskEnd::EndLoop;
    }
    if (m_client->downloadSize() == 0) {
        qWarning() << "Old-web download of task" << i << "is empty; the batch ends";
        emit Done(i, false, DownloadReport::DownloadStage);
        return TaskEnd::EndLoop;
    }
    // Read before takeDownload(), which hands over the file and its lock.
    const bool deciphered = m_client->downloadDeciphered();
    // inUse lives to the end of runTask, across keep() and install(), so the downloaded file stays
    // locked that long.
    TemporaryLock inUse;
    const QString temp = m_client->takeDownload(&inUse);
    m_client->closeConnection();

    // The device storage must still be there, with room, before the
    // package takes its name.
    QString drive;
    // The drive is checked again after the transfer; with no drive or with less than MinFreeMB
    // free, the file is dropped and the batch ends.
    if (theUDiskSearch.targetDrive(&drive) != CUDiskSearch::DriveReady) {
        qInfo() << "No USB disk to install onto; the batch ends";
        QFile::remove(temp);
        return TaskEnd::EndLoop;
    }
    if (theUDiskSearch.freeSpaceMB(drive) < MinFreeMB) {
        QFile::remove(temp);
        emit uDiskFreeSapce();
        return TaskEnd::EndLoop;
    }
    // Whatever waits in "Update" under that name stays: the package takes
    // a free one.
    QString why = QStringLiteral("no package file");
    bool held = false;
    // keep() moves the file into "Update" under a free name; an empty path means it failed, and
    // held says whether the failure was a held folder.
    m_packagePath = temp.isEmpty()
        ? QString()
        : PackageStore::keep(temp, InstallRoot::updateFolder(), QFileInfo(name).fileName(), &why, &m_keeping,
                             &m_stop, &held);
    if (m_packagePath.isEmpty()) {
        if (!held)
            qWarning().noquote() << "Old-web download of task" << i << ":" << why;
        if (!temp.isEmpty())
            QFile::remove(temp);
        // On failure the temporary file is removed; a stop returns, a held folder ends the batch,
        // and any other reason fails only this task.
        if (m_stop.loadAcquire())
            return TaskEnd::Return;
        if (held)
            return endHeld(i, why);
        emit downloadFailed(i, why);
        emit Done(i, false, DownloadReport::DownloadStage);
        return TaskEnd::Next;
    }
    emit Done(i, true, DownloadReport::DownloadStage);
    // Cleared before the installation and set again at the end of install(), which runs
    // synchronously here.
    m_readyForNext = false;
    install(task, deciphered);
    return m_stop.loadAcquire() ? TaskEnd::Return : TaskEnd::Next;
}

CThreadDownload4oldweb::TaskEnd CThreadDownload4oldweb::endHeld(int i, const QString& why)
{
    // Every later package would wait as long and be dropped: the batch ends,
    // saying why once.
    qWarning().noquote() << QStringLiteral("The old-web batch ends at task %1:").arg(i) << why;
    emit downloadFailed(i, why);
    emit Done(i, false, DownloadReport::DownloadStage);
    return TaskEnd::EndLoop;
}

void CThreadDownload4oldweb::httpDone(bool error)
{
    // Recorded before the loop quits, so runTask() sees it as soon as exec() returns.
    m_transferError = error;
    emit eventloopquit();
}

void CThreadDownload4oldweb::downloadProgress(int index, int done, int total)
{
    // Marks progress for the stall timer, which clears it on its next tick.
    m_dataSeen = true;
    emit DownloadProgress(index, done, total);
}

bool CThreadDownload4oldweb::install(const SoftItem& task, bool deciphered)
{
    int index;
    {
        QMutexLocker lock(&m_lock);
        // The index is read under the lock because the dialog's thread reads it too.
        index = m_taskIndex;
    }
    QString why;
    const bool ok = runAction(task, deciphered, &why);
    QString recordError;
    const QByteArray digest = InstallRecord::installedDigest(task);
    // settle() gets the outcome, the installed digest and a callback that writes the install
    // record; without a parent the callback reports success without writing.
    const bool recorded = PackageStore::settle(m_packagePath, ok, digest, &m_keeping, [&] {
        return !parent() || InstallRecord::record(task, ok, m_packagePath, installFolder(), &recordError);
    });
    if (!ok) {
        // The row says why, and also when the package could not be left
        // for the installer.
        if (!recorded)
            why += QStringLiteral("; ") + recordError;
        qWarning().noquote() << "Installation of" << shownText(FixedText::text(task.softName)) << "failed:" << why;
        emit installFailed(index, why);
    }
    // The result is stored before Done, so a receiver of Done reads the new value through
    // result().
    setResult(index, ok);
    emit Done(index, ok, DownloadReport::InstallStage);
    m_readyForNext = true;
    return ok;
}

bool CThreadDownload4oldweb::runAction(const SoftItem& task, bool deciphered, QString* why)
{
    switch (m_taskType) {
    case SoftType::Diagnostic:
    case SoftType::Public:
        return installPackage(task, deciphered, why);
    case SoftType::CommandLine:
        // Nothing runs: the package is only fetched.
        return true;
    default:
        *why = QStringLiteral("unknown software type %1").arg(m_taskType);
        return false;
    }
}

bool CThreadDownload4oldweb::installPackage(const SoftItem& task, bool deciphered, QString* why)
{
    // A package not deciphered on arrival is deciphered here; the installer is then told not to
    // look at it again.
    if (!deciphered && !decryptPackage(m_packagePath, why))
        return false;
    QString drive;
    if (theUDiskSearch.targetDrive(&drive) != CUDiskSearch::DriveReady) {
        *why = QStringLiteral("no USB disk to install onto");
        return false;
    }
    int index;
    {
        QMutexLocker lock(&m_lock);
        index = m_taskIndex;
    }
    CPackageInstaller installer(&m_stop);
    installer.setPackageDeciphered(true);
    const CPackageInstaller::Progress progress = [this, index](int done, int total) {
        emit InstallProgress(index, done, total);
    };
    // A diagnostic package goes below the vehicle folder through OldWebFolders, with an empty
    // third part; a public one goes onto the drive itself.
    const bool ok = m_taskType == SoftType::Diagnostic
        ? installer.installOldWebDiagnostic(task, m_packagePath, OldWebFolders(drive, m_vehicleFolder, QString()),
                                            progress)
        : installer.installOntoDrive(m_packagePath, drive, progress);
    {
        QMutexLocker lock(&m_lock);
        // Copied even after a failure, so installFolder() names where the package was to go.
        m_installFolder = installer.installFolder();
    }
    if (!ok)
        *why = installer.errorText();
    return ok;
}

bool CThreadDownload4oldweb::decryptPackage(const QString& path, QString* why)
{
    // Any outcome other than Failed counts as success, so a package found already plain goes on to
    // be installed.
    return PackageStore::decipher(path, &m_keeping, why) != CPackageCipher::Failed;
}

void CThreadDownload4oldweb::finalReport()
{
    bool ok = true;
    int last;
    {
        QMutexLocker lock(&m_lock);
        for (char r : qAsConst(m_results))
            ok = ok && r != 0;
        last = m_taskIndex;
    }
    emit Done(last, ok, DownloadReport::RunStage);
}
