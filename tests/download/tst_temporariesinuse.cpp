// Each of our temporaries (a download, an old-web download, an entry's half
// file, a staging folder) is locked from the moment it exists until its work
// is done: a sweep by another run, as it is made or while it is in use,
// never takes it from under its work, and that work ends whole.
#include "cmyqhttp.h"
#include "cpackageinstaller.h"
#include "czipextractor.h"
#include "downloadfixture.h"
#include "installroot.h"
#include "packagetransfer.h"
#include "staletemporaries.h"
#include "temporarylock.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <mutex>

using DownloadFixture::filesBelow;

namespace {

// Answers one request with head and the body's first half at once, the
// rest once let go.
class HoldingServer : public QTcpServer
{
public:
    // Collects request bytes until a blank line ends the headers. The first complete request is
    // answered with the head and the first half of the body, for example 150001 of 300003 bytes.
    // The rest is sent only after letGo. listen picks a free local port, which the tests read back
    // with serverPort.
    HoldingServer(const QByteArray& head, const QByteArray& body)
        : m_head(head)
        , m_body(body)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    // Once one socket is being answered, any further data, on that socket or on
                    // another, is ignored.
                    if (m_socket || !m_request.contains("\r\n\r\n"))
                        return;
                    m_socket = socket;
                    socket->write(m_head + m_body.left(m_body.size() / 2));
                    // If letGo came before the request, the whole answer goes out at once.
                    if (m_letGo)
                        finish();
                });
            }
        });
        listen(QHostAddress::LocalHost);
    }

    // Safe to call before or after the request arrives. In either order the rest of the body is
    // sent exactly once.
    void letGo()
    {
        m_letGo = true;
        if (m_socket)
            finish();
    }
    // True once the first half has been written, which the test uses as the sign that transfer is
    // under way.
    bool answering() const { return m_socket != nullptr; }

private:
    void finish()
    {
        // disconnectFromHost waits for the pending writes before it closes. With Connection:
        // close, the peer sees the end of the body and then the end of the stream.
        m_socket->write(m_body.mid(m_body.size() / 2));
        m_socket->disconnectFromHost();
    }

    QByteArray m_head;
    QByteArray m_body;
    QByteArray m_request;
    // QPointer becomes null if the socket is deleted, so a dead socket is never written to.
    QPointer<QTcpSocket> m_socket;
    bool m_letGo = false;
};

// withCode adds a "code: 0" header line. Content-Length is the full body size, so the client waits
// for both halves.
QByteArray packageHead(const QByteArray& body, bool withCode)
{
    return QByteArray("HTTP/1.1 200 OK\r\n") + (withCode ? "code: 0\r\n" : "")
           + "content-disposition: attachment;filename=\"pkg.bin\"\r\nContent-Type: application/octet-stream\r\n"
             "Connection: close\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n";
}

// An empty array stands for both an unreadable file and an empty one.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sweeps as another run would: the folder of the first temporary made
// whose name starts so, at that moment.
class SweepAsMade
{
public:
    // Installs a made hook that reacts only to the first made entry whose file name starts with
    // prefix. It records that path and sweeps its folder once, right at creation, before the maker
    // has locked it. Later entries pass through untouched. One mutex guards the recorded path and
    // list against the readers below.
    SweepAsMade(const QString& prefix, const QStringList& patterns)
    {
        TemporaryLock::setMadeHook([this, prefix, patterns](const QString& path) {
            const QFileInfo made(path);
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_made.isEmpty() || !made.fileName().startsWith(prefix))
                return;
            m_made = path;
            m_removed = StaleTemporaries::sweep(made.absolutePath(), patterns);
        });
    }
    // Clears the hook so later rows and tests start with no sweep.
    ~SweepAsMade() { TemporaryLock::setMadeHook(TemporaryLock::MadeHook()); }

    QString made() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_made;
    }
    QStringList removed() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_removed;
    }

private:
    mutable std::mutex m_lock;
    QString m_made;
    QStringList m_removed;
};

} // namespace

class TestTemporariesInUse : public QObject
{
    Q_OBJECT
private slots:
    void sweepsLeaveTemporariesInUse_data();
    void sweepsLeaveTemporariesInUse();

private:
    // Each runs its work with a sweep while its temporary is in use (the
    // folders swept, what they took, in *inUseSwept) and checks the work
    // ended whole.
    void download(QStringList* inUseSwept);
    void oldWebDownload(QStringList* inUseSwept);
    void halfFile(QStringList* inUseSwept);
    void staging(QStringList* inUseSwept);
};

// Every temporary kind appears twice: once swept only while in use, and once also swept at the
// moment it is made.
void TestTemporariesInUse::sweepsLeaveTemporariesInUse_data()
{
    QTest::addColumn<QString>("temporary");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("asMade"); // another sweep as it is made, before its lock
    const struct {
        const char* name;
        const char* prefix;
    } temporaries[] = { { "download", ".tavro-download-" },
                        { "old-web download", ".oldweb-" },
                        { "half file", ".tavro-unzip-" },
                        { "staging", ".tavro-install-" } };
    for (const auto& t : temporaries) {
        QTest::newRow(t.name) << QString(t.name) << QString(t.prefix) << false;
        QTest::newRow(qPrintable(QString(t.name) + ", swept as made"))
            << QString(t.name) << QString(t.prefix) << true;
    }
}

// A helper's failed QVERIFY returns only from that helper, so currentTestFailed stops this
// function too. Each inUseSwept item is a folder path, followed by ": " and the removed paths if
// anything was taken.
void TestTemporariesInUse::sweepsLeaveTemporariesInUse()
{
    QFETCH(QString, temporary);
    QFETCH(QString, prefix);
    QFETCH(bool, asMade);
    const QStringList patterns = StaleTemporaries::updateFolderPatterns() + StaleTemporaries::installPatterns();
    // Holds null when asMade is false, so no made hook is installed for that row.
    QScopedPointer<SweepAsMade> sweep(asMade ? new SweepAsMade(prefix, patterns) : nullptr);
    QStringList inUseSwept;
    if (temporary == "download")
        download(&inUseSwept);
    else if (temporary == "old-web download")
        oldWebDownload(&inUseSwept);
    else if (temporary == "half file")
        halfFile(&inUseSwept);
    else
        staging(&inUseSwept);
    if (QTest::currentTestFailed())
        return;
    // A sweep in use took nothing.
    QVERIFY(!inUseSwept.isEmpty());
    for (const QString& swept : inUseSwept)
        QVERIFY2(!swept.contains(": "), qPrintable(swept));
    // A sweep that runs as the entry is made finds it still unlocked and removes it. The work must
    // have gone on with a second entry.
    if (asMade) {
        // The sweep as it was made took it, unlocked yet: another was made.
        QVERIFY2(sweep->removed() == QStringList{ sweep->made() },
                 qPrintable(sweep->made() + " / " + sweep->removed().join(", ")));
    }
}

// The transfer starts and first data arrives while the server holds back the second half. The
// update folder is swept at that moment. Then the rest is let go. The finished package must still
// be locked at its path and hold every byte.
void TestTemporariesInUse::download(QStringList* inUseSwept)
{
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QByteArray body = QByteArray(300000, 'd') + "end";
    HoldingServer server(packageHead(body, true), body);
    PackageTransfer transfer;
    QSignalSpy arrived(&transfer, &PackageTransfer::dataArrived);
    QSignalSpy completed(&transfer, &PackageTransfer::completed);
    QSignalSpy failed(&transfer, &PackageTransfer::failed);
    PackageTransfer::Request request;
    request.generation = 1;
    request.task = 0;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/pkg").arg(server.serverPort()));
    request.hostHeader = "127.0.0.1";
    transfer.start(request);
    const QString update = InstallRoot::updateFolder();
    // The first half is there, so is its file.
    QTRY_VERIFY_WITH_TIMEOUT(!arrived.isEmpty() || !failed.isEmpty(), 60000);
    QCOMPARE(failed.size(), 0);
    const QStringList removed = StaleTemporaries::sweep(update, StaleTemporaries::updateFolderPatterns());
    *inUseSwept << update + (removed.isEmpty() ? QString() : ": " + removed.join(", "));
    server.letGo();
    QTRY_VERIFY_WITH_TIMEOUT(!completed.isEmpty() || !failed.isEmpty(), 60000);
    // value() gives an empty variant when nothing failed. Otherwise the failure's second argument
    // is printed.
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(1).toString()));
    PackageTransfer::Package package;
    // The generation passed here must match request.generation, which is 1.
    QVERIFY(transfer.takePackage(1, &package));
    QVERIFY(package.inUse && package.inUse->isHeld());
    QVERIFY(package.inUse->isAt(package.tempPath));
    QCOMPARE(readFile(package.tempPath), body);
}

// The old-web client downloads without a "code" header. Its temporary path must exist from the
// start. The sweep runs once the server has sent the first half. After the rest arrives, the taken
// download must be locked at its path and hold the whole body.
void TestTemporariesInUse::oldWebDownload(QStringList* inUseSwept)
{
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QByteArray body = QByteArray(300000, 'o') + "end";
    HoldingServer server(packageHead(body, false), body);
    CMyQHttp client;
    client.setHost(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
    QSignalSpy done(&client, &CMyQHttp::signalhttpDone4soft);
    client.downloadSoft(0, 70101, 3);
    QVERIFY(!client.downloadTempPath().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(server.answering() || !done.isEmpty(), 60000);
    const QString update = InstallRoot::updateFolder();
    const QStringList removed = StaleTemporaries::sweep(update, StaleTemporaries::updateFolderPatterns());
    *inUseSwept << update + (removed.isEmpty() ? QString() : ": " + removed.join(", "));
    server.letGo();
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 60000);
    // The done signal's first argument is expected to be false here.
    QCOMPARE(done.first().at(0).toBool(), false);
    TemporaryLock inUse;
    const QString path = client.takeDownload(&inUse);
    QVERIFY(inUse.isHeld());
    QVERIFY(inUse.isAt(path));
    QCOMPARE(readFile(path), body);
}

// Unpacks a three-entry stored zip. At the moment each entry is whole, but before it takes its
// final name, the hook sweeps the folder holding its half file. One sweep per entry is expected,
// and every entry must arrive with its data.
void TestTemporariesInUse::halfFile(QStringList* inUseSwept)
{
    QTemporaryDir dir;
    const QList<DownloadFixture::ZipEntry> entries{ { "a.txt", "first" },
                                                    { "b.bin", QByteArray(100000, 'b') },
                                                    { "sub/c.txt", "third" } };
    QFile zip(dir.filePath("pkg.zip"));
    QVERIFY(zip.open(QIODevice::WriteOnly));
    zip.write(DownloadFixture::storedZip(entries));
    zip.close();
    // Each entry whole, before it takes its name: its half file is in use.
    std::mutex lock;
    CZipExtractor::setWholeEntryHook([&](const QString& half) {
        const QString folder = QFileInfo(half).absolutePath();
        const QStringList removed = StaleTemporaries::sweep(folder, StaleTemporaries::installPatterns());
        // The mutex is taken only around the shared list, after the sweep itself.
        std::lock_guard<std::mutex> guard(lock);
        *inUseSwept << folder + (removed.isEmpty() ? QString() : ": " + removed.join(", "));
    });
    // The hook captures locals by reference, so it is cleared on any exit.
    auto restore = qScopeGuard([] { CZipExtractor::setWholeEntryHook(CZipExtractor::WholeEntryHook()); });
    const QString out = dir.filePath("out");
    QString why;
    QVERIFY2(CPackageInstaller::unpack(zip.fileName(), out, CPackageInstaller::Progress(), nullptr, &why),
             qPrintable(why));
    QCOMPARE(inUseSwept->size(), entries.size());
    QCOMPARE(filesBelow(out), (QStringList{ "a.txt", "b.bin", "sub/c.txt" }));
    for (const DownloadFixture::ZipEntry& e : entries)
        QCOMPARE(readFile(out + '/' + e.name), e.data);
}

// Installs five entries, Soft/part0 to part4 of 1000 to 1004 bytes each. The progress callback
// sweeps the drive once, when one entry is done. The installation must still succeed, every file
// must be whole, and no temporary may be left behind.
void TestTemporariesInUse::staging(QStringList* inUseSwept)
{
    QTemporaryDir dir;
    const QString drive = dir.filePath("drive");
    QVERIFY(QDir().mkpath(drive));
    QList<DownloadFixture::ZipEntry> entries;
    for (int i = 0; i < 5; ++i)
        entries.append({ "Soft/part" + QByteArray::number(i), QByteArray(1000 + i, char('a' + i)) });
    QFile zip(dir.filePath("pkg.zip"));
    QVERIFY(zip.open(QIODevice::WriteOnly));
    zip.write(DownloadFixture::storedZip(entries));
    zip.close();
    CPackageInstaller installer;
    installer.setPackageDeciphered(true);
    // Another run's installation into the same folder sweeps it meanwhile.
    const bool ok = installer.installOntoDrive(zip.fileName(), drive, [&](int done, int) {
        // Only the call reporting one entry done sweeps, so exactly one folder is recorded.
        if (done != 1)
            return;
        const QStringList removed = StaleTemporaries::sweep(drive, StaleTemporaries::installPatterns());
        *inUseSwept << drive + (removed.isEmpty() ? QString() : ": " + removed.join(", "));
    });
    QVERIFY2(ok, qPrintable(installer.errorText()));
    QStringList names;
    for (const DownloadFixture::ZipEntry& e : entries) {
        names << QString::fromUtf8(e.name);
        QCOMPARE(readFile(drive + '/' + e.name), e.data);
    }
    QCOMPARE(filesBelow(drive), names);
    QCOMPARE(DownloadFixture::temporariesBelow(drive), QStringList());
}

QTEST_GUILESS_MAIN(TestTemporariesInUse)
#include "tst_temporariesinuse.moc"
