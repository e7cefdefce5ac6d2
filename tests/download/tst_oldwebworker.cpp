// The old web service's download worker against the stand-in on 127.0.0.1:
// each package type, the replies that end a batch, failed transfers,
// pause, stop, the disk checks, repeated runs and the installation targets.
#include "oldwebdownloadfixture.h"
#include "workerchecks.h"

#include "installroot.h"
#include "oldwebfolders.h"
#include "setupsoft.h"
#include "waitsetupsoft.h"
#include "xmllistfile.h"

#include <QtTest>

using namespace OldWebDownloadFixture;

// Supplies the overrides WorkerChecks calls, so those shared checks can drive
// CThreadDownload4oldweb; init() gives every test a fresh worker, environment and recorder.
class TestOldWebWorker : public WorkerChecks
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void installsEachType_data();
    void installsEachType();
    void diagnosticIntoExistingFolderOfOtherCase();
    void noFileNameEndsTheBatch();
    void emptyBodyEndsTheBatch();
    void failedTransfers_data();
    void failedTransfers();
    void hostileNameStaysInUpdate();
    void folderWherePackageGoesStays();
    void failedInstallationIsWaiting();
    void pauseBeforeTask();
    void stopWhilePaused();
    void stopWhileDownloading();
    void diskChecks_data();
    void diskChecks();
    void secondRunAfterSuccessDownloadsNothing();
    void retryRepeatsOnlyFailedTasks();
    void newTaskListIsDueAgain();
    void noSerialNoReportsNothing();

private:
    // Returns the recorder's events for one run. With setTasks false the worker runs again on the
    // task list it already holds; the retry and second-run tests depend on this. The default
    // timeout is 240 s.
    QStringList runTasks(const QList<SoftItem>& tasks, bool setTasks = true, int timeoutMs = 240000);
    // Keeps only the request-log entries whose "op" is "dl", starting at log entry since.
    QList<QJsonObject> downloads(int since = 0) const;
    void waitForDownloadRequest();

    // The shared checks' driver.
    const DownloadFixture::Environment& environment() const override { return *m_env; }
    // Maps each Package value to its task builder; a value outside the switch gets a default
    // SoftItem.
    SoftItem item(Package package) const override;
    QString serverName(Package package) const override;
    QString installedFile(Package package) const override;
    QStringList runBatch(const QList<SoftItem>& tasks) override { return runTasks(tasks); }
    // For example, ok true and last 1 give "D1:1:3", the final event the batch tests below expect.
    QString endReport(bool ok, int last) const override { return QStringLiteral("D%1:%2:3").arg(last).arg(ok ? 1 : 0); }
    // value() returns an empty string for an index with no recorded reason.
    QString installReason(int index) const override { return m_recorder->reasons.value(index); }
    // Answers false to the shared checks for this worker.
    bool reportsTransferReasons() const override { return false; }
    QString downloadReason(int index) const override { return m_recorder->downloadReasons.value(index); }
    // Makes the server answer "dl" requests with the given name as the package's file name.
    bool serveName(const QString& name) override { return m_standin.setFault("dl", "hostile", name); }
    void downloadFrom(quint16 port) override;
    // A stored zip holding one entry, V10.20/INI_EN, with the text "[Info]", paired with the path
    // under HUX where it is expected to land; the last field is left empty.
    RawPackage rawPackage() const override
    {
        return { bmw(), DownloadFixture::storedZip({ { "V10.20/INI_EN", "[Info]" } }),
                 QStringLiteral("HUX/VEHICLES/MKBMW/V10.20/INI_EN"), QByteArray() };
    }

    // Started once in initTestCase and reset in every init, so it lives across all tests. The
    // three pointers below are rebuilt for each test.
    StandinProcess m_standin;
    QScopedPointer<Environment> m_env;
    QScopedPointer<CThreadDownload4oldweb> m_worker;
    // Built on the worker, so cleanup() releases it before the worker.
    QScopedPointer<Recorder> m_recorder;
};

void TestOldWebWorker::initTestCase()
{
    // Starts the server once for all tests, with the fixture's data and the package key passed in
    // hex; on failure the server's error string is shown.
    QVERIFY2(m_standin.start(OldWebDownloadFixture::data(), { "--package-key", DownloadFixture::packageKeyHex() }),
             qPrintable(m_standin.errorString()));
}

void TestOldWebWorker::init()
{
    // Resets the server between tests; the download counts the tests check assume that the request
    // log starts empty after this.
    QVERIFY(m_standin.reset());
    // The environment is tied to the server's port, which can differ on each start.
    m_env.reset(new Environment(m_standin.port()));
    m_worker.reset(new CThreadDownload4oldweb(this));
    m_worker->setCredentials(Serial, "oldweb", "old1234");
    m_worker->setVehicleFolder(VehicleFolder);
    // The recorder is attached last, once the worker is fully configured, and before any start.
    m_recorder.reset(new Recorder(m_worker.data()));
}

void TestOldWebWorker::cleanup()
{
    // Stop, then wait, so the thread has ended before the objects it uses are destroyed; the
    // resets below then run in dependency order.
    if (m_worker) {
        m_worker->setStop(true);
        m_worker->wait();
    }
    m_recorder.reset();
    m_worker.reset();
    m_env.reset();
}

QStringList TestOldWebWorker::runTasks(const QList<SoftItem>& tasks, bool setTasks, int timeoutMs)
{
    if (setTasks)
        m_worker->setTasks(tasks);
    // Cleared before start, so a flag or events left over from the previous run cannot end or
    // pollute this one.
    m_recorder->ended = false;
    m_recorder->events.clear();
    m_worker->start();
    // The run is over at its end report, or when the thread ends without one.
    if (!QTest::qWaitFor([this] { return m_recorder->ended || m_worker->isFinished(); }, timeoutMs))
        qWarning() << "The worker still runs after" << timeoutMs << "ms";
    // Bounded wait for the thread to finish; processEvents then delivers signals still queued from
    // the worker's thread to the recorder before its events are read.
    m_worker->wait(5000);
    QCoreApplication::processEvents();
    return m_recorder->events;
}

QList<QJsonObject> TestOldWebWorker::downloads(int since) const
{
    QList<QJsonObject> out;
    for (const QJsonValue& v : m_standin.requestLog(since))
        if (v.toObject().value("op").toString() == "dl")
            out.append(v.toObject());
    return out;
}

void TestOldWebWorker::waitForDownloadRequest()
{
    // Waits up to 60 s for the first "dl" request; like runTasks, a timeout only warns.
    if (!QTest::qWaitFor([this] { return !downloads().isEmpty(); }, 60000))
        qWarning() << "No download request reached the stand-in";
}

void TestOldWebWorker::installsEachType_data()
{
    QTest::addColumn<SoftItem>("task");
    QTest::addColumn<QString>("stype");
    QTest::addColumn<QString>("installed"); // below the USB disk; empty: nothing
    QTest::addColumn<QString>("folder");    // the install folder below the USB disk
    QTest::newRow("diagnostic") << bmw() << "2" << "HUX/VEHICLES/MKBMW/V10.20/INI_EN" << "HUX/VEHICLES/MKBMW";
    QTest::newRow("enciphered diagnostic") << enciphered() << "2" << "HUX/VEHICLES/MKENC/V2.00/MKENC.dat"
                                           << "HUX/VEHICLES/MKENC";
    QTest::newRow("public") << helpDocs() << "1" << "HelpDocs/Configure/Download/DOWNLOAD.ini" << "";
    // A type 3 task is requested with _stype "0"; it reports success, but nothing is installed or
    // executed.
    QTest::newRow("type 3, nothing runs") << runner() << "0" << "" << "";
}

void TestOldWebWorker::installsEachType()
{
    QFETCH(SoftItem, task);
    QFETCH(QString, stype);
    QFETCH(QString, installed);
    QFETCH(QString, folder);
    // Every type gives the same four events: task start, transfer (stage 1), installation (stage
    // 2) and the end report (stage 3).
    QCOMPARE(runTasks({ task }), (QStringList{ "S0", "D0:1:1", "D0:1:2", "D0:1:3" }));
    QVERIFY(m_worker->result(0));

    const QList<QJsonObject> log = downloads();
    QCOMPARE(log.size(), 1);
    const QJsonObject params = log.at(0).value("params").toObject();
    QCOMPARE(params.value("_stype").toString(), stype);
    // _sid carries the task's versionDetailId; _lang "2" and _sn Serial come from the worker's
    // setup in init().
    QCOMPARE(params.value("_sid").toString(), QString::number(task.versionDetailId));
    QCOMPARE(params.value("_lang").toString(), QString("2"));
    QCOMPARE(params.value("_sn").toString(), Serial);

    if (!installed.isEmpty())
        QVERIFY2(QFile::exists(m_env->usb() + "/" + installed), qPrintable(installed));
    // No "ran" marker may appear in Update or in the root.
    if (task.type == 3)
        QVERIFY(!QFile::exists(m_env->update("ran")) && !QFile::exists(m_env->root() + "/ran"));
    if (task.type != 3) {
        // cleanPath evens out slashes; for the public row the folder is empty, so the install
        // folder is the USB disk itself.
        QCOMPARE(QDir::cleanPath(m_worker->installFolder()), QDir::cleanPath(m_env->usb() + "/" + folder));
        QVERIFY(m_recorder->lastInstall.contains(0));
    }
    // The package is gone after its installation; nothing else is left.
    QCOMPARE(m_env->updateEntries(), QStringList{ "Setup.xml" });
    // Setup.xml records the installed package's id and version; no wait list is written on
    // success.
    const QByteArray setup = Environment::read(InstallRoot::setupListPath());
    QVERIFY(setup.contains("<softPackageID>" + FixedText::text(task.softPackageID).toUtf8() + "</softPackageID>"));
    QVERIFY(setup.contains("<installVersion>" + FixedText::text(task.upgradeVersion).toUtf8() + "</installVersion>"));
    QVERIFY(!QFile::exists(InstallRoot::waitSetupListPath()));

    if (task.type == 1) {
        // The list page's next refresh finds the version installed.
        const OldWebFolders folders(m_env->usb(), VehicleFolder, "EN");
        QCOMPARE(folders.installedDiagVersion(FixedText::text(task.softPackageID)),
                 FixedText::text(task.upgradeVersion));
    }
}

void TestOldWebWorker::diagnosticIntoExistingFolderOfOtherCase()
{
    // A lower-case folder tree with V9.80 already stands on the disk; the run must install into it
    // rather than create an upper-case HUX beside it.
    QVERIFY(QDir().mkpath(m_env->usb() + "/hux/Vehicles/mkbmw/V9.80"));
    QFile ini(m_env->usb() + "/hux/Vehicles/mkbmw/V9.80/INI_EN");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.close();
    const OldWebFolders folders(m_env->usb(), VehicleFolder, "EN");
    QCOMPARE(folders.installedDiagVersion("MKBMW"), QString("V9.80"));

    QCOMPARE(runTasks({ bmw() }), (QStringList{ "S0", "D0:1:1", "D0:1:2", "D0:1:3" }));
    QVERIFY(QFile::exists(m_env->usb() + "/hux/Vehicles/mkbmw/V10.20/INI_EN"));
    QVERIFY(!QFile::exists(m_env->usb() + "/HUX"));
    // The same OldWebFolders object now finds the new version, so it looks at the disk on each
    // call.
    QCOMPARE(folders.installedDiagVersion("MKBMW"), QString("V10.20"));
}

void TestOldWebWorker::noFileNameEndsTheBatch()
{
    // The second task's name is a list's, refused as a file name.
    QCOMPARE(runTasks({ helpDocs(), listNamed(), bmw() }),
             (QStringList{ "S0", "D0:1:1", "D0:1:2", "S1", "D1:0:1", "D1:0:3" }));
    QCOMPARE(downloads().size(), 2);
    QVERIFY(!m_worker->result(1));
    QVERIFY(!m_worker->result(2));
    // The list in Update is untouched and no part is left.
    QCOMPARE(m_env->updateEntries(), QStringList{ "Setup.xml" });
}

void TestOldWebWorker::emptyBodyEndsTheBatch()
{
    // Count 1: only the first "dl" reply has an empty body. The batch ends after task 0, and not
    // even Setup.xml is written.
    QVERIFY(m_standin.setFault("dl", "empty", QString(), 1));
    QCOMPARE(runTasks({ bmw(), helpDocs() }), (QStringList{ "S0", "D0:0:1", "D0:0:3" }));
    QCOMPARE(m_env->updateEntries(), QStringList());
    QVERIFY(!QFile::exists(InstallRoot::waitSetupListPath()));
}

void TestOldWebWorker::failedTransfers_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("count");
    QTest::newRow("stall") << "stall" << "3600000" << 1; // until the reset below
    // Count 1 affects only the first request; -1 affects every request.
    QTest::newRow("cut short") << "drop" << "100" << 1;
    // The network layer sends a request again when its connection closes
    // before any reply; every try is dropped here.
    QTest::newRow("dropped connection") << "drop" << "" << -1;
}

void TestOldWebWorker::failedTransfers()
{
    QFETCH(QString, mode);
    QFETCH(QString, value);
    QFETCH(int, count);
    QVERIFY(m_standin.setFault("dl", mode, value, count));
    // The failed task only fails; the batch goes on.
    const QStringList events = runTasks({ bmw(), helpDocs() });
    // With every request failing, both tasks fail and Update stays empty. Otherwise task 1
    // installs, but the end flag is still 0 because task 0 failed.
    if (count < 0) {
        QCOMPARE(events, (QStringList{ "S0", "D0:0:1", "S1", "D1:0:1", "D1:0:3" }));
        QCOMPARE(m_env->updateEntries(), QStringList());
    } else {
        QCOMPARE(events, (QStringList{ "S0", "D0:0:1", "S1", "D1:1:1", "D1:1:2", "D1:0:3" }));
        QVERIFY(m_worker->result(1));
        QCOMPARE(m_env->updateEntries(), QStringList{ "Setup.xml" });
    }
    QVERIFY(!m_worker->result(0));
    QVERIFY(!QFile::exists(InstallRoot::waitSetupListPath()));
    QVERIFY(m_standin.reset()); // ends the stall
}

void TestOldWebWorker::hostileNameStaysInUpdate()
{
    // The server offers a name with parent-directory steps; neither the root nor its parent may
    // receive the file, and the package still installs.
    QVERIFY(m_standin.setFault("dl", "hostile", "../../evil.zip", 1));
    QStringList events;
    {
        // The package goes to Update as "evil.zip" and no farther.
        events = runTasks({ helpDocs() });
    }
    QCOMPARE(events, (QStringList{ "S0", "D0:1:1", "D0:1:2", "D0:1:3" }));
    QVERIFY(!QFile::exists(m_env->root() + "/../evil.zip"));
    QVERIFY(!QFile::exists(m_env->root() + "/evil.zip"));
    QVERIFY(QFile::exists(m_env->usb() + "/HelpDocs/Configure/Download/DOWNLOAD.ini"));
}

void TestOldWebWorker::folderWherePackageGoesStays()
{
    // A folder stands where the package would go: it stays as it is, and
    // the package takes a free name beside it.
    QVERIFY(QDir().mkpath(m_env->update("MKBMW_10.20.zip/inside")));
    QCOMPARE(runTasks({ bmw(), helpDocs() }),
             (QStringList{ "S0", "D0:1:1", "D0:1:2", "S1", "D1:1:1", "D1:1:2", "D1:1:3" }));
    QVERIFY(m_worker->result(0));
    QVERIFY(QFileInfo(m_env->update("MKBMW_10.20.zip/inside")).isDir());
    // Nothing half-made stays beside it.
    QCOMPARE(m_env->updateEntries(), QStringList{ "Setup.xml" });
}

void TestOldWebWorker::failedInstallationIsWaiting()
{
    // The transfer succeeds (D0:1:1), but the installation fails (D0:0:2), so the end report
    // carries ok 0.
    QCOMPARE(runTasks({ broken() }), (QStringList{ "S0", "D0:1:1", "D0:0:2", "D0:0:3" }));
    QVERIFY(!m_recorder->reasons.value(0).isEmpty());
    // Recorded for the installer, the package kept; nothing moved into the
    // software's folder.
    const QByteArray wait = Environment::read(InstallRoot::waitSetupListPath());
    QVERIFY(wait.contains("<softPackageID>MKBAD</softPackageID>"));
    QVERIFY(wait.contains("<versionDetailId>50401</versionDetailId>"));
    // srcPath is the kept package in Update under the server's name, "bad.zip" (see serverName).
    QVERIFY(wait.contains("<srcPath>" + m_env->update("bad.zip").toUtf8() + "</srcPath>"));
    QVERIFY(wait.contains("<installPath>" + m_worker->installFolder().toUtf8() + "</installPath>"));
    QVERIFY(QFile::exists(m_env->update("bad.zip")));
    QVERIFY(!QFile::exists(InstallRoot::setupListPath()));
    const OldWebFolders folders(m_env->usb(), VehicleFolder, "EN");
    QCOMPARE(folders.installedDiagVersion("MKBAD"), QString());
}

void TestOldWebWorker::pauseBeforeTask()
{
    // Pause is set before start: S0 still arrives, but no request is made until the pause is
    // lifted.
    m_worker->setTasks({ helpDocs() });
    m_worker->setPause(true);
    QVERIFY(m_worker->isPaused());
    m_worker->start();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->events, QStringList{ "S0" }, 60000);
    // Started at once; nothing is asked for while paused, with the worker
    // seen sleeping in its pause loop.
    const quint64 slept = DownloadTiming::slicesSlept();
    // The DownloadTiming counter rising by at least 3 shows the worker sleeping through pause
    // slices, not blocked elsewhere.
    QTRY_VERIFY_WITH_TIMEOUT(DownloadTiming::slicesSlept() >= slept + 3, 60000);
    QCOMPARE(downloads().size(), 0);
    m_worker->setPause(false);
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->ended, 120000);
    QCOMPARE(m_recorder->events, (QStringList{ "S0", "D0:1:1", "D0:1:2", "D0:1:3" }));
}

void TestOldWebWorker::stopWhilePaused()
{
    // A stop given during the pause must end the thread with no end report and no request.
    DownloadTiming::set(2000, 60000); // a pause step far longer than the test
    m_worker->setTasks({ helpDocs() });
    m_worker->setPause(true);
    m_worker->start();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->events, QStringList{ "S0" }, 60000);
    m_worker->setStop(true);
    QVERIFY(m_worker->wait(60000));
    QCoreApplication::processEvents();
    QCOMPARE(m_recorder->events, QStringList{ "S0" });
    QCOMPARE(downloads().size(), 0);
}

void TestOldWebWorker::stopWhileDownloading()
{
    // Stall only the first request, so the worker is inside its transfer when the stop arrives.
    DownloadTiming::set(60000, 20);
    QVERIFY(m_standin.setFault("dl", "stall", "3600000", 1)); // until the reset below
    m_worker->setTasks({ bmw(), helpDocs() });
    m_worker->start();
    waitForDownloadRequest();
    // Exactly one request so far: the second task has not started.
    QCOMPARE(downloads().size(), 1);
    m_worker->setStop(true);
    QVERIFY(m_worker->wait(60000));
    QCoreApplication::processEvents();
    // No final report, no second task, no part left in Update.
    QCOMPARE(m_recorder->events, QStringList{ "S0" });
    QCOMPARE(downloads().size(), 1);
    QCOMPARE(m_env->updateEntries(), QStringList());
    QVERIFY(m_standin.reset());
}

void TestOldWebWorker::diskChecks_data()
{
    QTest::addColumn<int>("freeMB"); // -1: the drive is gone
    QTest::addColumn<QStringList>("events");
    // A removed drive or 14 MB free fails task 0 and ends the batch; 15 MB is the first value that
    // lets both tasks run. The 14 MB row also emits a "U" event before the end report.
    QTest::newRow("drive removed") << -1 << QStringList{ "S0", "D0:0:3" };
    QTest::newRow("14 MB free") << 14 << QStringList{ "S0", "U", "D0:0:3" };
    QTest::newRow("15 MB free") << 15 << QStringList{ "S0", "D0:1:1", "D0:1:2", "S1", "D1:1:1", "D1:1:2", "D1:1:3" };
}

void TestOldWebWorker::diskChecks()
{
    QFETCH(int, freeMB);
    QFETCH(QStringList, events);
    m_env->setUsbRoom(freeMB);
    QCOMPARE(runTasks({ helpDocs(), bmw() }), events);
    // Whatever the disk does, the worker is ready for another run afterwards.
    QVERIFY(m_worker->isReadyForNext());
    // Checked only for the failing rows: one request was made, and nothing was kept or installed.
    if (events.last() == "D0:0:3") {
        // Neither stored nor installed; the second task not asked for.
        QCOMPARE(downloads().size(), 1);
        QCOMPARE(m_env->updateEntries(), QStringList());
        QVERIFY(!QFile::exists(m_env->usb() + "/HelpDocs"));
    }
}

void TestOldWebWorker::secondRunAfterSuccessDownloadsNothing()
{
    QCOMPARE(runTasks({ helpDocs(), bmw() }),
             (QStringList{ "S0", "D0:1:1", "D0:1:2", "S1", "D1:1:1", "D1:1:2", "D1:1:3" }));
    QCOMPARE(downloads().size(), 2);
    // Rerunning the same list starts each task but requests nothing, since both succeeded; the end
    // report names index 1.
    QCOMPARE(runTasks({}, false), (QStringList{ "S0", "S1", "D1:1:3" }));
    QCOMPARE(downloads().size(), 2);
}

void TestOldWebWorker::retryRepeatsOnlyFailedTasks()
{
    // Only the first "dl" reply is cut short, so only task 0 fails in the first run.
    QVERIFY(m_standin.setFault("dl", "drop", "100", 1));
    QCOMPARE(runTasks({ bmw(), helpDocs() }),
             (QStringList{ "S0", "D0:0:1", "S1", "D1:1:1", "D1:1:2", "D1:0:3" }));
    const int before = downloads().size();
    // The retry asks for the failed task only and ends with its index.
    QCOMPARE(runTasks({}, false), (QStringList{ "S0", "D0:1:1", "D0:1:2", "S1", "D0:1:3" }));
    const QList<QJsonObject> all = downloads();
    QCOMPARE(all.size(), before + 1);
    // 50101 is the failed first task's versionDetailId, so the single new request is for that
    // task.
    QCOMPARE(all.last().value("params").toObject().value("_sid").toString(), QString("50101"));
}

void TestOldWebWorker::newTaskListIsDueAgain()
{
    QCOMPARE(runTasks({ helpDocs() }), (QStringList{ "S0", "D0:1:1", "D0:1:2", "D0:1:3" }));
    QVERIFY(m_worker->result(0));
    // Setting a task list clears earlier results even when the list is the same, so the next run
    // requests the package again.
    m_worker->setTasks({ helpDocs() });
    QVERIFY(!m_worker->result(0));
    QCOMPARE(runTasks({}, false), (QStringList{ "S0", "D0:1:1", "D0:1:2", "D0:1:3" }));
    QCOMPARE(downloads().size(), 2);
}

void TestOldWebWorker::noSerialNoReportsNothing()
{
    // With an empty serial the thread finishes with no events and no request. Because no end
    // report comes, the test waits on QThread::finished directly.
    m_worker->setCredentials(QString(), "oldweb", "old1234");
    m_worker->setTasks({ helpDocs() });
    QSignalSpy finished(m_worker.data(), &QThread::finished);
    m_worker->start();
    QVERIFY(finished.wait(60000));
    QCoreApplication::processEvents();
    QCOMPARE(m_recorder->events, QStringList());
    QCOMPARE(downloads().size(), 0);
}

SoftItem TestOldWebWorker::item(Package package) const
{
    switch (package) {
    case Plain:
        return helpDocs();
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
    // Reached only by a Package value the switch does not list.
    return SoftItem();
}

QString TestOldWebWorker::serverName(Package package) const
{
    // Only Broken has a server name, "bad.zip", which failedInstallationIsWaiting looks for in
    // Update; every other package gets an empty name.
    return package == Broken ? QStringLiteral("bad.zip") : QString();
}

QString TestOldWebWorker::installedFile(Package package) const
{
    // KeepGood installs as a diagnostic under HUX; every other package installs the public
    // DOWNLOAD.ini.
    return package == KeepGood ? QStringLiteral("HUX/VEHICLES/MKKEEPGOOD/V1.00/INI_EN")
                               : QStringLiteral("HelpDocs/Configure/Download/DOWNLOAD.ini");
}

void TestOldWebWorker::downloadFrom(quint16 port)
{
    QSettings config(qEnvironmentVariable("TAVRO_CONFIG_FILE"), QSettings::IniFormat);
    config.setValue(QStringLiteral("/website/services"), QStringLiteral("127.0.0.1:%1").arg(port));
}

QTEST_GUILESS_MAIN(TestOldWebWorker)
#include "tst_oldwebworker.moc"
