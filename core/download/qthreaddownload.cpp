#include "qthreaddownload.h"

#include "builtins.h"
#include "requestsigner.h"
#include "copydirectory.h"
#include "cpackagecipher.h"
#include "cpackageinstaller.h"
#include "cpackagekey.h"
#include "crc4.h"
#include "cudisksearch.h"
#include "currentvalues.h"
#include "cusersettings.h"
#include "downloadtiming.h"
#include "fixedtext.h"
#include "installroot.h"
#include "networkstate.h"
#include "packagefilename.h"
#include "qrxsettings.h"
#include "setupsoft.h"
#include "versionorder.h"
#include "waitsetupsoft.h"
#include "winpath.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTemporaryFile>

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// The last progress reported by any download worker of the process (GUI
// thread only): a report equal to it is not sent again.
struct LastProgress
{
    int index = -1;
    int done = -1;
    int total = -1;
};
LastProgress g_lastProgress;

const int SliceMs = 50;

// Progress in int: a total above INT_MAX is scaled down with the count, an
// unknown one is 0.
void progressInts(qint64 received, qint64 total, int* done, int* all)
{
    if (total <= 0) {
        *all = 0;
        *done = int(qBound<qint64>(0, received, INT_MAX));
        return;
    }
    while (total > INT_MAX) {
        total >>= 1;
        received >>= 1;
    }
    *all = int(total);
    *done = int(qBound<qint64>(0, received, total));
}

QString diagnosticMirrorVersion(const QString& folder)
{
    const QSettings ini(folder + QStringLiteral("/Configure/Download/DOWNLOAD.ini"), QSettings::IniFormat);
    const QVariant value = ini.value(QStringLiteral("/Info/Version"));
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
    , m_manager(new QNetworkAccessManager(this))
{
    std::memset(m_results, 0, sizeof m_results);
}

QThreadDownload::~QThreadDownload()
{
    if (isRunning()) {
        // The owner should have waited; never leave a running thread behind.
        setStop(true);
        wait();
    }
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        delete reply;
    }
    dropTemp();
    QMutexLocker lock(&m_lock);
    if (!m_completedTemp.isEmpty())
        QFile::remove(m_completedTemp);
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
    m_pauseInterrupted = true;
    const quint64 generation = m_generation.load();
    if (QThread::currentThread() == thread())
        abortTransfer(generation, true);
    else
        QMetaObject::invokeMethod(this, [this, generation] { abortTransfer(generation, true); }, Qt::QueuedConnection);
    m_event.set();
}

void QThreadDownload::setStop(bool stop)
{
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
    if (task.type == 1) {
        return QStringLiteral("/jox/mobile/softCenter/downloadDiagSoftWs.action?versionDetailId=%1&serialNo=%2")
            .arg(id, QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(serialNo))));
    }
    if (task.softId == 0)
        return QStringLiteral("/mobile/softCenter/downloadPhoneSoftWs.action?versionDetailId=%1").arg(id);
    return QStringLiteral("/jox/mobile/softCenter/downloadPublicSoftWs.action?versionDetailId=%1").arg(id);
}

QByteArray QThreadDownload::signedText(const SoftItem& task, const QByteArray& serialNo, const QByteArray& token)
{
    return (task.type == 1 ? serialNo : QByteArray()) + QByteArray::number(task.versionDetailId) + token;
}

bool QThreadDownload::parseDownloadSite(const QString& site, QString* host, int* port, QString* pathPrefix)
{
    QString text = site.trimmed();
    const int scheme = text.indexOf(QLatin1String("://"));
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
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (m_stop.loadAcquire())
            return false;
        const qint64 left = ms - timer.elapsed();
        if (left <= 0)
            return true;
        QThread::msleep(ulong(qMin<qint64>(left, SliceMs)));
    }
}

bool QThreadDownload::networkUp()
{
    if (m_host.isEmpty())
        return false;
    // A download site on this machine needs no network interface; the
    // connection check below still has to succeed.
    const QHostAddress address(m_host);
    const bool loopback = (!address.isNull() && address.isLoopback())
                          || m_host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
    if (!loopback && !NetworkState::IsNetworkAlive())
        return false;
    const QString host = m_host.contains(QLatin1Char(':')) ? QLatin1Char('[') + m_host + QLatin1Char(']') : m_host;
    return NetworkState::InternetCheckConnection(host + QLatin1Char(':') + QString::number(m_port));
}

void QThreadDownload::run()
{
    m_stop.storeRelease(0);
    m_paused = false;
    m_dataSeen = false;
    m_refused = false;
    m_installFailures = 0;
    // The tasks and texts belong to the dialog that owns the worker.
    if (!parent())
        return;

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
            if (t != i && t >= 0 && t < count)
                i = t;
        }
        if (m_stop.loadAcquire())
            return;
        if (i >= count)
            break;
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
    if (!networkUp()) {
        emit Done(-3, false, 1);
        return TaskEnd::Return;
    }
    const SoftItem task = m_tasks.at(i);
    m_taskType = task.type;

    QByteArray sign = signedText(task, m_serialNo, m_token);
    const int signedLength = sign.size();
    if (sign.size() < 33)
        sign.resize(33); // room for the 32 digits and their zero
    const bool signedOk = RequestSigner::md5Hex(sign.data(), signedLength);
    sign.truncate(32);
    if (!signedOk) {
        qWarning() << "Download of task" << i << "not asked for: no MD5 for its sign";
        emit Done(i, false, 1);
        return TaskEnd::Next;
    }
    const QString target = requestPath(task, m_serialNo);
    const int query = target.indexOf(QLatin1Char('?'));
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_host);
    url.setPort(m_port);
    url.setPath(m_pathPrefix + target.left(query), QUrl::TolerantMode);
    url.setQuery(target.mid(query + 1), QUrl::TolerantMode);
    const QString hostText = m_host.contains(QLatin1Char(':')) ? QLatin1Char('[') + m_host + QLatin1Char(']') : m_host;
    const QByteArray hostHeader = QStringLiteral("%1:%2").arg(hostText).arg(m_port).toUtf8();
    const QByteArray cc = m_cc;
    // Only zip packages are ever enciphered; a command line runs as it came.
    const bool decipherable = task.type == 1 || task.type == 2;

    m_stage = 0;
    m_pauseInterrupted = false;
    const quint64 generation = ++m_generation;
    m_event.reset();
    m_transferComplete = false;
    m_dataSeen = false;
    QMetaObject::invokeMethod(
        this, [=] { startTransfer(generation, url, hostHeader, cc, sign, decipherable); }, Qt::QueuedConnection);

    for (;;) {
        if (m_event.wait(DownloadTiming::stepMs()))
            break;
        if (m_stop.loadAcquire())
            break;
        if (!m_dataSeen.exchange(false)) {
            // A whole step without data: the transfer is abandoned.
            QMetaObject::invokeMethod(this, [=] { abortTransfer(generation, false); }, Qt::QueuedConnection);
            qWarning() << "Download of task" << i << "stalled";
            if (!networkUp()) {
                emit Done(-3, false, 1);
                return TaskEnd::Return;
            }
            emit Done(i, false, 1);
            break;
        }
    }
    // Whatever still runs for this request is not wanted any more.
    QMetaObject::invokeMethod(this, [=] { abortTransfer(generation, false); }, Qt::QueuedConnection);

    QString tempPath;
    QString fileName;
    bool deciphered = false;
    const bool received = takeCompleted(generation, &tempPath, &fileName, &deciphered);
    auto discard = [&] {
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
    if (theUDiskSearch.freeSpaceMB(drive) < MinFreeMB) {
        discard();
        emit uDiskFreeSapce();
        return TaskEnd::EndLoop;
    }

    if (received && m_transferComplete && !m_paused) {
        m_packagePath = InstallRoot::updateFile(fileName);
        if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(m_packagePath).constData()) != 0) {
            qWarning().noquote() << "Cannot store the package as" << m_packagePath << ":" << strerror(errno);
            QFile::remove(tempPath);
            emit Done(i, false, 1);
        } else {
            emit Done(i, true, 1);
            install(task, deciphered);
        }
    } else {
        discard();
    }

    if (m_stop.loadAcquire())
        return TaskEnd::Return;
    if (m_refused)
        return TaskEnd::EndLoop;
    if (i < MaxResults && !result(i) && !networkUp()) {
        emit Done(-3, false, 1);
        return TaskEnd::Return;
    }
    if (m_pauseInterrupted && !result(i))
        return TaskEnd::Repeat;
    return TaskEnd::Next;
}

bool QThreadDownload::takeCompleted(quint64 generation, QString* tempPath, QString* fileName, bool* deciphered)
{
    QMutexLocker lock(&m_lock);
    if (m_completedTemp.isEmpty() || m_completedGeneration != generation)
        return false;
    *tempPath = m_completedTemp;
    *fileName = m_completedName;
    *deciphered = m_completedDeciphered;
    m_completedTemp.clear();
    m_completedName.clear();
    return true;
}

void QThreadDownload::install(const SoftItem& task, bool deciphered)
{
    const int index = m_taskIndex;
    CPackageInstaller installer(&m_stop);
    installer.setPackageDeciphered(deciphered);
    CPackageInstaller::Device device;
    device.kind = currentProductType;
    theUDiskSearch.targetDrive(&device.drive);
    device.serialNo = currentSerialNo;
    device.installRoot = InstallRoot::root();

    const bool ok = installer.install(task, m_packagePath, device,
                                      [this, index](int done, int total) { emit InstallProgress(index, done, total); });
    {
        QMutexLocker lock(&m_lock);
        m_installFolder = installer.installFolder();
    }
    if (ok) {
        QFile::remove(m_packagePath);
        if (task.type == 2)
            mirrorDiagnosticFolder(FixedText::text(task.softPackageID));
    } else {
        qWarning().noquote() << "Installation of" << FixedText::text(task.softName) << "failed:" << installer.errorText();
        emit installFailed(index, installer.errorText());
        if (task.type == 2)
            ++m_installFailures;
    }
    record(task, ok);
    if (index >= 0 && index < MaxResults) {
        QMutexLocker lock(&m_lock);
        m_results[index] = ok ? 1 : 0;
    }
    m_stage = 2;
    emit Done(index, ok, 2);
}

void QThreadDownload::record(const SoftItem& task, bool ok)
{
    if (ok) {
        SetupSoft soft;
        soft.softId = task.softId;
        std::memcpy(soft.softName, task.softName, sizeof soft.softName);
        std::memcpy(soft.softPackageID, task.softPackageID, sizeof soft.softPackageID);
        std::memcpy(soft.installVersion, task.upgradeVersion, sizeof soft.installVersion);
        soft.type = task.type;
        soft.lang = task.lang;
        std::memcpy(soft.diagVehicleType, task.diagVehicleType, sizeof soft.diagVehicleType);
        std::memcpy(soft.softApplicableArea, task.softApplicableArea, sizeof soft.softApplicableArea);
        if (addSetupSoft(&soft, InstallRoot::setupListPath()) != 0)
            qWarning() << "Cannot record the installation in" << InstallRoot::setupListPath();
        return;
    }
    WaitSetupSoft soft;
    soft.softId = task.softId;
    std::memcpy(soft.softName, task.softName, sizeof soft.softName);
    std::memcpy(soft.softPackageID, task.softPackageID, sizeof soft.softPackageID);
    soft.versionDetailId = task.versionDetailId;
    std::memcpy(soft.version, task.upgradeVersion, sizeof soft.version);
    soft.type = task.type;
    soft.lang = task.lang;
    FixedText::set(soft.srcPath, m_packagePath);
    FixedText::set(soft.installPath, installFolder());
    std::memcpy(soft.diagVehicleType, task.diagVehicleType, sizeof soft.diagVehicleType);
    std::memcpy(soft.softApplicableArea, task.softApplicableArea, sizeof soft.softApplicableArea);
    if (addWaitSetupSoft(&soft, InstallRoot::waitSetupListPath()) != 0)
        qWarning() << "Cannot record the waiting installation in" << InstallRoot::waitSetupListPath();
}

void QThreadDownload::finalReport()
{
    bool ok = m_installFailures == 0;
    const int count = qMin(m_tasks.size(), int(MaxResults));
    for (int i = 0; ok && i < count; ++i)
        ok = result(i);
    emit Done(-1, ok, 3);
}

// --- GUI thread ----------------------------------------------------------

void QThreadDownload::startTransfer(quint64 generation, const QUrl& url, const QByteArray& hostHeader,
                                    const QByteArray& cc, const QByteArray& sign, bool decipherable)
{
    if (m_reply)
        failTransfer(QStringLiteral("replaced by the next request"), false);
    dropStaleCompleted();
    m_replyGeneration = generation;
    m_replyTask = m_taskIndex;
    m_replyDecipherable = decipherable;
    m_headerHandled = false;
    m_settled = false;
    m_written = 0;
    m_fileName.clear();
    dropTemp();
    // The worker may have moved on (stop, pause) before this ran.
    if (generation != m_generation.load() || m_stop.loadAcquire() || m_paused) {
        m_settled = true;
        wakeWorker();
        return;
    }

    QNetworkRequest request(url);
    request.setRawHeader("Connection", "keep-Alive");
    request.setRawHeader("Host", hostHeader);
    request.setRawHeader("cc", cc);
    request.setRawHeader("sign", sign);
    // Lengths and progress count the bytes as sent: no compression.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    qDebug().noquote() << "Download request" << url.toString();
    QNetworkReply* reply = m_manager->get(request);
    reply->setReadBufferSize(ReadBufferSize);
    m_reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { onMetaData(reply); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { onReadyRead(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply](qint64 received, qint64 total) { onProgress(reply, received, total); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

void QThreadDownload::abortTransfer(quint64 generation, bool report)
{
    if (m_reply && m_replyGeneration == generation && !m_settled)
        failTransfer(QStringLiteral("aborted"), report);
}

void QThreadDownload::failTransfer(const QString& why, bool report)
{
    qWarning().noquote() << "Download of task" << m_replyTask << "failed:" << why;
    m_settled = true;
    dropTemp();
    if (m_reply) {
        // Possibly inside one of the reply's own signals: abort it afterwards.
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        reply->deleteLater();
    }
    if (report && !m_stop.loadAcquire())
        emit Done(m_replyTask, false, 1);
    wakeWorker();
}

void QThreadDownload::wakeWorker()
{
    // Only the request the worker waits for may wake it.
    if (m_replyGeneration == m_generation.load())
        m_event.set();
}

void QThreadDownload::dropTemp()
{
    for (std::unique_ptr<QFile>* file : { &m_temp, &m_plainTemp }) {
        if (!*file)
            continue;
        const QString path = (*file)->fileName();
        (*file)->close();
        file->reset();
        QFile::remove(path);
    }
    m_rc4.reset();
}

void QThreadDownload::dropStaleCompleted()
{
    QMutexLocker lock(&m_lock);
    if (!m_completedTemp.isEmpty()) {
        QFile::remove(m_completedTemp);
        m_completedTemp.clear();
        m_completedName.clear();
    }
}

void QThreadDownload::onMetaData(QNetworkReply* reply)
{
    if (reply != m_reply || m_settled || m_headerHandled)
        return;
    m_headerHandled = true;
    const bool hasCode = reply->hasRawHeader("code");
    const QByteArray code = reply->rawHeader("code").trimmed();
    if (hasCode && code == "-1") {
        m_refused = true;
        failTransfer(QStringLiteral("the download service refused the request (code -1)"), false);
        emit Done(-2, false, 1);
        return;
    }
    if (!hasCode || code != "0") {
        failTransfer(hasCode ? QStringLiteral("the download service answered code %1").arg(QString::fromUtf8(code))
                             : QStringLiteral("the download service answered no code"),
                     true);
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        failTransfer(QStringLiteral("HTTP status %1").arg(status), true);
        return;
    }
    const QString given = PackageFileName::fromContentDisposition(reply->rawHeader("content-disposition"));
    const QString name = PackageFileName::sanitise(given);
    if (name.isEmpty()) {
        failTransfer(QStringLiteral("no usable file name in \"%1\"").arg(given), true);
        return;
    }
    if (name != given)
        qWarning().noquote() << "The package name" << given << "is stored as" << name;
    if (!InstallRoot::ensureUpdateFolder()) {
        failTransfer(QStringLiteral("cannot create %1").arg(InstallRoot::updateFolder()), true);
        return;
    }
    std::unique_ptr<QTemporaryFile> temp(
        new QTemporaryFile(InstallRoot::updateFolder() + QStringLiteral("/.tavro-download-XXXXXX")));
    temp->setAutoRemove(false);
    if (!temp->open()) {
        failTransfer(QStringLiteral("cannot create a file in %1: %2").arg(InstallRoot::updateFolder(), temp->errorString()),
                     true);
        return;
    }
    m_temp = std::move(temp);
    m_fileName = name;

    // Deciphering as the bytes arrive saves a pass over the package later.
    QByteArray key;
    if (m_replyDecipherable && CPackageKey::load(&key, nullptr)) {
        std::unique_ptr<QTemporaryFile> plain(
            new QTemporaryFile(InstallRoot::updateFolder() + QStringLiteral("/.tavro-plain-XXXXXX")));
        plain->setAutoRemove(false);
        std::unique_ptr<CRC4> rc4(new CRC4);
        if (plain->open() && rc4->setKey(key)) {
            m_plainTemp = std::move(plain);
            m_rc4 = std::move(rc4);
        } else if (plain->isOpen()) {
            plain->close();
            QFile::remove(plain->fileName());
        }
    }
}

void QThreadDownload::dropPlainTemp()
{
    if (!m_plainTemp)
        return;
    const QString path = m_plainTemp->fileName();
    m_plainTemp->close();
    m_plainTemp.reset();
    m_rc4.reset();
    QFile::remove(path);
}

void QThreadDownload::onReadyRead(QNetworkReply* reply)
{
    if (reply != m_reply)
        return;
    m_dataSeen = true;
    if (!m_headerHandled)
        onMetaData(reply);
    if (!m_buffer)
        m_buffer.reset(new char[ReadBufferSize]);
    for (;;) {
        const qint64 n = reply->read(m_buffer.get(), ReadBufferSize);
        if (n <= 0)
            break;
        if (m_settled || !m_temp)
            continue; // a body that is not kept
        if (m_temp->write(m_buffer.get(), n) != n) {
            failTransfer(QStringLiteral("cannot write %1: %2").arg(m_temp->fileName(), m_temp->errorString()), true);
            return;
        }
        m_written += n;
        if (m_plainTemp) {
            m_rc4->process(m_buffer.get(), n);
            if (m_plainTemp->write(m_buffer.get(), n) != n)
                dropPlainTemp(); // deciphered later instead
        }
    }
}

void QThreadDownload::onProgress(QNetworkReply* reply, qint64 received, qint64 total)
{
    if (reply != m_reply || m_settled)
        return;
    m_dataSeen = true;
    int done = 0;
    int all = 0;
    progressInts(received, total, &done, &all);
    if (g_lastProgress.index == m_replyTask && g_lastProgress.done == done && g_lastProgress.total == all)
        return;
    g_lastProgress = { m_replyTask, done, all };
    emit DownloadProgress(m_replyTask, done, all);
}

void QThreadDownload::onFinished(QNetworkReply* reply)
{
    if (reply != m_reply) {
        reply->deleteLater();
        return;
    }
    if (m_settled)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        failTransfer(reply->errorString(), true);
        return;
    }
    if (!m_headerHandled)
        onMetaData(reply);
    if (m_settled)
        return;
    onReadyRead(reply);
    if (m_settled)
        return;
    if (!m_temp) {
        failTransfer(QStringLiteral("no package"), true);
        return;
    }
    // Read to its end; with a length given, all of it must be there.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (length.isValid() && (encoding.isEmpty() || encoding == "identity") && length.toLongLong() != m_written) {
        failTransfer(QStringLiteral("the package was cut short: %1 of %2 bytes").arg(m_written).arg(length.toLongLong()),
                     true);
        return;
    }
    if (m_written == 0) {
        failTransfer(QStringLiteral("the package is empty"), true);
        return;
    }
    if (!m_temp->flush()) {
        failTransfer(QStringLiteral("cannot write %1: %2").arg(m_temp->fileName(), m_temp->errorString()), true);
        return;
    }
    QString path = m_temp->fileName();
    bool deciphered = false;
    if (m_plainTemp) {
        // With the trailer, the deciphered file (less the trailer's 6 bytes)
        // is the package; without it, the package is what arrived.
        char tail[CPackageCipher::TrailerSize];
        const bool trailer = m_written >= CPackageCipher::TrailerSize
                             && m_temp->seek(m_written - CPackageCipher::TrailerSize)
                             && m_temp->read(tail, CPackageCipher::TrailerSize) == CPackageCipher::TrailerSize
                             && std::memcmp(tail, CPackageCipher::Trailer, CPackageCipher::TrailerSize) == 0;
        if (trailer && m_plainTemp->flush() && m_plainTemp->resize(m_written - CPackageCipher::TrailerSize)) {
            const QString plainPath = m_plainTemp->fileName();
            m_plainTemp->close();
            m_plainTemp.reset();
            m_rc4.reset();
            m_temp->close();
            m_temp.reset();
            QFile::remove(path);
            path = plainPath;
            deciphered = true;
        } else {
            dropPlainTemp();
        }
    }
    if (m_temp) {
        m_temp->close();
        m_temp.reset();
    }
    {
        QMutexLocker lock(&m_lock);
        m_completedGeneration = m_replyGeneration;
        m_completedTemp = path;
        m_completedName = m_fileName;
        m_completedDeciphered = deciphered;
    }
    m_settled = true;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    m_transferComplete = true;
    m_stage = 1;
    wakeWorker();
}
