/*
 * Runs the old web service's GET requests over one QNetworkAccessManager. send builds the URL from
 * the configured host and a path whose parameters are percent-encoded, and the reply's signals
 * drive readyRead, responseHeaderReceived, dataReadProgress and replyFinished. List queries
 * (query, then getSync) collect the body in m_body inside a nested event loop with a timer and
 * then write it to a file through QSaveFile. Downloads (downloadSoft) stream each read buffer into
 * a PackageSink over a locked temporary file. m_downloadIndex tells the two modes apart, with -1
 * meaning a list query, and m_reply holds the one current request that every slot checks against.
 */
#include "cmyqhttp.h"

#include "builtins.h"
#include "cpackagekey.h"
#include "installroot.h"
#include "packagefilename.h"
#include "packagesink.h"
#include "packagetransfer.h"
#include "programconfig.h"
#include "safepathname.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include <atomic>

namespace {

// Shared by all clients of the process; being atomic, it can be read and written from different
// threads without a race.
std::atomic<int> g_syncTimeoutMs{ CMyQHttp::DefaultSyncTimeoutMs };

// A synchronous reply larger than this (in bytes as sent) is no list:
// refused as soon as it is known, not kept.
const qint64 MaxListReply = 32 * 1024 * 1024;

// The last progress report of any client of the process.
QMutex g_progressLock;
// Holds the download index, done and total of the last report emitted by any client, so that
// dataReadProgress can drop a report that only repeats it; g_hasProgress false means nothing is
// remembered yet.
bool g_hasProgress = false;
int g_lastProgress[3] = { 0, 0, 0 };

// Encodes every UTF-8 byte outside the unreserved URL characters, e.g. "a b&c" becomes
// "a%20b%26c", so a password holding & or = cannot split the query string.
QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString configuredHost()
{
    const QSettings config(programConfigFile(), QSettings::IniFormat);
    QString host = config.value(QStringLiteral("/website/services")).toString().trimmed();
    if (host.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        host.remove(0, 7);
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host.isEmpty() ? QString::fromLatin1(Builtins::DefaultOldWebHost) : host;
}

// Only "identity" was asked for: a reply coded otherwise (gzip, deflate,
// br...) would have to be inflated to a size nothing declares.
QByteArray foreignCoding(const QNetworkReply* reply)
{
    // A header such as "identity, gzip" is split on commas, and any non-empty part other than
    // identity returns the whole header text, which acceptable turns into a refusal; an absent
    // header yields an empty array, so the reply passes.
    const QByteArray codings = reply->rawHeader("Content-Encoding");
    for (const QByteArray& part : codings.split(',')) {
        const QByteArray coding = part.trimmed().toLower();
        if (!coding.isEmpty() && coding != "identity")
            return codings;
    }
    return QByteArray();
}

} // namespace

// The host is read once here and setHost can replace it later; m_downloadIndex -1 keeps the client
// in list mode until downloadSoft sets an index.
CMyQHttp::CMyQHttp(QObject* parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_download(nullptr)
    , m_downloadSize(0)
    , m_downloadDeciphered(false)
    , m_host(configuredHost())
    , m_downloadIndex(-1)
    , m_requestId(0)
    , m_waiting(false)
    , m_downloadFailed(false)
    , m_refused(false)
{
}

CMyQHttp::~CMyQHttp()
{
    // Drops the current reply, and mid-download its sink, before the members and the QObject
    // children (among them the temporary download file) are destroyed.
    abort();
    m_sink.reset();
}

CMyQHttp* CMyQHttp::instance()
{
    // A function-local static, so it is built once on the first call under the language's
    // initialisation rules; having no parent, nothing deletes it.
    static CMyQHttp* client = new CMyQHttp(nullptr);
    return client;
}

int CMyQHttp::syncTimeoutMs()
{
    return g_syncTimeoutMs.load();
}

void CMyQHttp::setSyncTimeoutMs(int ms)
{
    // Zero or a negative value restores the default rather than giving a timer that fires at once.
    g_syncTimeoutMs.store(ms > 0 ? ms : DefaultSyncTimeoutMs);
}

void CMyQHttp::resetProgressMemory()
{
    QMutexLocker lock(&g_progressLock);
    g_hasProgress = false;
}

QString CMyQHttp::replyFilePath(const QString& file)
{
    // An absolute path is used as given. A bare name goes into the Update folder, which is made
    // first if needed, and an empty result makes query's file fail to open, so the query returns
    // -1.
    if (QDir::isAbsolutePath(file))
        return file;
    QString why;
    if (!InstallRoot::ensureUpdateFolder(&why)) {
        qWarning().noquote() << "CMyQHttp:" << why;
        return QString();
    }
    return InstallRoot::updateFile(file);
}

QString CMyQHttp::listLanguageCode()
{
    const QSettings config(programConfigFile(), QSettings::IniFormat);
    const QString id = config.value(QStringLiteral("/language/diagSoftLangid")).toString();
    // Maps the configured id to the list's code: "1002" gives "1", "1001" or an empty or missing
    // value gives "2", "1003" gives "3", and any other id passes through unchanged.
    if (id == QLatin1String("1002"))
        return QStringLiteral("1");
    if (id == QLatin1String("1001") || id.isEmpty())
        return QStringLiteral("2");
    if (id == QLatin1String("1003"))
        return QStringLiteral("3");
    return id;
}

QString CMyQHttp::serialNoPath() const
{
    return QStringLiteral("/service/ncpCheckUser?_cmd=_getSerialNoByNamePw&_nm=%1&_pwd=%2")
        .arg(encoded(m_userName), encoded(m_password));
}

QString CMyQHttp::versionsPath(int stype) const
{
    return QStringLiteral("/service/ncpservlet?_cmd=vs&_sn=%1&_nm=%2&_pwd=%3&_lang=%4&_stype=%5&_extend=tavro")
        .arg(encoded(m_serialNo), encoded(m_userName), encoded(m_password), encoded(listLanguageCode()),
             QString::number(stype)); // one pass: encoded texts hold "%2F" and the like
}

QString CMyQHttp::downloadPath(int softwareId, int softwareType) const
{
    // Unlike versionsPath, the language here is the value given to setLanguage, not the configured
    // list code.
    return QStringLiteral("/service/ncpservlet?_cmd=dl&_sn=%1&_nm=%2&_pwd=%3&_lang=%4&_sid=%5&_stype=%6")
        .arg(encoded(m_serialNo), encoded(m_userName), encoded(m_password), encoded(m_language),
             QString::number(softwareId), QString::number(softwareType));
}

int CMyQHttp::getSerialNoByNamePw(const QString& file)
{
    return query(file, serialNoPath());
}

// Both version queries go through versionsPath and differ only in _stype: 2 here, 1 in
// queryPublicVersions.
int CMyQHttp::queryDiagVersions(const QString& file)
{
    return query(file, versionsPath(2));
}

int CMyQHttp::queryPublicVersions(const QString& file)
{
    return query(file, versionsPath(1));
}

int CMyQHttp::query(const QString& file, const QString& path)
{
    // A call reached while getSync's nested loop is running is refused here, before any file is
    // touched.
    if (m_waiting) {
        qWarning() << "CMyQHttp: a query is already waiting; the new one is refused";
        return -1;
    }
    // The reply goes to the file whole, once it is complete; a failed query
    // leaves the file empty.
    QSaveFile out(replyFilePath(file));
    if (!out.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "CMyQHttp: reply file cannot be written:" << out.fileName();
        return -1;
    }
    // Owner-only read and write are set on the save file's temporary file, which commit renames
    // into place, before anything is written.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // getSync returns the body size. Exactly 86 bytes (RefusalLength) is read as the service
    // refusing the name or password, giving 1301 without storing anything, and 0 (a failure or
    // time-out) gives -1.
    const int n = getSync(path);
    int result = 0;
    if (n == RefusalLength)
        result = Refused;
    else if (n < 1)
        result = -1;
    else if (out.write(m_body) != m_body.size())
        result = -1;
    if (result != 0) {
        // On any failure the partial save is dropped and an empty file is committed in its place,
        // so a reader never finds the reply of an earlier query under this name.
        out.cancelWriting();
        QSaveFile empty(out.fileName());
        if (empty.open(QIODevice::WriteOnly))
            empty.commit();
        return result;
    }
    return out.commit() ? 0 : -1;
}

QNetworkReply* CMyQHttp::send(const QString& path)
{
    // m_reply tracks a single request, so any earlier one is disconnected and aborted first, and
    // m_body is cleared so that the new reply starts from nothing.
    abort();
    m_body.clear();
    // In StrictMode a host or path holding characters that are invalid in a URL makes the URL
    // invalid instead of being silently corrected.
    const QUrl url(QStringLiteral("http://") + m_host + path, QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setRawHeader("Connection", "keep-Alive");
    request.setRawHeader("Host", m_host.toUtf8());
    // Replies are taken and counted as sent: nothing is inflated here.
    request.setRawHeader("Accept-Encoding", "identity");
    // Redirects are not followed: a 3xx reply ends the request and fails the 200–299 check in
    // replyFinished, so the query string with the password goes to no other host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Used only to number requestFinished's log lines.
    ++m_requestId;
    stateChanged(2);
    QNetworkReply* reply = m_manager->get(request);
    m_reply = reply;
    m_refused = false;
    // Qt reads ahead no more than this of what the reply is not yet read.
    reply->setReadBufferSize(DownloadBufferSize);
    connect(reply, &QNetworkReply::metaDataChanged, this, &CMyQHttp::responseHeaderReceived);
    connect(reply, &QNetworkReply::readyRead, this, &CMyQHttp::readyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, &CMyQHttp::dataReadProgress);
    connect(reply, &QNetworkReply::finished, this, &CMyQHttp::replyFinished);
    return reply;
}

void CMyQHttp::abort()
{
    if (QNetworkReply* reply = m_reply.data()) {
        // m_reply is cleared and the reply disconnected before abort, which may emit finished, so
        // that replyFinished ignores it; no done signal is emitted for a request ended this way.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        if (m_downloadIndex != -1) {
            // An abandoned download: its part stays until the next one.
            m_sink.reset();
            m_downloadFailed = true;
            m_downloadIndex = -1;
        }
    }
}

int CMyQHttp::getSync(const QString& path)
{
    // A second waiter would nest event loops, so it gets 0, which callers read as failure.
    if (m_waiting)
        return 0;
    m_waiting = true;
    QNetworkReply* reply = send(path);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // signalhttpDone is emitted only for list requests, so this loop ends on that signal or on the
    // timer.
    connect(this, &CMyQHttp::signalhttpDone, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(syncTimeoutMs());
    // The caller's window keeps painting while the reply comes.
    if (m_reply == reply && reply->isRunning())
        loop.exec();
    m_waiting = false;
    // replyFinished clears m_reply before it emits, so a reply that is still current here means
    // that the timer ended the loop.
    if (m_reply == reply) {
        // Timed out: the request is given up.
        qWarning() << "CMyQHttp: no reply within" << syncTimeoutMs() << "ms";
        abort();
        m_body.clear();
        return 0;
    }
    // replyFinished or refuse clears m_body on failure, so a failed or refused reply also returns
    // 0.
    return m_body.size();
}

int CMyQHttp::getAsync(const QString& path)
{
    // Completion is reported only through the signals; the return value carries nothing.
    send(path);
    return 0;
}

QString CMyQHttp::downloadTempPath() const
{
    return m_download ? m_download->fileName() : QString();
}

int CMyQHttp::downloadSoft(int index, int softwareId, int softwareType)
{
    // Each start resets every per-download field. The previous temporary file is deleted, which
    // also removes it from disk unless takeDownload handed it over, and its lock is released.
    abort();
    m_downloadIndex = index;
    m_fileName.clear();
    m_downloadFailed = false;
    m_downloadSize = 0;
    m_downloadDeciphered = false;
    m_sink.reset();
    delete m_download;
    m_download = nullptr;
    m_downloadInUse.release();
    QString why;
    if (!InstallRoot::ensureUpdateFolder(&why)) {
        qWarning().noquote() << "CMyQHttp:" << why;
    } else {
        // Locked as it is made: another run's sweep of "Update" leaves it.
        QTemporaryFile* made = nullptr;
        // The callback may be invoked more than once, as its first line allows for. Each run makes
        // a fresh file and returns its open handle, or -1 when none can be opened.
        const bool locked = TemporaryLock::make(
            [&](QString* path) {
                delete made; // one a sweep took as it was made
                made = new QTemporaryFile(InstallRoot::updateFolder() + QStringLiteral("/.oldweb-XXXXXX.part"), this);
                made->setAutoRemove(false);
                if (!made->open())
                    return -1;
                *path = made->fileName();
                return made->handle();
            },
            &m_downloadInUse, nullptr);
        if (locked) {
            // Auto-remove is turned on only once the lock holds, so from then on deleting
            // m_download also removes the file.
            made->setAutoRemove(true);
            m_download = made;
        } else {
            delete made;
        }
    }
    if (!m_download) {
        qWarning() << "CMyQHttp: no temporary file in the Update folder; the download fails";
        m_downloadFailed = true;
    } else {
        // Only zip packages come enciphered; without a key the package is
        // kept as it came and the installation says why it cannot use it.
        const bool zip = softwareType == 1 || softwareType == 2;
        QByteArray key;
        if (!zip || !CPackageKey::load(&key, nullptr))
            key.clear();
        m_sink.reset(new PackageSink(m_download, key));
    }
    // Sent even without a file: readyRead then counts the bytes but writes nothing, and
    // replyFinished reports the failure through m_downloadFailed.
    getAsync(downloadPath(softwareId, softwareType));
    if (m_reply)
        m_reply->setReadBufferSize(DownloadBufferSize);
    return 0;
}

QString CMyQHttp::takeDownload(TemporaryLock* inUse)
{
    // Refused while a reply is still running, because the sink could still be writing into the
    // file.
    if (!m_download || m_reply)
        return QString();
    m_sink.reset();
    const QString path = m_download->fileName();
    // Auto-remove is switched off before the delete, so the file outlives the QTemporaryFile
    // object and becomes the caller's.
    m_download->setAutoRemove(false);
    m_download->close();
    delete m_download;
    m_download = nullptr;
    if (inUse)
        *inUse = std::move(m_downloadInUse);
    m_downloadInUse.release();
    return path;
}

void CMyQHttp::readyRead()
{
    QNetworkReply* reply = m_reply.data();
    // A reply that is no longer current or has already been refused is ignored. acceptable is
    // checked on every call, so a refusal takes effect even before responseHeaderReceived has run.
    if (!reply || sender() != reply || m_refused || !acceptable(reply))
        return;
    if (m_downloadIndex != -1) {
        // The 1 MiB buffer is allocated on the first download and kept for later ones.
        if (!m_buffer)
            m_buffer.reset(new char[DownloadBufferSize]);
        for (;;) {
            const qint64 n = reply->read(m_buffer.get(), DownloadBufferSize);
            if (n <= 0)
                break;
            m_downloadSize += n;
            // After a failure, or with no sink, the bytes are still read and counted, so
            // downloadSize stays the body's size and the reply's limited read buffer keeps
            // draining.
            if (!m_sink || m_downloadFailed)
                continue;
            if (!m_sink->write(m_buffer.get(), n)) {
                qWarning().noquote() << "CMyQHttp: the download could not be written:" << m_sink->errorString();
                m_downloadFailed = true;
                reply->abort();
                return;
            }
        }
        return;
    }
    // At most one byte past the cap is taken in.
    for (;;) {
        // E.g. with 32 MiB minus 10 bytes already held, at most 11 bytes are asked for: 11 bytes
        // pass the cap by one and are refused, while 10 or fewer are appended.
        const QByteArray chunk = reply->read(qMin<qint64>(DownloadBufferSize, MaxListReply - m_body.size() + 1));
        if (chunk.isEmpty())
            return;
        if (m_body.size() + chunk.size() > MaxListReply) {
            refuse(reply, QStringLiteral("the reply is larger than %1 bytes").arg(MaxListReply));
            return;
        }
        m_body.append(chunk);
    }
}

bool CMyQHttp::acceptable(QNetworkReply* reply)
{
    // Checked before any length, so a compressed reply is refused whatever its size.
    const QByteArray coding = foreignCoding(reply);
    if (!coding.isEmpty()) {
        refuse(reply, QStringLiteral("the reply came with Content-Encoding \"%1\", which was not asked for")
                          .arg(shownText(QString::fromLatin1(coding.left(64)))));
        return false;
    }
    qint64 length = -1;
    // Only list replies are capped by their declared length, since a package may be any size; a
    // length that cannot be read is not refused here, and readyRead's count still enforces the
    // cap.
    if (m_downloadIndex == -1 && PackageTransfer::declaredLength(reply, &length) && length > MaxListReply) {
        refuse(reply, QStringLiteral("the reply declares %1 bytes, larger than %2 bytes").arg(length).arg(MaxListReply));
        return false;
    }
    return true;
}

void CMyQHttp::refuse(QNetworkReply* reply, const QString& why)
{
    qWarning().noquote() << "CMyQHttp:" << why + QStringLiteral("; refused");
    // From now on readyRead and responseHeaderReceived ignore the reply, and replyFinished counts
    // it as an error.
    m_refused = true;
    m_body.clear();
    if (m_downloadIndex != -1)
        m_downloadFailed = true;
    // Possibly inside one of the reply's own signals: aborted afterwards.
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

void CMyQHttp::replyFinished()
{
    QNetworkReply* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply || reply != m_reply.data())
        return;
    // Reads whatever arrived after the last readyRead, so the body or file is complete before the
    // status is judged.
    readyRead();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // E.g. a 404 without any network error is still an error, and so is a 3xx, since redirects are
    // not followed.
    bool error = reply->error() != QNetworkReply::NoError || status < 200 || status > 299 || m_downloadFailed
        || m_refused;
    if (m_downloadIndex != -1 && !error) {
        // With a length given, all of it must be there; a length that
        // cannot be read says nothing of what arrived.
        qint64 length = -1;
        if (!PackageTransfer::declaredLength(reply, &length)) {
            qWarning() << "CMyQHttp: the package has no readable length:" << reply->rawHeader("Content-Length");
            error = true;
        } else if (length >= 0 && length != m_downloadSize) {
            qWarning() << "CMyQHttp: the package was cut short:" << m_downloadSize << "of" << length;
            error = true;
        } else if (m_sink && !m_sink->finish()) {
            qWarning().noquote() << "CMyQHttp: the download could not be written:" << m_sink->errorString();
            error = true;
        } else if (m_sink) {
            // Set only after finish succeeds; otherwise it stays false, as downloadSoft cleared
            // it.
            m_downloadDeciphered = m_sink->deciphered();
        }
    }
    // The sink is released and m_reply cleared before the signals, so a slot can call takeDownload
    // or start another request at once.
    m_sink.reset();
    m_reply = nullptr;
    reply->deleteLater();
    // A failed list reply leaves no body, which getSync reads as 0 bytes; a failed download keeps
    // its temporary file until the next download or takeDownload.
    if (error && m_downloadIndex == -1)
        m_body.clear();
    if (m_download)
        m_download->flush();
    if (error && reply->error() != QNetworkReply::NoError)
        qDebug() << "error:" << int(reply->error()); // never the error text: it names the URL
    requestFinished(m_requestId, error);
    stateChanged(0);
    httpDone(error);
}

void CMyQHttp::httpDone(bool error)
{
    if (m_downloadIndex == -1) {
        emit signalhttpDone(error);
        return;
    }
    // Reset before signalhttpDone4soft, so a slot finds the client back in list mode and may start
    // a new download.
    m_downloadIndex = -1;
    emit signalhttpDone4soft(error);
}

void CMyQHttp::dataReadProgress(qint64 done, qint64 total)
{
    // Only downloads are reported. A report equal to the last one from any client (same index,
    // done and total) is dropped under the shared lock.
    if (m_downloadIndex == -1)
        return;
    int d = 0;
    int t = 0;
    PackageTransfer::progressInts(done, total, &d, &t);
    {
        QMutexLocker lock(&g_progressLock);
        if (g_hasProgress && g_lastProgress[0] == m_downloadIndex && g_lastProgress[1] == d && g_lastProgress[2] == t)
            return;
        g_hasProgress = true;
        g_lastProgress[0] = m_downloadIndex;
        g_lastProgress[1] = d;
        g_lastProgress[2] = t;
    }
    emit DownloadProgress(m_downloadIndex, d, t);
}

void CMyQHttp::responseHeaderReceived()
{
    QNetworkReply* reply = m_reply.data();
    // Only a current, accepted reply with a Content-Disposition header sets m_fileName; otherwise
    // it keeps the empty value set by downloadSoft.
    if (!reply || sender() != reply || m_refused || !acceptable(reply) || !reply->hasRawHeader("content-disposition"))
        return;
    // The server's name keeps only a safe last component (or none).
    const QString name =
        PackageFileName::sanitise(PackageFileName::fromContentDisposition(reply->rawHeader("content-disposition")));
    if (name.isEmpty())
        return;
    if (!InstallRoot::ensureUpdateFolder())
        return;
    m_fileName = InstallRoot::updateFile(name);
}

void CMyQHttp::requestFinished(int id, bool error)
{
    if (error)
        qDebug("CHttp::requestFinished(id:%d):fail!!!!!!!!!", id);
    else
        qDebug("CHttp::requestFinished(id:%d):ok", id);
}

void CMyQHttp::stateChanged(int state)
{
    // The shown callers pass only 0 (from replyFinished) and 2 (from send).
    switch (state) {
    case 0: qDebug("QHttp:Unconnected..."); break;
    case 2: qDebug("QHttp:Connecting..."); break;
    default: qDebug("QHttp:default..."); break;
    }
}
