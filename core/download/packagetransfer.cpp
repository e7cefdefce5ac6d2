/*
 * Downloads one package into a locked temporary file in the install root's "Update" folder and
 * holds it until it is taken. start() clears any earlier transfer and sends the request. The
 * reply's signals then drive the work: onMetaData() checks the service's "code" header, the HTTP
 * status and the file name, then makes the temporary and its sink; onReadyRead() streams the body
 * into the sink; onFinished() checks the length, finishes the sink and stores the result as
 * m_package. Every ending sets m_settled and emits settled() with the request's generation.
 * takePackage() hands the package over under m_lock, matched by generation, and whatever is not
 * taken is removed by dropTemp() or dropPackage().
 */
#include "packagetransfer.h"

#include "cpackagekey.h"
#include "packagesink.h"
#include "installroot.h"
#include "packagefilename.h"
#include "safepathname.h"

#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>

#include <climits>


PackageTransfer::PackageTransfer(QObject* parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
}

PackageTransfer::~PackageTransfer()
{
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        // The reply is deleted here at once, so it is disconnected first: abort() can emit
        // finished(), which would otherwise reach this half-destroyed object.
        reply->disconnect(this);
        reply->abort();
        delete reply;
    }
    // Both the partial temporary and any finished package not taken are removed from disk.
    dropTemp();
    dropPackage();
}

void PackageTransfer::clear()
{
    // A running transfer ends without a failure report, but settled() is still emitted for its
    // generation.
    if (m_reply)
        fail(QStringLiteral("replaced by the next request"), false);
    dropPackage();
    dropTemp();
    m_headerHandled = false;
    // With no request in flight, abort() and the reply handlers ignore everything until start()
    // clears this flag.
    m_settled = true;
    m_fileName.clear();
}

void PackageTransfer::start(const Request& request)
{
    clear();
    m_request = request;
    m_settled = false;

    QNetworkRequest http(request.url);
    http.setRawHeader("Connection", "keep-Alive");
    http.setRawHeader("Host", request.hostHeader);
    http.setRawHeader("cc", request.cc);
    http.setRawHeader("sign", request.sign);
    // Lengths and progress count the bytes as sent: no compression.
    http.setRawHeader("Accept-Encoding", "identity");
    // Redirects are not followed, so a 3xx answer fails the status check in onMetaData().
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    qDebug().noquote() << "Download request" << request.url.toString();
    QNetworkReply* reply = m_manager->get(http);
    // Bounds what the reply buffers ahead; onReadyRead() reads in chunks of the same size.
    reply->setReadBufferSize(ReadBufferSize);
    m_reply = reply;
    // Each handler gets its own reply so that it can tell a replaced or failed reply from m_reply.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { onMetaData(reply); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { onReadyRead(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply](qint64 received, qint64 total) { onProgress(reply, received, total); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

void PackageTransfer::abort(quint64 generation, bool report)
{
    // An abort meant for an older generation, or for a transfer that has already settled, does
    // nothing.
    if (m_reply && m_request.generation == generation && !m_settled)
        fail(QStringLiteral("aborted"), report);
}

bool PackageTransfer::takePackage(quint64 generation, Package* package)
{
    QMutexLocker lock(&m_lock);
    // Only the given generation's package is handed over, and it is cleared here: a second call
    // returns false, and dropPackage() no longer removes the file, which is now the caller's.
    if (m_package.tempPath.isEmpty() || m_packageGeneration != generation)
        return false;
    *package = m_package;
    m_package = Package();
    return true;
}

void PackageTransfer::fail(const QString& text, bool report)
{
    // A name the server gave may be part of the text.
    const QString why = shownText(text);
    qWarning().noquote() << "Download of task" << m_request.task << "failed:" << why;
    // Set before anything else, so that reply signals arriving later are ignored.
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
    if (report)
        emit failed(m_request.task, why);
    // settled() follows every failure; report only decides whether failed() comes first.
    emit settled(m_request.generation);
}

void PackageTransfer::dropTemp()
{
    m_sink.reset();
    if (m_temp) {
        const QString path = m_temp->fileName();
        m_temp->close();
        m_temp.reset();
        QFile::remove(path);
    }
    // The temporary's lock is released in every case, also when no temporary was open.
    m_tempInUse.release();
}

void PackageTransfer::dropPackage()
{
    QMutexLocker lock(&m_lock);
    if (!m_package.tempPath.isEmpty()) {
        QFile::remove(m_package.tempPath);
        m_package = Package();
    }
}

void PackageTransfer::onMetaData(QNetworkReply* reply)
{
    // Each request's headers are handled once; later metaDataChanged signals are ignored.
    if (reply != m_reply || m_settled || m_headerHandled)
        return;
    m_headerHandled = true;
    const bool hasCode = reply->hasRawHeader("code");
    const QByteArray code = reply->rawHeader("code").trimmed();
    // "-1" emits refused() and fails without failed(); a missing code or any value other than "0"
    // fails with a report.
    if (hasCode && code == "-1") {
        emit refused();
        fail(QStringLiteral("the download service refused the request (code -1)"), false);
        return;
    }
    if (!hasCode || code != "0") {
        fail(hasCode ? QStringLiteral("the download service answered code %1").arg(QString::fromUtf8(code))
                     : QStringLiteral("the download service answered no code"),
             true);
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        fail(QStringLiteral("HTTP status %1").arg(status), true);
        return;
    }
    const QString given = PackageFileName::fromContentDisposition(reply->rawHeader("content-disposition"));
    const QString name = PackageFileName::sanitise(given);
    if (name.isEmpty()) {
        fail(QStringLiteral("no usable file name in \"%1\"").arg(given), true);
        return;
    }
    if (name != given)
        qWarning().noquote() << "The package name" << shownText(given) << "is stored as" << name;
    QString why;
    if (!InstallRoot::ensureUpdateFolder(&why)) {
        fail(why, true);
        return;
    }
    // Locked as it is made: another run's sweep of "Update" leaves it.
    std::unique_ptr<QTemporaryFile> temp;
    const bool made = TemporaryLock::make(
        [&](QString* path) {
            temp.reset(new QTemporaryFile(InstallRoot::updateFolder() + QStringLiteral("/.tavro-download-XXXXXX")));
            temp->setAutoRemove(false);
            if (!temp->open())
                return -1;
            *path = temp->fileName();
            return temp->handle();
        },
        &m_tempInUse, &why);
    if (!made) {
        // When the temporary itself would not open, its own error is shown; otherwise it is the
        // reason TemporaryLock::make() gave.
        fail(QStringLiteral("cannot create a file in %1: %2")
                 .arg(InstallRoot::updateFolder(), temp && !temp->isOpen() ? temp->errorString() : why),
             true);
        return;
    }
    m_temp = std::move(temp);
    m_fileName = name;

    // Only zip packages come enciphered; a command line runs as it came.
    QByteArray key;
    if (m_request.decipherable && !CPackageKey::load(&key, nullptr))
        key.clear(); // deciphered, or refused with the reason, by the installation
    // A request that is not decipherable always gets an empty key.
    m_sink.reset(new PackageSink(m_temp.get(), m_request.decipherable ? key : QByteArray()));
}

void PackageTransfer::onReadyRead(QNetworkReply* reply)
{
    if (reply != m_reply)
        return;
    // Emitted for every readyRead, also for bodies that are being discarded.
    emit dataArrived();
    if (!m_headerHandled)
        onMetaData(reply);
    if (!m_buffer)
        m_buffer.reset(new char[ReadBufferSize]);
    // Reads until nothing is buffered. After settling, or without a sink, the bytes are still read
    // and dropped, so that the reply does not keep holding them.
    for (;;) {
        const qint64 n = reply->read(m_buffer.get(), ReadBufferSize);
        if (n <= 0)
            break;
        if (m_settled || !m_sink)
            continue; // a body that is not kept
        if (!m_sink->write(m_buffer.get(), n)) {
            fail(writeFailure(), true);
            return;
        }
    }
}

QString PackageTransfer::writeFailure() const
{
    // Lack of space gets its own message, naming the folder.
    if (m_sink->noSpace())
        return QStringLiteral("cannot write %1: no space left in %2").arg(m_temp->fileName(), InstallRoot::updateFolder());
    return QStringLiteral("cannot write %1: %2").arg(m_temp->fileName(), m_sink->errorString());
}

void PackageTransfer::onProgress(QNetworkReply* reply, qint64 received, qint64 total)
{
    if (reply != m_reply || m_settled)
        return;
    emit progress(m_request.task, received, total);
}

void PackageTransfer::onFinished(QNetworkReply* reply)
{
    if (reply != m_reply) {
        reply->deleteLater();
        return;
    }
    if (m_settled)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        fail(reply->errorString(), true);
        return;
    }
    // A reply may finish before its headers or its last data were handled; each step below may
    // settle the transfer, so the flag is checked after each one.
    if (!m_headerHandled)
        onMetaData(reply);
    if (m_settled)
        return;
    onReadyRead(reply);
    if (m_settled)
        return;
    if (!m_sink) {
        fail(QStringLiteral("no package"), true);
        return;
    }
    // Read to its end; with a length given, all of it must be there. A
    // length that cannot be read says nothing of what arrived.
    const qint64 received = m_sink->received();
    qint64 length = -1;
    if (!declaredLength(reply, &length)) {
        fail(QStringLiteral("the download service declared no readable length (\"%1\")")
                 .arg(QString::fromLatin1(reply->rawHeader("Content-Length"))),
             true);
        return;
    }
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    // The length is compared only when no other encoding is declared. For example, Content-Length
    // 1000 with 998 bytes received fails as "cut short: 998 of 1000 bytes".
    if (length >= 0 && (encoding.isEmpty() || encoding == "identity") && length != received) {
        fail(QStringLiteral("the package was cut short: %1 of %2 bytes").arg(received).arg(length), true);
        return;
    }
    if (received == 0) {
        fail(QStringLiteral("the package is empty"), true);
        return;
    }
    if (!m_sink->finish()) {
        fail(writeFailure(), true);
        return;
    }
    const bool deciphered = m_sink->deciphered();
    m_sink.reset();
    const QString path = m_temp->fileName();
    m_temp->close();
    m_temp.reset();
    {
        QMutexLocker lock(&m_lock);
        m_packageGeneration = m_request.generation;
        m_package.tempPath = path;
        m_package.fileName = m_fileName;
        m_package.deciphered = deciphered;
        // The temporary's lock moves into the package, so whoever takes it also holds the file
        // against other runs' sweeps.
        m_package.inUse = std::make_shared<TemporaryLock>(std::move(m_tempInUse));
    }
    m_settled = true;
    // m_reply is cleared first, so that a finished() from this reply can no longer act.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    // completed() comes before settled(), so that a listener to settled() can already take the
    // package.
    emit completed(m_request.generation);
    emit settled(m_request.generation);
}

bool PackageTransfer::declaredLength(const QNetworkReply* reply, qint64* length)
{
    *length = -1;
    // With no header, the length is -1 and nothing is compared.
    if (!reply->hasRawHeader("Content-Length"))
        return true;
    // Repeated fields come joined with commas.
    for (const QByteArray& part : reply->rawHeader("Content-Length").split(',')) {
        const QByteArray digits = part.trimmed();
        bool ok = !digits.isEmpty();
        for (char c : digits)
            ok = ok && c >= '0' && c <= '9';
        const qint64 value = ok ? digits.toLongLong(&ok) : -1;
        if (!ok || (*length >= 0 && value != *length)) {
            *length = -1;
            return false;
        }
        *length = value;
    }
    return true;
}

void PackageTransfer::progressInts(qint64 received, qint64 total, int* done, int* all)
{
    // When the total is unknown, all is 0 and done is the byte count, capped at INT_MAX.
    if (total <= 0) {
        *all = 0;
        *done = int(qBound<qint64>(0, received, INT_MAX));
        return;
    }
    // Halving both values keeps their ratio. For example, a total of 6e9 with 3e9 received becomes
    // 1.5e9 and 7.5e8 after two shifts.
    while (total > INT_MAX) {
        total >>= 1;
        received >>= 1;
    }
    *all = int(total);
    *done = int(qBound<qint64>(0, received, total));
}
