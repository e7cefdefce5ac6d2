#include "downloadfixture.h"

#include "cdownload.h"
#include "ctavrobutton.h"
#include "installerlauncher.h"
#include "logonrun.h"
#include "fakeinstallerbackend.h"
#include "modalboxwatcher.h"
#include "heldupdatefolder.h"
#include "installroot.h"
#include "packagestore.h"
#include "tavroresources.h"

#include <QProgressBar>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>


using namespace DownloadFixture;

class TestCDownload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void table();
    void downloadTexts_data();
    void downloadTexts();
    void rowResults_data();
    void rowResults();
    void installText();
    void failureReasonInTheRowTooltip();
    void reportsOutsideTheTable();
    void scrollsToTheStartedRow();
    void batchSucceeded();
    void remainingEntries();
    void remainingEntriesCancelled();
    void installerStarted();
    void installerDeclined();
    void installerDoesNotStart();
    void onlyDiagnosticFailures();
    void everyThirdRefusal();
    void noNetwork();
    void diskTooSmall();
    void downloadsAgainstTheStandin();
    void closingStopsTheWorker();
    void closingEndsTheWaitForUpdate();

private:
    CDownload* makeDialog(const QList<SoftItem>& tasks, const QList<SoftItem>& upgradable = QList<SoftItem>());
    QProgressBar* cell(int row) const;
    CTavroButton* button() const;

    StandinProcess m_standin;
    QScopedPointer<Environment> m_env;
    QScopedPointer<CDownload> m_dialog;
    QScopedPointer<ModalBoxWatcher> m_watcher;
    QTemporaryDir m_config;
};

void TestCDownload::initTestCase()
{
    initTavroResources();
    QVERIFY2(m_standin.start(DownloadFixture::data(), { "--package-key", packageKeyHex() }),
             qPrintable(m_standin.errorString()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

void TestCDownload::init()
{
    QVERIFY(m_standin.reset());
    m_env.reset(new Environment(m_standin.port()));
    m_watcher.reset(new ModalBoxWatcher);
}

void TestCDownload::cleanup()
{
    // The dialog goes first, while the watcher and environment it may still touch exist. The
    // backend is cleared because the fakes handed to it are locals of the test functions and end
    // with them.
    m_dialog.reset();
    m_watcher.reset();
    m_env.reset();
    InstallerLauncher::setBackend(nullptr);
    LogonRun::unregister();
}

CDownload* TestCDownload::makeDialog(const QList<SoftItem>& tasks, const QList<SoftItem>& upgradable)
{
    // Replacing the dialog destroys any previous one first, so at most one is alive per test.
    m_dialog.reset(new CDownload(nullptr, Qt::WindowMinMaxButtonsHint));
    qstrcpy(m_dialog->cc, "5001");
    qstrcpy(m_dialog->token, "tok-alice");
    qstrcpy(m_dialog->serialNo, "SN-IV1");
    // With no upgradable list given, the download list stands in for it, so the batch end finds no
    // remaining entries and never asks to continue.
    m_dialog->setUpgradableList(upgradable.isEmpty() ? tasks : upgradable);
    m_dialog->setDownloadList(tasks);
    return m_dialog.data();
}

// Column 4 holds the progress cell as an index widget. It is null until the row is started or
// reported, which several tests use as "nothing happened to this row".
QProgressBar* TestCDownload::cell(int row) const
{
    auto* table = m_dialog->findChild<QTableView*>("qrxtableview_download");
    return qobject_cast<QProgressBar*>(table->indexWidget(table->model()->index(row, 4)));
}

CTavroButton* TestCDownload::button() const
{
    // The dialog has one CTavroButton, the pause, continue and retry button, so the first match is
    // it.
    return m_dialog->findChild<CTavroButton*>();
}

// Built but not started: three rows, numbered from 1 in column 0, an icon in column 1, read-only
// names, fixed column widths, the pause text on a disabled button and no progress cells.
void TestCDownload::table()
{
    makeDialog({ bmw(), toolBox(), cipher() });
    auto* table = m_dialog->findChild<QTableView*>("qrxtableview_download");
    QVERIFY(table);
    QAbstractItemModel* model = table->model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->columnCount(), 5);
    const QStringList headers{ "序号", "", "名称", "安装版本", "安装进度" };
    for (int c = 0; c < 5; ++c)
        QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), headers[c]);
    QCOMPARE(model->index(1, 0).data().toString(), QString("2"));
    QCOMPARE(model->index(1, 2).data().toString(), QString("ToolBox"));
    QCOMPARE(model->index(1, 3).data().toString(), QString("V1.0"));
    QVERIFY(!model->index(0, 1).data(Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(!(model->flags(model->index(0, 2)) & Qt::ItemIsEditable));
    const QList<int> widths{ 40, 40, 332, 157, 235 };
    for (int c = 0; c < 5; ++c)
        QCOMPARE(table->columnWidth(c), widths[c]);
    QCOMPARE(m_dialog->windowTitle(), QString("下载"));
    QCOMPARE(button()->GetText(), QString("暂停"));
    QVERIFY(!button()->isEnabled());
    QVERIFY(!cell(0));
}

// With total 0 the cell shows bytes done: below 1024 in bytes, from 1024 in whole kilobytes
// rounded down and grouped, so 1023999/1024 = 999.99 shows 999KB and 1024000/1024 shows 1,000KB.
// The value is then 100. With a total it shows a percentage: 30,000,000 of 60,000,000 gives 50%.
// INT_MAX times 100 does not fit in an int, so the last row exercises the percentage at the type's
// limit.
void TestCDownload::downloadTexts_data()
{
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("1023 bytes") << 1023 << 0 << "已下载：1023B" << 100;
    QTest::newRow("1024 bytes") << 1024 << 0 << "已下载：1KB" << 100;
    QTest::newRow("1,023,999 bytes") << 1023999 << 0 << "已下载：999KB" << 100;
    QTest::newRow("1,024,000 bytes") << 1024000 << 0 << "已下载：1,000KB" << 100;
    QTest::newRow("10,485,760 bytes") << 10485760 << 0 << "已下载：10,240KB" << 100;
    QTest::newRow("half of 60,000,000") << 30000000 << 60000000 << "已下载：50%" << 50;
    QTest::newRow("all of INT_MAX") << INT_MAX << INT_MAX << "已下载：100%" << 100;
}

void TestCDownload::downloadTexts()
{
    QFETCH(int, done);
    QFETCH(int, total);
    makeDialog({ toolBox() });
    // Started creates the row's cell and enables the button.
    emit m_dialog->worker()->Started(0);
    QVERIFY(cell(0));
    QVERIFY(button()->isEnabled());
    emit m_dialog->worker()->DownloadProgress(0, done, total);
    QTEST(cell(0)->text(), "text");
    QTEST(cell(0)->value(), "value");
    // The colour is only checked when a percentage is shown.
    if (total > 0)
        QVERIFY(cell(0)->styleSheet().contains("#24A5CA"));
}

// Stage 1 is the download and stage 2 the install. A failed install reads as needing a restart.
// The downloaded row has no colour to check.
void TestCDownload::rowResults_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("stage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour");
    QTest::newRow("downloaded") << true << 1 << "下载成功" << "";
    QTest::newRow("download failed") << false << 1 << "下载失败" << "#9e9a00";
    QTest::newRow("installed") << true << 2 << "安装成功" << "#00ff00";
    QTest::newRow("installation unfinished") << false << 2 << "重启安装" << "#9e9a00";
}

void TestCDownload::rowResults()
{
    QFETCH(bool, ok);
    QFETCH(int, stage);
    QFETCH(QString, colour);
    // Two rows so the test can show that only the reported row, row 1, gets a cell.
    makeDialog({ bmw(), bmw() });
    // A row reported before it started gets its cell then.
    emit m_dialog->worker()->Done(1, ok, stage);
    QVERIFY(cell(1));
    QTEST(cell(1)->text(), "text");
    QCOMPARE(cell(1)->value(), 100);
    if (!colour.isEmpty())
        QVERIFY(cell(1)->styleSheet().contains(colour));
    QVERIFY(!cell(0));
}

// The reason from downloadFailed or installFailed becomes the cell's tooltip when the matching
// Done arrives.
void TestCDownload::failureReasonInTheRowTooltip()
{
    makeDialog({ toolBox() });
    QThreadDownload* worker = m_dialog->worker();
    emit worker->Started(0);
    emit worker->downloadFailed(0, "cannot write /r/Update/.tavro-download-x: no space left in /r/Update");
    emit worker->Done(0, false, 1);
    QCOMPARE(cell(0)->toolTip(), QString("cannot write /r/Update/.tavro-download-x: no space left in /r/Update"));
    // The next try starts without it; its own failure shows.
    emit worker->Started(0);
    // A new Started on the same row clears the previous try's tooltip.
    QCOMPARE(cell(0)->toolTip(), QString());
    emit worker->Done(0, true, 1);
    emit worker->installFailed(0, "no space left in /u");
    emit worker->Done(0, false, 2);
    QCOMPARE(cell(0)->toolTip(), QString("no space left in /u"));
}

void TestCDownload::installText()
{
    makeDialog({ toolBox() });
    emit m_dialog->worker()->Started(0);
    // Two of four installed gives 50% in the install colour.
    emit m_dialog->worker()->InstallProgress(0, 2, 4);
    QCOMPARE(cell(0)->text(), QString("已安装：50%"));
    QVERIFY(cell(0)->styleSheet().contains("#ccffcc"));
}

// Reports for row 4 of a one-row table, and a Done for row -1 with stage 2, are all ignored
// without a message box. Progress for a row never started creates no cell.
void TestCDownload::reportsOutsideTheTable()
{
    makeDialog({ toolBox() });
    emit m_dialog->worker()->Started(4);
    emit m_dialog->worker()->DownloadProgress(4, 1, 2);
    emit m_dialog->worker()->Done(4, false, 1);
    emit m_dialog->worker()->Done(-1, false, 2);
    emit m_dialog->worker()->DownloadProgress(0, 1, 2); // no cell yet: nothing
    QVERIFY(!cell(0));
    QCOMPARE(m_watcher->seen().size(), 0);
}

void TestCDownload::scrollsToTheStartedRow()
{
    // Thirty rows so the table needs a scroll bar.
    QList<SoftItem> tasks;
    for (int i = 0; i < 30; ++i)
        tasks << toolBox();
    makeDialog(tasks);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.data()));
    QScrollBar* bar = m_dialog->findChild<QTableView*>("qrxtableview_download")->verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    // Per the assertions, starting row 14 leaves the view where it is and starting row 15 scrolls
    // it by one step.
    emit m_dialog->worker()->Started(14);
    QCOMPARE(bar->value(), 0);
    emit m_dialog->worker()->Started(15);
    QCOMPARE(bar->value(), 1);
}

void TestCDownload::batchSucceeded()
{
    makeDialog({ bmw(), toolBox() });
    // The answer is queued before the emit because the box opens while the emit's slot runs.
    m_watcher->answerMessageBox(QMessageBox::Ok);
    // Row -1 with stage 3 reports the end of the batch, here successful.
    emit m_dialog->worker()->Done(-1, true, 3);
    QVERIFY(m_watcher->waitAllAnswered());
    QCOMPARE(m_watcher->seen().size(), 1);
    QCOMPARE(m_watcher->seen()[0].text, QString("下载安装完毕！"));
    QCOMPARE(m_watcher->seen()[0].title, QString("提示"));
    // After a finished batch the button stays disabled.
    QVERIFY(!button()->isEnabled());
}

void TestCDownload::remainingEntries()
{
    // Two of three upgradable items are downloaded, so 3 - 2 = 1 entry remains, and the message
    // counts it.
    DownloadTiming::set(400, 60000); // the new batch must not get going here
    makeDialog({ bmw(), toolBox() }, { bmw(), toolBox(), cipher() });
    m_watcher->answerMessageBox(QMessageBox::Ok);
    emit m_dialog->worker()->Done(-1, true, 3);
    QVERIFY(m_watcher->waitAllAnswered());
    QCOMPARE(m_watcher->seen()[0].text, QString("还有1个车型软件可升级，您要继续升级吗？"));
    // Ok: the remaining entry is the new batch.
    QAbstractItemModel* model = m_dialog->findChild<QTableView*>("qrxtableview_download")->model();
    // On Ok the table is rebuilt from the remaining item alone, numbered from 1, and a worker is
    // running for it.
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 0).data().toString(), QString("1"));
    QCOMPARE(model->index(0, 2).data().toString(), QString("Cipher"));
    QVERIFY(m_dialog->worker()->isRunning());
    // At the end of that batch nothing remains.
    m_watcher->answerMessageBox(QMessageBox::Ok);
    // The second batch end finds nothing left and shows the plain completion message.
    emit m_dialog->worker()->Done(-1, true, 3);
    QVERIFY(m_watcher->waitAllAnswered());
    QCOMPARE(m_watcher->seen()[1].text, QString("下载安装完毕！"));
}

void TestCDownload::remainingEntriesCancelled()
{
    // One of three downloaded leaves 3 - 1 = 2 entries. Cancel keeps the old one-row table and a
    // disabled button.
    makeDialog({ bmw() }, { bmw(), toolBox(), cipher() });
    m_watcher->answerMessageBox(QMessageBox::Cancel);
    emit m_dialog->worker()->Done(-1, true, 3);
    QVERIFY(m_watcher->waitAllAnswered());
    // Any further box would be posted through the event loop, so the count is taken after it runs.
    QCoreApplication::processEvents();
    QCOMPARE(m_watcher->seen().size(), 1);
    QCOMPARE(m_watcher->seen()[0].text, QString("还有2个车型软件可升级，您要继续升级吗？"));
    QVERIFY(!button()->isEnabled());
    QCOMPARE(m_dialog->findChild<QTableView*>("qrxtableview_download")->model()->rowCount(), 1);
}

void TestCDownload::installerStarted()
{
    // The fake records starts instead of launching a program.
    FakeInstallerBackend fake;
    InstallerLauncher::setBackend(&fake);
    makeDialog({ bmw(), toolBox() });
    // A failed download of row 1 followed by a failed batch end leads to the installer prompt. Ok
    // starts temp/Setup.exe beside the application with the Immediate argument, and nothing is
    // registered for the next logon.
    emit m_dialog->worker()->Done(1, false, 1); // a public package failed
    m_watcher->answerMessageBox(QMessageBox::Ok);
    emit m_dialog->worker()->Done(-1, false, 3);
    QVERIFY(m_watcher->waitAllAnswered());
    QCoreApplication::processEvents();
    QCOMPARE(m_watcher->seen().size(), 1);
    QVERIFY(m_watcher->seen()[0].text.startsWith("安装未完成，由于相关应用程序正在运行。"));
    QCOMPARE(fake.starts().size(), 1);
    QCOMPARE(fake.starts()[0].program, QCoreApplication::applicationDirPath() + "/temp/Setup.exe");
    QCOMPARE(fake.starts()[0].arguments, QStringList{ "Immediate" });
    QVERIFY(!LogonRun::isRegistered());
}

void TestCDownload::installerDeclined()
{
    FakeInstallerBackend fake;
    InstallerLauncher::setBackend(&fake);
    // The installer the next logon runs.
    QDir().mkpath(m_env->root() + "/temp");
    QFile setup(m_env->root() + "/temp/Setup.exe");
    QVERIFY(setup.open(QIODevice::WriteOnly));
    setup.close();
    makeDialog({ toolBox() });
    // A failed install of row 0 brings the installer prompt. Cancel there starts nothing but
    // registers the logon run, then the failure message follows and the button turns to retry,
    // enabled.
    emit m_dialog->worker()->Done(0, false, 2);
    m_watcher->answerMessageBox(QMessageBox::Cancel);
    m_watcher->answerMessageBox(QMessageBox::Ok);
    emit m_dialog->worker()->Done(-1, false, 3);
    QVERIFY(m_watcher->waitAllAnswered());
    QCOMPARE(m_watcher->seen().size(), 2);
    QCOMPARE(m_watcher->seen()[1].text, QString("下载安装失败！"));
    QCOMPARE(fake.starts().size(), 0);
    QVERIFY(LogonRun::isRegistered());
    QCOMPARE(button()->GetText(), QString("重试"));
    QVERIFY(button()->isEnabled());
}

void TestCDownload::installerDoesNotStart()
{
    FakeInstallerBackend fake;
    // The fake reports that the installer failed to start.
    fake.setResult(false);
    InstallerLauncher::setBackend(&fake);
    makeDialog({ toolBox() });
    emit m_dialog->worker()->Done(0, false, 2);
    m_watcher->answerMessageBox(QMessageBox::Ok);
    m_watcher->answerMessageBox(QMessageBox::Ok);
    emit m_dialog->worker()->Done(-1, false, 3);
    QVERIFY(m_watcher->waitAllAnswered());
    // Not started is not success: the failure is shown.
    QCOMPARE(m_watcher->seen().size(), 2);
    QCOMPARE(m_watcher->seen()[1].text, QString("下载安装失败！"));
    QCOMPARE(button()->GetText(), QString("重试"));
}

void TestCDownload::onlyDiagnosticFailures()
{
    makeDialog({ bmw(), toolBox() });
    // A failed download of row 0 ends in the failure message alone, with no installer prompt as in
    // installerStarted.
    emit m_dialog->worker()->Done(0, false, 1);
    m_watcher->answerMessageBox(QMessageBox::Ok);
    emit m_dialog->worker()->Done(-1, false, 3);
    QVERIFY(m_watcher->waitAllAnswered());
    QCOMPARE(m_watcher->seen().size(), 1);
    QCOMPARE(m_watcher->seen()[0].text, QString("下载安装失败！"));
    QCOMPARE(cell(0)->text(), QString("下载失败"));
}

void TestCDownload::everyThirdRefusal()
{
    makeDialog({ toolBox() });
    // Done with row -2 is a refused request. The first two pass silently with the button
    // unchanged, and the third shows the network message and turns the button to retry.
    emit m_dialog->worker()->Done(-2, false, 1);
    emit m_dialog->worker()->Done(-2, false, 1);
    QCoreApplication::processEvents();
    QCOMPARE(m_watcher->seen().size(), 0);
    QCOMPARE(button()->GetText(), QString("暂停"));
    m_watcher->answerMessageBox(QMessageBox::Ok);
    emit m_dialog->worker()->Done(-2, false, 1);
    QVERIFY(m_watcher->waitAllAnswered());
    QCOMPARE(m_watcher->seen()[0].text, QString("网络故障，请检测网络后再登录！"));
    QCOMPARE(button()->GetText(), QString("重试"));
    QVERIFY(button()->isEnabled());
}

void TestCDownload::noNetwork()
{
    makeDialog({ toolBox() });
    m_watcher->answerMessageBox(QMessageBox::Ok);
    // Done with row -3 shows the other network message at once and turns the button to retry.
    emit m_dialog->worker()->Done(-3, false, 1);
    QVERIFY(m_watcher->waitAllAnswered());
    QCOMPARE(m_watcher->seen()[0].text, QString("网络故障，请检测网络后再试！"));
    QCOMPARE(button()->GetText(), QString("重试"));
    QVERIFY(button()->isEnabled());
}

void TestCDownload::diskTooSmall()
{
    makeDialog({ toolBox() });
    emit m_dialog->worker()->Started(0);
    m_watcher->answerMessageBox(QMessageBox::Ok);
    // The signal for a full USB drive shows its message and leaves the button disabled.
    emit m_dialog->worker()->uDiskFreeSapce();
    QVERIFY(m_watcher->waitAllAnswered());
    QCOMPARE(m_watcher->seen()[0].text, QString("U盘空间不足，请换空间更大的U盘，或者U盘接触不良，程序将退出安装！"));
    QVERIFY(!button()->isEnabled());
}

void TestCDownload::downloadsAgainstTheStandin()
{
    FakeInstallerBackend fake; // never a real program, whatever happens
    InstallerLauncher::setBackend(&fake);
    // The first package comes a kilobyte a second: the pause below comes
    // while it downloads, however slow this machine is.
    QVERIFY(m_standin.setFault("downloadPublicSoftWs", "trickle", "1000", 1));
    makeDialog({ big(), bmw(), cipher() });
    m_dialog->resize(800, 600);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.data()));
    m_watcher->answerMessageBox(QMessageBox::Ok);
    m_dialog->startDownload();
    // Waits until the first cell is part way, strictly between 0 and 100.
    QTRY_VERIFY_WITH_TIMEOUT(cell(0) && cell(0)->value() > 0 && cell(0)->value() < 100, 60000);
    QCOMPARE(button()->GetText(), QString("暂停"));
    QVERIFY(button()->isEnabled());
    QVERIFY(cell(0)->text().startsWith("已下载："));
    const QByteArray grabDir = qgetenv("TAVRO_GRAB_DIR");
    if (!grabDir.isEmpty())
        m_dialog->grab().save(QFile::decodeName(grabDir) + "/download-dialog.png");

    // Pause, then continue.
    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(button()->GetText(), QString("继续"));
    QTRY_COMPARE_WITH_TIMEOUT(cell(0)->text(), QString("下载失败"), 60000);
    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(button()->GetText(), QString("暂停"));

    QVERIFY(m_watcher->waitAllAnswered(120000));
    QCOMPARE(m_watcher->seen()[0].text, QString("下载安装完毕！"));
    for (int row = 0; row < 3; ++row)
        QCOMPARE(cell(row)->text(), QString("安装成功"));
    QVERIFY(!button()->isEnabled());
    if (!grabDir.isEmpty())
        m_dialog->grab().save(QFile::decodeName(grabDir) + "/download-dialog-done.png");
    // Both packages were unpacked onto the USB drive the environment provides.
    QVERIFY(QFile::exists(m_env->usb() + "/HUX/VORNDALE/Vehicles/BMW/V2.00/INI_EN"));
    QVERIFY(QFile::exists(m_env->usb() + "/Cipher/Configure/Download/DOWNLOAD.ini"));
}

void TestCDownload::closingStopsTheWorker()
{
    FakeInstallerBackend fake;
    InstallerLauncher::setBackend(&fake);
    // Steps of ten minutes: a close that waited for one would hang the test
    // past its time-out.
    QVERIFY(m_standin.setFault("download", "stall", "600000"));
    DownloadTiming::set(600000, 20);
    makeDialog({ big() });
    m_dialog->startDownload();
    QTRY_VERIFY_WITH_TIMEOUT(cell(0) != nullptr, 60000);
    // The request reached the stalling server: the worker waits out a step.
    QTRY_VERIFY_WITH_TIMEOUT(!m_standin.requestLog().isEmpty(), 60000);
    // Destroying the dialog must stop the worker promptly, and no partial entries may be left in
    // the update folder.
    m_dialog.reset();
    QCoreApplication::processEvents();
    QCOMPARE(m_env->updateEntries(), QStringList());
}

void TestCDownload::closingEndsTheWaitForUpdate()
{
    FakeInstallerBackend fake;
    InstallerLauncher::setBackend(&fake);
    // Another program holds "Update" locked, and the worker would wait for
    // it far longer than the test may take.
    const HeldUpdateFolder held(3600000);
    QVERIFY(held.held());
    // slicesSlept counts the worker's sleeps, so a rise past this baseline shows it waiting for
    // the folder.
    const quint64 naps = DownloadTiming::slicesSlept();
    makeDialog({ big() });
    m_dialog->startDownload();
    // The worker waits for the folder (before its first request).
    QTRY_VERIFY_WITH_TIMEOUT(DownloadTiming::slicesSlept() > naps, 60000);
    // No request was made before the close or after it.
    QVERIFY(m_standin.requestLog().isEmpty());
    m_dialog.reset();
    QCoreApplication::processEvents();
    QVERIFY(m_standin.requestLog().isEmpty());
}

QTEST_MAIN(TestCDownload)
#include "tst_cdownload.moc"
