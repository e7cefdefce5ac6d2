/*
 * Tests the download worker, QThreadDownload, against a local server process started once for the
 * whole run, and drives the shared WorkerChecks through the overrides below. Before each test,
 * init resets the server and builds a fresh Environment, worker and Recorder. After each test,
 * cleanup stops the worker, waits for it, destroys the three objects in that order and restores
 * the swapped global backends. Most tests go through runTasks, which starts a batch, waits for its
 * end and returns the Recorder's event strings. In the expected lists, "S<n>" marks task n
 * starting, "D<n>:<ok>:<step>" reports step 1 (transfer) or 2 (install) of task n, and
 * "D-1:<ok>:3" ends the batch.
 */
#include "downloadfixture.h"
#include "workerchecks.h"

#include "hiddenprocess.h"
#include "installroot.h"
#include "networkstate.h"
#include "md5context.h"
#include "cpackagecipher.h"

#include "fakenetworkbackend.h"
#include "fakeprocessbackend.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace DownloadFixture;

// The checks shared with other worker tests come from WorkerChecks; this class supplies their
// packages, server names and expected reports through the overrides.
class TestDownloadWorker : public WorkerChecks
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Each slot below runs with its own worker and Recorder from init; the _data slots feed the
    // rows of the slot after them.
    void withoutParentReturnsAtOnce();
    void requestHeaders();
    void requestForms_data();
    void requestForms();
    void downloadSite_data();
    void downloadSite();

    void installs_data();
    void installs();
    void setupListByteExact();
    void faults_data();
    void faults();
    void hostileNameStaysInUpdate();
    void stallIsAbandoned();
    void installFailures_data();
    void installFailures();
    void waitSetupListByteExact();
    void commandLine_data();
    void commandLine();
    void commandLineWithTrailerRunsUnchanged();
    void pauseAndContinue();
    void pauseAfterLastTaskDoesNotEndTheBatch();
    void stopDuringTransfer();
    void stopWhilePaused();
    void diskChecks_data();
    void diskChecks();
    void noNetwork();
    void signFailure();
    void retryRunsOnlyFailedTasks();
    void missingKeyFailsTheInstallation();
    void diagnosticFolderMirror_data();
    void diagnosticFolderMirror();

private:
    // Runs the tasks to the worker's end (or timeoutMs) and returns the reports.
    QStringList runTasks(const QList<SoftItem>& tasks, Recorder** recorder = nullptr, int timeoutMs = 240000);

    // The shared checks' driver.
    const Environment& environment() const override { return *m_env; }
    // Maps the shared checks' Package values onto this file's fixtures.
    SoftItem item(Package package) const override;
    QString serverName(Package package) const override;
    QString installedFile(Package package) const override;
    QStringList runBatch(const QList<SoftItem>& tasks) override { return runTasks(tasks); }
    // Only the ok flag shapes the end report: true gives "D-1:1:3", false gives "D-1:0:3"; the int
    // argument is ignored here.
    QString endReport(bool ok, int) const override { return QStringLiteral("D-1:%1:3").arg(ok ? 1 : 0); }
    // value() yields an empty string when no reason was recorded for that index, so a check can
    // ask about any task.
    QString installReason(int index) const override { return m_recorder->reasons.value(index); }
    bool reportsTransferReasons() const override { return true; }
    QString downloadReason(int index) const override { return m_recorder->downloadReasons.value(index); }
    // The "hostile" fault makes the server send the given text as the package's file name.
    bool serveName(const QString& name) override { return m_standin.setFault("download", "hostile", name); }
    void downloadFrom(quint16 port) override;
    // A public package whose zip holds one file, Raw/raw.txt, with the response header line "code:
    // 0".
    RawPackage rawPackage() const override
    {
        return { toolBox(), storedZip({ { "Raw/raw.txt", "raw" } }), QStringLiteral("Raw/raw.txt"), "code: 0\r\n" };
    }

    // One server process for the whole class; reset between tests.
    StandinProcess m_standin;
    // Recreated in init with the server's port, so each test starts from its own directories and
    // settings.
    QScopedPointer<Environment> m_env;
    // Rebuilt in init with this object as its parent; withoutParentReturnsAtOnce shows that an
    // orphan worker does nothing.
    QScopedPointer<QThreadDownload> m_worker;
    // Built on the worker it records, so cleanup resets it before the worker.
    QScopedPointer<Recorder> m_recorder;
};

void TestDownloadWorker::initTestCase()
{
    // Started once, with the package key the tests expect, so that the packages it serves are
    // enciphered with that key.
    QVERIFY2(m_standin.start(DownloadFixture::data(), { "--package-key", packageKeyHex() }),
             qPrintable(m_standin.errorString()));
}

void TestDownloadWorker::init()
{
    // Clears the faults and the request log left by the previous test; tests count requests from
    // zero.
    QVERIFY(m_standin.reset());
    m_env.reset(new Environment(m_standin.port()));
    // A new worker per test, because several tests stop or pause it part way through.
    m_worker.reset(new QThreadDownload(this));
    m_recorder.reset(new Recorder(m_worker.data()));
}

void TestDownloadWorker::cleanup()
{
    // The thread must be stopped and joined before its QThreadDownload is destroyed; wait() blocks
    // until run returns.
    if (m_worker) {
        m_worker->setStop(true);
        m_worker->wait();
    }
    m_recorder.reset();
    m_worker.reset();
    m_env.reset();
    // Tests swap these process-wide backends; restoring them keeps one test's fakes out of the
    // next.
    NetworkState::setBackend(nullptr);
    HiddenProcess::setBackend(nullptr);
    // signFailure switches MD5 off; every other test needs it on.
    Md5Context::setAvailable(true);
}

QStringList TestDownloadWorker::runTasks(const QList<SoftItem>& tasks, Recorder** recorder, int timeoutMs)
{
    // Account texts are the cc, token and serial number; requestHeaders and installs check that
    // the cc "5001" reaches the server.
    m_worker->setTasks(tasks);
    m_worker->setAccountTexts("5001", "tok-alice", "SN-IV1");
    m_worker->start();
    // The run is over at its end report, or when the thread ends without one.
    if (!QTest::qWaitFor([this] { return m_recorder->ended || m_worker->isFinished(); }, timeoutMs))
        qWarning() << "The worker still runs after" << timeoutMs << "ms";
    // After the end report the thread may still be unwinding; the bounded wait lets it finish, and
    // processEvents delivers the signals it queued to the Recorder.
    m_worker->wait(5000);
    QCoreApplication::processEvents();
    // Callers that need the reasons or progress pairs get the Recorder through this out parameter.
    if (recorder)
        *recorder = m_recorder.data();
    return m_recorder->events;
}

void TestDownloadWorker::withoutParentReturnsAtOnce()
{
    // No parent is passed, so the worker returns at once: no events and no request reach the
    // server.
    QThreadDownload orphan;
    Recorder recorder(&orphan);
    orphan.setTasks({ toolBox() });
    orphan.setAccountTexts("5001", "tok-alice", "SN-IV1");
    QSignalSpy finished(&orphan, &QThread::finished);
    orphan.start();
    // The thread still starts and finishes, so finished fires even though nothing is done.
    QVERIFY(finished.wait(60000));
    QCoreApplication::processEvents();
    QCOMPARE(recorder.events, QStringList());
    QCOMPARE(m_standin.requestLog().size(), 0);
}

// A plain TCP server stands in for the download site here, so the raw request head can be read
// byte for byte.
void TestDownloadWorker::requestHeaders()
{
    // A server that answers every request with a refusal and keeps its head.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QByteArray head;
    connect(&server, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [&head, socket] {
                const QByteArray got = socket->readAll();
                // Only the first chunk is kept: it holds the request line and headers.
                if (head.isEmpty())
                    head = got;
                // Every request gets a well-formed reply carrying code -1, which the worker treats
                // as a refusal.
                socket->write("HTTP/1.1 200 OK\r\ncode: -1\r\nContent-Length: 0\r\n\r\n");
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    {
        QRXSettings store;
        store.OpenSettingFile();
        // Points the configured download site at this server's port for the run below.
        store.SetCustomValue(QStringLiteral("OrbelDownloadSite"), QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
    }
    const QStringList events = runTasks({ toolBox() });
    // The refusal shows as "D-2:0:1", not as the "D0:0:1" that other transfer failures give, and
    // the batch then ends failed.
    QCOMPARE(events, (QStringList{ "S0", "D-2:0:1", "D-1:0:3" }));
    QVERIFY2(head.startsWith("GET /jox/mobile/softCenter/downloadPublicSoftWs.action?versionDetailId=2100 HTTP/1.1\r\n"),
             head.constData());
    // Headers are split at the first colon and their names lowercased, so the checks do not depend
    // on how the worker capitalises them.
    const QList<QByteArray> lines = head.split('\n');
    QMap<QByteArray, QByteArray> fields;
    for (const QByteArray& line : lines) {
        const int colon = line.indexOf(':');
        if (colon > 0)
            fields.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // The length and progress checks count the bytes as sent: no compression.
    QCOMPARE(fields.value("accept-encoding"), QByteArray("identity"));
    QCOMPARE(fields.value("connection"), QByteArray("keep-Alive"));
    QCOMPARE(fields.value("host"), QStringLiteral("127.0.0.1:%1").arg(server.serverPort()).toUtf8());
    QCOMPARE(fields.value("cc"), QByteArray("5001"));
    // Only the sign's length is checked: 32 characters, the length of an MD5 digest in hex.
    QCOMPARE(fields.value("sign").size(), 32);
}

// The signed text joins serial number, version detail id and token for diagnostic packages
// ("SN-IV1" + "1100" + "tok"), and drops the serial for the other kinds.
void TestDownloadWorker::requestForms_data()
{
    QTest::addColumn<SoftItem>("item");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("signedText");
    QTest::newRow("diagnostic") << bmw() << "/jox/mobile/softCenter/downloadDiagSoftWs.action?versionDetailId=1100&serialNo=SN-IV1"
                                << QByteArray("SN-IV11100tok");
    QTest::newRow("public") << toolBox() << "/jox/mobile/softCenter/downloadPublicSoftWs.action?versionDetailId=2100"
                            << QByteArray("2100tok");
    // The mobile application row uses a path without the "/jox" prefix and has no serial
    // parameter.
    QTest::newRow("mobile application") << task(0, "App", "App", "2.0.0", 901, 2)
                                        << "/mobile/softCenter/downloadPhoneSoftWs.action?versionDetailId=901"
                                        << QByteArray("901tok");
}

void TestDownloadWorker::requestForms()
{
    QFETCH(SoftItem, item);
    QFETCH(QString, path);
    QFETCH(QByteArray, signedText);
    QCOMPARE(QThreadDownload::requestPath(item, "SN-IV1"), path);
    QCOMPARE(QThreadDownload::signedText(item, "SN-IV1", "tok"), signedText);
    // A serial number cannot add parameters to the request.
    QVERIFY(QThreadDownload::requestPath(bmw(), "A&b=c").endsWith("serialNo=A%26b%3Dc"));
}

// The port defaults to 80, a scheme is dropped, a trailing slash leaves the prefix, IPv6 brackets
// are removed, and an empty site is rejected.
void TestDownloadWorker::downloadSite_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("host and port") << "127.0.0.1:8080" << true << "127.0.0.1" << 8080 << "";
    QTest::newRow("host only") << "dl.example" << true << "dl.example" << 80 << "";
    QTest::newRow("with path") << "dl.example/platform" << true << "dl.example" << 80 << "/platform";
    QTest::newRow("url") << "http://dl.example:81/p/" << true << "dl.example" << 81 << "/p";
    QTest::newRow("ipv6") << "[::1]:9000" << true << "::1" << 9000 << "";
    QTest::newRow("empty") << "" << false << "" << 0 << "";
}

void TestDownloadWorker::downloadSite()
{
    QFETCH(QString, site);
    QFETCH(bool, ok);
    QString host, prefix;
    int port = 0;
    QCOMPARE(QThreadDownload::parseDownloadSite(site, &host, &port, &prefix), ok);
    // When parsing fails, the outputs are not checked.
    if (ok) {
        QTEST(host, "host");
        QTEST(port, "port");
        QTEST(prefix, "prefix");
    }
}

// Where a package lands depends on currentProductType: kind 3 puts diagnostics under HUX/VORNDALE,
// kind 4 under HUX/Vehicles with "MK" before the name, kind 2 under cnostrel/newestDownload/Mirun,
// and kind 1 into the install root.
void TestDownloadWorker::installs_data()
{
    QTest::addColumn<SoftItem>("item");
    QTest::addColumn<int>("productType");
    QTest::addColumn<QString>("installed"); // below the USB disk (or "ROOT/" the install root)
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("diagnostic into its device folder")
        << bmw() << 3 << "HUX/VORNDALE/Vehicles/BMW/V2.00/INI_EN" << QByteArray("[Info]\r\nVersion=V2.00\r\n");
    QTest::newRow("diagnostic, device kind 4") << bmw() << 4 << "HUX/Vehicles/MKBMW/V2.00/BMW.dat"
                                               << QByteArray("stand-in diagnostic data BMW\r\n");
    QTest::newRow("public, plain") << toolBox() << 3 << "ToolBox/Configure/Download/DOWNLOAD.ini"
                                   << QByteArray("[Info]\r\nVersion=V1.0\r\n");
    QTest::newRow("public, enciphered") << cipher() << 3 << "Cipher/Configure/Download/DOWNLOAD.ini"
                                        << QByteArray("[Info]\r\nVersion=V2.1\r\n");
    QTest::newRow("public, device kind 2") << toolBox() << 2
                                           << "cnostrel/newestDownload/Mirun/ToolBox/Configure/Download/DOWNLOAD.ini"
                                           << QByteArray("[Info]\r\nVersion=V1.0\r\n");
    QTest::newRow("public, device kind 1: the install root") << cipher() << 1
                                                             << "ROOT/Cipher/Configure/Download/DOWNLOAD.ini"
                                                             << QByteArray("[Info]\r\nVersion=V2.1\r\n");
    QTest::newRow("mobile application") << task(0, "App", "App", "2.0.0", 901, 2) << 2 << "tavroMirun/Tavro_Mirun.apk"
                                        << QByteArray("PK\x03\x04");
}

void TestDownloadWorker::installs()
{
    QFETCH(SoftItem, item);
    QFETCH(int, productType);
    QFETCH(QString, installed);
    QFETCH(QByteArray, content);
    // currentProductType is global state read by the worker; each row sets it before the run.
    currentProductType = productType;
    // Product kind 2 gets its own serial number, "SN-M1", for this run.
    if (productType == 2)
        currentSerialNo = QStringLiteral("SN-M1");

    Recorder* r = nullptr;
    const QStringList events = runTasks({ item }, &r);
    // A successful single task: start, transfer ok, install ok, batch ok.
    QCOMPARE(events, (QStringList{ "S0", "D0:1:1", "D0:1:2", "D-1:1:3" }));
    // (A report equal to the last one of the process is not sent again.)
    if (r->lastDownload.contains(0))
        QCOMPARE(r->lastDownload[0].first, r->lastDownload[0].second);
    // The install pair must be nonzero and complete: first equal to second.
    QVERIFY(r->lastInstall[0].second > 0);
    QCOMPARE(r->lastInstall[0].first, r->lastInstall[0].second);

    // mid(4) keeps the slash after "ROOT", so "ROOT/Cipher/..." becomes root() + "/Cipher/...".
    const QString path = installed.startsWith("ROOT/") ? m_env->root() + installed.mid(4) : m_env->usb() + '/' + installed;
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QVERIFY(Environment::read(path).startsWith(content));
    // The package is gone once installed; no temporary file stays; the
    // installation is recorded.
    QCOMPARE(m_env->updateEntries(), QStringList{ "Setup.xml" });
    // The per-task result stays on the worker after the run; clearResults empties it.
    QVERIFY(m_worker->result(0));
    QVERIFY(!QFile::exists(m_env->update("WaitSetup.xml")));
    // No file written gets write bits for group or others.
    QVERIFY(!(QFile::permissions(path) & (QFile::WriteGroup | QFile::WriteOther)));

    const QJsonArray log = m_standin.requestLog();
    // One task, one request: the download is not retried or repeated.
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].toObject().value("outcome").toString(), QString("ok"));
    QCOMPARE(log[0].toObject().value("cc").toString(), QString("5001"));
}

void TestDownloadWorker::setupListByteExact()
{
    // Records appear in task order; the diagnostic package fills diagVehicleType and
    // softApplicableArea, while the public one leaves them empty.
    runTasks({ bmw(), cipher() });
    QCOMPARE(m_recorder->events.last(), QString("D-1:1:3"));
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                "<setup>\n"
                                "  <soft softId=\"101\">\n"
                                "    <softName>BMW</softName>\n"
                                "    <softPackageID>BMW</softPackageID>\n"
                                "    <installVersion>V2.00</installVersion>\n"
                                "    <type>1</type>\n"
                                "    <lang>1001</lang>\n"
                                "    <diagVehicleType>1</diagVehicleType>\n"
                                "    <softApplicableArea>1</softApplicableArea>\n"
                                "    <softDescription></softDescription>\n"
                                "  </soft>\n"
                                "  <soft softId=\"202\">\n"
                                "    <softName>Cipher</softName>\n"
                                "    <softPackageID>Cipher</softPackageID>\n"
                                "    <installVersion>V2.1</installVersion>\n"
                                "    <type>2</type>\n"
                                "    <lang>1001</lang>\n"
                                "    <diagVehicleType></diagVehicleType>\n"
                                "    <softApplicableArea></softApplicableArea>\n"
                                "    <softDescription></softDescription>\n"
                                "  </soft>\n"
                                "</setup>\n";
    // The whole file is compared, so any change of indentation or field order fails here.
    QCOMPARE(Environment::read(m_env->update("Setup.xml")), expected);
}

// Every failing mode except code -1 gives the same generic transfer failure; a missing length and
// a slow trickle still succeed.
void TestDownloadWorker::faults_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("events");
    // The shared expectation for a generic transfer failure.
    const QStringList failed{ "S0", "D0:0:1", "D-1:0:3" };
    QTest::newRow("refused: code -1") << "code" << "-1" << QStringList{ "S0", "D-2:0:1", "D-1:0:3" };
    QTest::newRow("another code") << "code" << "1" << failed;
    QTest::newRow("no code") << "nocode" << "" << failed;
    QTest::newRow("no file name") << "noname" << "" << failed;
    QTest::newRow("list name") << "hostile" << "..\\Setup.xml" << failed;
    QTest::newRow("hidden name") << "hostile" << ".tavro-download-x" << failed;
    QTest::newRow("HTTP status") << "status" << "503" << failed;
    QTest::newRow("dropped connection") << "drop" << "" << failed;
    QTest::newRow("no length: read to its end") << "nolength" << "" << QStringList{ "S0", "D0:1:1", "D0:1:2", "D-1:1:3" };
    QTest::newRow("slow trickle") << "trickle" << "30" << QStringList{ "S0", "D0:1:1", "D0:1:2", "D-1:1:3" };
}

void TestDownloadWorker::faults()
{
    QFETCH(QString, mode);
    QFETCH(QString, value);
    QFETCH(QStringList, events);
    QVERIFY(m_standin.setFault("download", mode, value));
    // The trickle row uses the small package so that 30 per step still finishes in time; the
    // others use the big one.
    QCOMPARE(runTasks({ mode == "trickle" ? toolBox() : big() }), events);
    // A failed download leaves nothing in Update and records nothing.
    if (events.last() == "D-1:1:3")
        QCOMPARE(m_env->updateEntries(), QStringList{ "Setup.xml" });
    else
        QCOMPARE(m_env->updateEntries(), QStringList());
}

// Names that climb out of the folder must not write outside the install root.
void TestDownloadWorker::hostileNameStaysInUpdate()
{
    QVERIFY(m_standin.setFault("download", "hostile", "../../evil.zip"));
    // The real process backend is used; the install here goes through unpacking, not a command
    // line.
    HiddenProcess::setBackend(nullptr);
    // A failing installation keeps the package: it must be in Update.
    QCOMPARE(runTasks({ task(201, "ToolBox", "ToolBox", "V1.0", 2100, 2) }).last(), QString("D-1:1:3"));
    // Neither one nor two levels above the install root gets the file.
    QVERIFY(!QFile::exists(m_env->root() + "/../evil.zip"));
    QVERIFY(!QFile::exists(QFileInfo(m_env->root()).absolutePath() + "/../evil.zip"));
    QVERIFY(QFile::exists(m_env->usb() + "/ToolBox/Configure/Download/DOWNLOAD.ini"));

    // The worker and Recorder are reused for a second run, so events, the end flag and results are
    // cleared first.
    m_recorder->events.clear();
    m_recorder->ended = false;
    m_worker->clearResults();
    QVERIFY(m_standin.setFault("download", "hostile", "C:\\..\\evil.zip"));
    // Kind 0 has no install folder, so the install fails and the package stays in Update under its
    // base name.
    currentProductType = 0; // no install folder: the package stays
    QCOMPARE(runTasks({ toolBox() }).last(), QString("D-1:0:3"));
    QVERIFY(QFile::exists(m_env->update("evil.zip")));
}

// The stall applies to the first request only, as the second task's success shows.
void TestDownloadWorker::stallIsAbandoned()
{
    // The server stays silent until the next reset, far longer than the run
    // may take: the stalled task fails after a silent step and the next one
    // goes on.
    QVERIFY(m_standin.setFault("download", "stall", "3600000", 1));
    // The stalled task fails at transfer without an install step, and the batch ends failed
    // because of it.
    QCOMPARE(runTasks({ big(), toolBox() }),
             (QStringList{ "S0", "D0:0:1", "S1", "D1:1:1", "D1:1:2", "D-1:0:3" }));
    QCOMPARE(m_env->updateEntries(), QStringList{ "Setup.xml" });
}

// In each row the transfer succeeds and only the install fails.
void TestDownloadWorker::installFailures_data()
{
    QTest::addColumn<SoftItem>("item");
    QTest::addColumn<int>("productType");
    QTest::addColumn<QString>("absent"); // below the USB disk: must not exist after the failure
    QTest::newRow("public: bad CRC") << broken() << 3 << "Broken/data.bin";
    QTest::newRow("diagnostic: bad CRC claims no version") << badDiag() << 3 << "HUX/VORNDALE/Vehicles/BAD/V3.00";
    QTest::newRow("no install folder (kind 0)") << toolBox() << 0 << "ToolBox";
}

void TestDownloadWorker::installFailures()
{
    QFETCH(SoftItem, item);
    QFETCH(int, productType);
    QFETCH(QString, absent);
    currentProductType = productType;
    Recorder* r = nullptr;
    // The transfer is reported ok and the install failed; the batch end follows the install.
    QCOMPARE(runTasks({ item }, &r), (QStringList{ "S0", "D0:1:1", "D0:0:2", "D-1:0:3" }));
    QVERIFY(!QFile::exists(m_env->usb() + '/' + absent));
    // A failed install always records a reason for its task.
    QVERIFY(!r->reasons.value(0).isEmpty());
    QVERIFY(!m_worker->result(0));
    // The package stays for the installer, named in the waiting list.
    QStringList entries = m_env->updateEntries();
    // Update holds the kept package and WaitSetup.xml, and nothing else.
    QCOMPARE(entries.size(), 2);
    QVERIFY(entries.contains("WaitSetup.xml"));
    QVERIFY(!QFile::exists(m_env->update("Setup.xml")));
    // Nothing half-written is left beside the unpacked files.
    QDirIterator it(m_env->usb(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QVERIFY2(!QFileInfo(p).fileName().startsWith(".tavro"), qPrintable(p));
    }
}

void TestDownloadWorker::waitSetupListByteExact()
{
    // Two failures of the same version leave one record, naming the second
    // copy (the first waited under that name); the first copy goes with its
    // record. Another version is added beside it.
    runTasks({ broken(), broken() });
    // The second copy of the same name gets " (2)" before its extension, and the record points at
    // it.
    const QString package = m_env->update("broken (2).zip");
    QCOMPARE(m_env->updateEntries(), (QStringList{ "WaitSetup.xml", "broken (2).zip" }));
    const QByteArray record = "  <soft softId=\"203\">\n"
                              "    <softName>Broken</softName>\n"
                              "    <softPackageID>Broken</softPackageID>\n"
                              "    <versionDetailId>2300</versionDetailId>\n"
                              "    <version>V1.0</version>\n"
                              "    <lang>1001</lang>\n"
                              "    <type>2</type>\n"
                              "    <srcPath>"
                              + package.toUtf8() + "</srcPath>\n"
                              "    <installPath>"
                              + m_env->usb().toUtf8() + "</installPath>\n"
                              "    <diagVehicleType></diagVehicleType>\n"
                              "    <softApplicableArea></softApplicableArea>\n"
                              "    <softDescription></softDescription>\n"
                              "  </soft>\n";
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<waitsetup>\n";
    // The whole file is compared byte for byte, including the absolute srcPath and installPath.
    QCOMPARE(Environment::read(m_env->update("WaitSetup.xml")), head + record + "</waitsetup>\n");
    QVERIFY(!QFile::exists(m_env->update("Setup.xml")));

    // A success afterwards records in Setup.xml and leaves WaitSetup.xml as it was.
    m_recorder->events.clear();
    m_recorder->ended = false;
    m_worker->clearResults();
    runTasks({ toolBox() });
    // A later success writes Setup.xml and does not rewrite the waiting list.
    QCOMPARE(Environment::read(m_env->update("WaitSetup.xml")), head + record + "</waitsetup>\n");
    QVERIFY(Environment::read(m_env->update("Setup.xml")).contains("<softName>ToolBox</softName>"));
}

// Only a finished process with exit code 0 counts as success; a nonzero code, a failure to start
// and a crash all fail.
void TestDownloadWorker::commandLine_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("ok");
    QTest::newRow("exit 0") << int(ProcessResult::Finished) << 0 << true;
    QTest::newRow("exit 3") << int(ProcessResult::Finished) << 3 << false;
    QTest::newRow("does not start") << int(ProcessResult::FailedToStart) << -1 << false;
    QTest::newRow("crashes") << int(ProcessResult::Crashed) << -1 << false;
}

void TestDownloadWorker::commandLine()
{
    QFETCH(int, status);
    QFETCH(int, exitCode);
    QFETCH(bool, ok);
    FakeProcessBackend fake;
    // The fake process backend returns this result for every call, so the runner never actually
    // executes.
    fake.setResult({ ProcessResult::Status(status), exitCode, QString() });
    HiddenProcess::setBackend(&fake);
    const QStringList events = runTasks({ runner() });
    QCOMPARE(events, (QStringList{ "S0", "D0:1:1", ok ? "D0:1:2" : "D0:0:2", ok ? "D-1:1:3" : "D-1:0:3" }));
    QCOMPARE(fake.calls().size(), 1);
    // The program runs from Update, from the downloaded file itself, with no arguments.
    QCOMPARE(fake.calls()[0].program, m_env->update("runner.bin"));
    QCOMPARE(fake.calls()[0].arguments, QStringList());
    // The runner is deleted after success and kept after failure for a later install.
    QCOMPARE(QFile::exists(m_env->update("runner.bin")), !ok);
    if (!ok) {
        // Owner only, runnable by the installer later.
        QCOMPARE(QFile::permissions(m_env->update("runner.bin")) & (QFile::WriteGroup | QFile::WriteOther | QFile::ReadOther),
                 QFile::Permissions());
    }
}

void TestDownloadWorker::commandLineWithTrailerRunsUnchanged()
{
    // A command line is never deciphered, whatever its last bytes are.
    FakeProcessBackend fake;
    // Exit code 3 makes the install fail, so the file stays and its bytes can be read back.
    fake.setResult({ ProcessResult::Finished, 3, QString() });
    HiddenProcess::setBackend(&fake);
    const QStringList events = runTasks({ tailRunner() });
    QCOMPARE(events, (QStringList{ "S0", "D0:1:1", "D0:0:2", "D-1:0:3" }));
    QCOMPARE(fake.calls().size(), 1);
    QCOMPARE(fake.calls()[0].program, m_env->update("tail.bin"));
    // The file keeps its exact downloaded bytes, trailer included.
    QCOMPARE(Environment::read(m_env->update("tail.bin")), QByteArray("#!/bin/sh\nexit 0\n#JOXENC"));
}

// The trickle applies to the first request only; after the pause the retry downloads at full
// speed.
void TestDownloadWorker::pauseAndContinue()
{
    // A kilobyte a second: the pause comes while it downloads, however slow
    // this machine is.
    QVERIFY(m_standin.setFault("download", "trickle", "1000", 1));
    m_worker->setTasks({ big() });
    m_worker->setAccountTexts("5001", "tok-alice", "SN-IV1");
    m_worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->downloadReports > 0, 60000);
    // A pause during a transfer aborts it; setPause returns before the worker reacts, but isPaused
    // reflects the flag at once.
    m_worker->setPause(true);
    QVERIFY(m_worker->isPaused());
    // The interrupted download is reported failed by the transfer's end.
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->events, (QStringList{ "S0", "D0:0:1" }), 60000);
    // Three more sleeps begun: the worker went round its pause loop and stays.
    const quint64 slept = DownloadTiming::slicesSlept();
    QTRY_VERIFY_WITH_TIMEOUT(DownloadTiming::slicesSlept() >= slept + 3, 60000);
    QCoreApplication::processEvents();
    QCOMPARE(m_recorder->events, (QStringList{ "S0", "D0:0:1" }));
    m_worker->setPause(false);
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->ended, 120000);
    // The paused task starts over: a second "S0", and a second request in the log.
    QCOMPARE(m_recorder->events, (QStringList{ "S0", "D0:0:1", "S0", "D0:1:1", "D0:1:2", "D-1:1:3" }));
    QCOMPARE(m_standin.requestLog().size(), 2);
    QCOMPARE(m_env->updateEntries(), QStringList{ "Setup.xml" });
}

// Pausing while the only task transfers must keep the batch open until the pause ends.
void TestDownloadWorker::pauseAfterLastTaskDoesNotEndTheBatch()
{
    QVERIFY(m_standin.setFault("download", "trickle", "1000", 1)); // as above
    m_worker->setTasks({ big() });
    m_worker->setAccountTexts("5001", "tok-alice", "SN-IV1");
    m_worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->downloadReports > 0, 60000);
    const quint64 slept = DownloadTiming::slicesSlept();
    m_worker->setPause(true);
    // Three sleeps begun: the worker went round its pause loop and stays.
    QTRY_VERIFY_WITH_TIMEOUT(DownloadTiming::slicesSlept() >= slept + 3, 60000);
    QCoreApplication::processEvents();
    // Still paused: no end report, and the thread has not returned.
    QVERIFY(!m_recorder->ended);
    QVERIFY(m_worker->isRunning());
    m_worker->setPause(false);
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->ended, 120000);
    QCOMPARE(m_recorder->events.last(), QString("D-1:1:3"));
}

void TestDownloadWorker::stopDuringTransfer()
{
    // Without a count the trickle applies to every request.
    QVERIFY(m_standin.setFault("download", "trickle", "1000")); // as above
    m_worker->setTasks({ big() });
    m_worker->setAccountTexts("5001", "tok-alice", "SN-IV1");
    m_worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->downloadReports > 0, 60000);
    m_worker->setStop(true);
    QVERIFY(m_worker->wait(60000));
    // Signals the worker queued before it ended are delivered here, before the events are read.
    QCoreApplication::processEvents(); // what the worker queued before it ended
    // A stopped run sends no end report and leaves no file behind.
    QCOMPARE(m_recorder->events, QStringList{ "S0" });
    QCOMPARE(m_env->updateEntries(), QStringList());
}

void TestDownloadWorker::stopWhilePaused()
{
    // The pause steps last ten minutes, so the wait below proves that a stop interrupts a step
    // instead of waiting for it to end.
    DownloadTiming::set(2000, 600000); // ten-minute pause steps: the stop must not wait for one
    m_worker->setTasks({ toolBox() });
    m_worker->setAccountTexts("5001", "tok-alice", "SN-IV1");
    // The pause is set before start, so the worker sleeps before its first task.
    m_worker->setPause(true);
    const quint64 slept = DownloadTiming::slicesSlept();
    m_worker->start();
    // It sleeps: the stop comes during a step, not before the run begins.
    QTRY_VERIFY_WITH_TIMEOUT(DownloadTiming::slicesSlept() > slept, 60000);
    m_worker->setStop(true);
    QVERIFY(m_worker->wait(60000));
    // Not even "S0": no task began while paused.
    QCOMPARE(m_recorder->events, QStringList());
}

// 15 MB is enough and 14 MB is too little; a missing disk gives no "U" report, only a failed end.
void TestDownloadWorker::diskChecks_data()
{
    QTest::addColumn<int>("freeMB"); // -1: the USB disk is gone
    QTest::addColumn<QStringList>("events");
    QTest::newRow("15 MB is enough") << 15 << QStringList{ "S0", "D0:1:1", "D0:1:2", "S1", "D1:1:1", "D1:1:2", "D-1:1:3" };
    // "U" reports too little room on the USB disk, and the batch ends without any transfer.
    QTest::newRow("14 MB: too little") << 14 << QStringList{ "S0", "U", "D-1:0:3" };
    QTest::newRow("disk gone") << -1 << QStringList{ "S0", "D-1:0:3" };
}

void TestDownloadWorker::diskChecks()
{
    QFETCH(int, freeMB);
    QFETCH(QStringList, events);
    // Sets the free room on the USB disk that the worker will see.
    m_env->setUsbRoom(freeMB);
    QCOMPARE(runTasks({ toolBox(), cipher() }), events);
    // On any failed end, nothing was stored in Update and nothing was installed.
    if (events.contains("D-1:0:3")) {
        // Neither stored nor installed.
        QCOMPARE(m_env->updateEntries(), QStringList());
        QVERIFY(!QFile::exists(m_env->usb() + "/ToolBox"));
    }
}

// With the network unreachable, the first task reports "D-3:0:1" and the batch ends with no end
// report.
void TestDownloadWorker::noNetwork()
{
    FakeNetworkBackend fake;
    fake.setReachable(false);
    NetworkState::setBackend(&fake);
    QCOMPARE(runTasks({ toolBox() }), (QStringList{ "S0", "D-3:0:1" }));
    // The check asks for the configured download site.
    QCOMPARE(fake.checkedAddresses(), QStringList{ QStringLiteral("127.0.0.1:%1").arg(m_standin.port()) });
    QCOMPARE(m_standin.requestLog().size(), 0);
}

// Without MD5 no sign can be made, so each task fails before any request is sent, and the batch
// still tries every task.
void TestDownloadWorker::signFailure()
{
    Md5Context::setAvailable(false);
    QCOMPARE(runTasks({ toolBox(), cipher() }), (QStringList{ "S0", "D0:0:1", "S1", "D1:0:1", "D-1:0:3" }));
    QCOMPARE(m_standin.requestLog().size(), 0);
}

// The fault hits the first public-package request only; bmw succeeds in the first run.
void TestDownloadWorker::retryRunsOnlyFailedTasks()
{
    QVERIFY(m_standin.setFault("downloadPublicSoftWs", "code", "1", 1));
    QCOMPARE(runTasks({ toolBox(), bmw() }), (QStringList{ "S0", "D0:0:1", "S1", "D1:1:1", "D1:1:2", "D-1:0:3" }));
    // Worker results are not cleared, so the second run knows bmw succeeded and skips it; only
    // toolBox runs, as task 0.
    m_recorder->events.clear();
    m_recorder->ended = false;
    QCOMPARE(runTasks({ toolBox(), bmw() }), (QStringList{ "S0", "D0:1:1", "D0:1:2", "D-1:1:3" }));
}

// An empty packageKey in the config makes the enciphered package fail at install; the plain
// package after it still installs.
void TestDownloadWorker::missingKeyFailsTheInstallation()
{
    const QString config = m_env->root() + "/nokey.ini";
    QFile f(config);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[download]\npackageKey=\n");
    f.close();
    // The worker reads its package key from this file from now on.
    CPackageKey::setConfigFilePath(config);
    Recorder* r = nullptr;
    QCOMPARE(runTasks({ cipher(), toolBox() }, &r),
             (QStringList{ "S0", "D0:1:1", "D0:0:2", "S1", "D1:1:1", "D1:1:2", "D-1:0:3" }));
    // The reason names the missing key, so the user learns why the install failed.
    QVERIFY2(r->reasons.value(0).contains("package key"), qPrintable(r->reasons.value(0)));
    // The enciphered package stays as it came, for the installer.
    QVERIFY(CPackageCipher::hasTrailer(m_env->update("Cipher_V2.1.zip")));
    QVERIFY(!QFile::exists(m_env->usb() + "/Cipher"));
}

// A D folder whose version equals the one installed gets everything except Download folders; an
// older one gets everything; without a D folder nothing is copied.
void TestDownloadWorker::diagnosticFolderMirror_data()
{
    QTest::addColumn<QString>("dVersion"); // empty: D:\Orbel does not exist
    QTest::addColumn<QStringList>("onD");  // below D:\Orbel\Diagnostic afterwards
    QTest::newRow("equal versions: all but Download folders")
        << "V3.12" << QStringList{ "Configure/Download/DOWNLOAD.ini", "bin/tool.txt" };
    QTest::newRow("C newer: everything") << "V3.9"
                                         << QStringList{ "Configure/Download/DOWNLOAD.ini", "Vehicles/Download/cache.txt",
                                                         "bin/tool.txt" };
    QTest::newRow("no D:\\Orbel: nothing") << "" << QStringList();
}

void TestDownloadWorker::diagnosticFolderMirror()
{
    QFETCH(QString, dVersion);
    QFETCH(QStringList, onD);
    // Kind 1 installs into the install root; the mirror to the D folder is checked against that.
    currentProductType = 1; // public packages install into C:\Orbel, the install root
    const QString d = m_env->root() + "/D/Diagnostic";
    if (!dVersion.isEmpty()) {
        QVERIFY(QDir().mkpath(d + "/Configure/Download"));
        QFile ini(d + "/Configure/Download/DOWNLOAD.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Info]\r\nVersion=" + dVersion.toLatin1() + "\r\n");
        ini.close();
        // A read-only file in the D folder is still replaced by the copy.
        ini.setPermissions(QFile::ReadOwner); // read-only files are replaced too
    }
    QCOMPARE(runTasks({ diagnosticProgram() }).last(), QString("D-1:1:3"));
    QVERIFY(QFile::exists(m_env->root() + "/Diagnostic/bin/tool.txt"));
    QStringList found;
    QDirIterator it(d, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next().mid(d.size() + 1);
    found.sort();
    QCOMPARE(found, onD);
    // The DOWNLOAD.ini in the D folder now carries the installed version.
    if (!dVersion.isEmpty())
        QVERIFY(Environment::read(d + "/Configure/Download/DOWNLOAD.ini").contains("V3.12"));
    // The D folder exists only when the row created it; the install never creates it.
    QVERIFY(!QFile::exists(m_env->root() + "/D") || !dVersion.isEmpty());
}

// A value not handled in the switch falls through to a default SoftItem.
SoftItem TestDownloadWorker::item(Package package) const
{
    switch (package) {
    case Plain:
        return toolBox();
    case Broken:
        return broken();
    case HugeCount:
        return hugeCount();
    case KeepA:
        return keepA();
    case KeepB:
        return keepB();
    case KeepGood:
        return keepGood();
    case LongNamed:
        return longNamed();
    }
    return SoftItem();
}

QString TestDownloadWorker::serverName(Package package) const
{
    // Only the broken package has a name set on the server; the others keep the name the worker
    // derives.
    return package == Broken ? QStringLiteral("broken.zip") : QString();
}

QString TestDownloadWorker::installedFile(Package package) const
{
    // KeepGood installs its own file; every other package is checked by ToolBox's DOWNLOAD.ini.
    return package == KeepGood ? QStringLiteral("KeepGood/good.txt")
                               : QStringLiteral("ToolBox/Configure/Download/DOWNLOAD.ini");
}

// Points the configured download site at the given port, for checks that use a server of their
// own.
void TestDownloadWorker::downloadFrom(quint16 port)
{
    QRXSettings store;
    store.OpenSettingFile();
    store.SetCustomValue(QStringLiteral("OrbelDownloadSite"), QStringLiteral("127.0.0.1:%1").arg(port));
}

QTEST_MAIN(TestDownloadWorker)
#include "tst_downloadworker.moc"
