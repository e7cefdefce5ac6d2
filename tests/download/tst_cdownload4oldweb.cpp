// The old web service's download dialog: its table and looks, how it shows
// the worker's reports, and a whole batch against the stand-in.
#include "oldwebdownloadfixture.h"

#include "cdownload4oldweb.h"
#include "cmyqhttp.h"
#include "compressedbody.h"
#include "ctavrobutton.h"
#include "currentvalues.h"
#include "heldupdatefolder.h"
#include "installroot.h"
#include "modalboxwatcher.h"
#include "packagestore.h"
#include "rawreplyserver.h"
#include "tavroresources.h"

#include <QApplication>
#include <QPainter>
#include <QProgressBar>
#include <QToolTip>
#include <QResizeEvent>
#include <QTableView>
#include <QtTest>


using namespace OldWebDownloadFixture;

class TestCDownload4oldweb : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void table();
    void columnWidths();
    void reportsForRowsNotStarted();
    void successTextsOverTheCell();
    void messagePerFailedDownload();
    void installationNotFinished();
    void batchEnd_data();
    void batchEnd();
    void pauseOnlySetsTheFlag();
    void downloadsAgainstTheStandin();
    void compressedPackageFails();
    void closingStopsTheWorker();
    void closingEndsTheWaitForUpdate();
    void heldUpdateSaysWhyInTheRow();

private:
    CDownload4oldweb* makeDialog(const QList<SoftItem>& tasks);
    QTableView* view() const;
    QProgressBar* cell(int row) const;
    CTavroButton* button() const;

    StandinProcess m_standin;
    QScopedPointer<Environment> m_env;
    QScopedPointer<CDownload4oldweb> m_dialog;
    QScopedPointer<ModalBoxWatcher> m_watcher;
    QTemporaryDir m_config;
};

void TestCDownload4oldweb::initTestCase()
{
    initTavroResources();
    QVERIFY2(m_standin.start(OldWebDownloadFixture::data(), { "--package-key", DownloadFixture::packageKeyHex() }),
             qPrintable(m_standin.errorString()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

void TestCDownload4oldweb::init()
{
    QVERIFY(m_standin.reset());
    m_env.reset(new Environment(m_standin.port()));
    m_watcher.reset(new ModalBoxWatcher);
    // The shared HTTP object and the current vehicle folder are process-wide, so each test sets
    // them again. cleanup clears the folder.
    CMyQHttp::instance()->setSerialNo(Serial);
    CMyQHttp::instance()->setUserName("oldweb");
    CMyQHttp::instance()->setPassword("old1234");
    currentVehicleFolder = VehicleFolder;
}

void TestCDownload4oldweb::cleanup()
{
    m_dialog.reset();
    m_watcher.reset();
    m_env.reset();
    currentVehicleFolder.clear();
}

// The upgradable list equals the download list, so no remaining entries are ever counted.
CDownload4oldweb* TestCDownload4oldweb::makeDialog(const QList<SoftItem>& tasks)
{
    m_dialog.reset(new CDownload4oldweb(nullptr, Qt::WindowMinMaxButtonsHint));
    m_dialog->setUpgradableList(tasks);
    m_dialog->setDownloadList(tasks);
    return m_dialog.data();
}

QTableView* TestCDownload4oldweb::view() const
{
    return m_dialog->findChild<QTableView*>("qrxtableview_download");
}

QProgressBar* TestCDownload4oldweb::cell(int row) const
{
    return qobject_cast<QProgressBar*>(view()->indexWidget(view()->model()->index(row, 4)));
}

CTavroButton* TestCDownload4oldweb::button() const
{
    return m_dialog->findChild<CTavroButton*>();
}

// The second item's name is replaced with mixed Chinese and Latin text to check the name column's
// encoding.
void TestCDownload4oldweb::table()
{
    SoftItem chinese = helpDocs();
    FixedText::set(chinese.softName, QString::fromUtf8("丰田 Toyota"));
    makeDialog({ bmw(), chinese });
    QAbstractItemModel* model = view()->model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->columnCount(), 5);
    const QStringList headers{ "序号", "", "名称", "安装版本", "安装进度" };
    for (int c = 0; c < 5; ++c)
        QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), headers[c]);
    QCOMPARE(model->index(1, 0).data().toString(), QString("2"));
    // Names are UTF-8, as on the list page.
    QCOMPARE(model->index(1, 2).data().toString(), QString::fromUtf8("丰田 Toyota"));
    QCOMPARE(model->index(0, 3).data().toString(), QString("V10.20"));
    QCOMPARE(m_dialog->windowTitle(), QString("下载"));
    // Enabled with the pause look from the start.
    QCOMPARE(button()->GetText(), QString("暂停"));
    // Unlike the other download dialog, the button is enabled before anything starts.
    QVERIFY(button()->isEnabled());
    QVERIFY(!cell(0));
}

// Built widths total 804. A resize event at the same 800 by 600 size narrows each column by one
// pixel, to a total of 799, and rebuilding the list brings back the built widths.
void TestCDownload4oldweb::columnWidths()
{
    makeDialog({ bmw() });
    const QList<int> built{ 40, 40, 332, 157, 235 };
    for (int c = 0; c < 5; ++c)
        QCOMPARE(view()->columnWidth(c), built[c]);
    QCOMPARE(m_dialog->size(), QSize(800, 600));
    QResizeEvent resize(QSize(800, 600), QSize(800, 600));
    QApplication::sendEvent(m_dialog.data(), &resize);
    const QList<int> resized{ 39, 39, 331, 156, 234 };
    for (int c = 0; c < 5; ++c)
        QCOMPARE(view()->columnWidth(c), resized[c]);
    // Rebuilding the table keeps the added pixel.
    m_dialog->setDownloadList({ bmw(), helpDocs() });
    for (int c = 0; c < 5; ++c)
        QCOMPARE(view()->columnWidth(c), built[c]);
}

// Done for rows never started does nothing: no cell, no box, and the button keeps its pause text
// and stays enabled. This holds even for the stage 3 batch ends, whether sent on row -1 or row 1.
void TestCDownload4oldweb::reportsForRowsNotStarted()
{
    makeDialog({ bmw(), helpDocs() });
    auto* worker = m_dialog->worker();
    emit worker->Done(1, false, 1);
    emit worker->Done(1, true, 2);
    emit worker->Done(5, false, 1);
    emit worker->Done(-1, false, 3);
    emit worker->Done(1, false, 3);
    QCoreApplication::processEvents();
    QVERIFY(!cell(0));
    QVERIFY(!cell(1));
    QCOMPARE(m_watcher->seen().size(), 0);
    QCOMPARE(button()->GetText(), QString("暂停"));
    QVERIFY(button()->isEnabled());
}

void TestCDownload4oldweb::successTextsOverTheCell()
{
    makeDialog({ bmw() });
    auto* worker = m_dialog->worker();
    emit worker->Started(0);
    QVERIFY(cell(0));
    // The success texts replace the words only. The value stays at 30 after the download succeeds,
    // and the style sheet stays the same.
    emit worker->DownloadProgress(0, 30, 100);
    const QString look = cell(0)->styleSheet();
    QVERIFY(look.contains("#24A5CA"));
    emit worker->Done(0, true, 1);
    QCOMPARE(cell(0)->text(), QString("下载成功"));
    QCOMPARE(cell(0)->value(), 30);
    QCOMPARE(cell(0)->styleSheet(), look);
    // One of two installed sets the value to 50, and the install success keeps it there without a
    // message box.
    emit worker->InstallProgress(0, 1, 2);
    emit worker->Done(0, true, 2);
    QCOMPARE(cell(0)->text(), QString("安装成功"));
    QCOMPARE(cell(0)->value(), 50);
    QCOMPARE(m_watcher->seen().size(), 0);
}

void TestCDownload4oldweb::messagePerFailedDownload()
{
    makeDialog({ bmw(), helpDocs() });
    auto* worker = m_dialog->worker();
    emit worker->Started(0);
    emit worker->Started(1);
    // Each failed download shows its own box, so two answers are queued for two failures.
    m_watcher->answerMessageBox(QMessageBox::Ok);
    m_watcher->answerMessageBox(QMessageBox::Ok);
    emit worker->Done(0, false, 1);
    emit worker->Done(1, false, 1);
    QVERIFY(m_watcher->waitAllAnswered());
    QCOMPARE(m_watcher->seen().size(), 2);
    for (const ModalBoxWatcher::Seen& seen : m_watcher->seen()) {
        QCOMPARE(seen.text, QString("网络故障，请检测网络后再登录！"));
        QCOMPARE(seen.title, QString("提示"));
    }
    QCOMPARE(cell(0)->text(), QString("下载失败"));
    QCOMPARE(cell(1)->text(), QString("下载失败"));
    QCOMPARE(button()->GetText(), QString("重试"));
    QVERIFY(button()->isEnabled());
}

void TestCDownload4oldweb::installationNotFinished()
{
    makeDialog({ bmw() });
    emit m_dialog->worker()->Started(0);
    // A failed install shows the restart text and turns the button to retry without any message
    // box.
    emit m_dialog->worker()->Done(0, false, 2);
    QCOMPARE(cell(0)->text(), QString("重启安装"));
    QVERIFY(cell(0)->styleSheet().contains("#9e9a00"));
    QCOMPARE(button()->GetText(), QString("重试"));
    QCoreApplication::processEvents();
    QCOMPARE(m_watcher->seen().size(), 0);
}

void TestCDownload4oldweb::batchEnd_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("every task succeeded") << true;
    QTest::newRow("a task failed") << false;
}

// Both rows are started, so the stage 3 report on row 1 is taken as the batch end. It shows no box
// either way, and the button is enabled only after a failure, then with the retry text.
void TestCDownload4oldweb::batchEnd()
{
    QFETCH(bool, ok);
    makeDialog({ bmw(), helpDocs() });
    emit m_dialog->worker()->Started(0);
    emit m_dialog->worker()->Started(1);
    emit m_dialog->worker()->Done(1, ok, 3);
    QCoreApplication::processEvents();
    // No message either way.
    QCOMPARE(m_watcher->seen().size(), 0);
    QCOMPARE(button()->isEnabled(), !ok);
    if (!ok)
        QCOMPARE(button()->GetText(), QString("重试"));
}

void TestCDownload4oldweb::pauseOnlySetsTheFlag()
{
    DownloadTiming::set(2000, 60000); // the worker waits in its pause
    makeDialog({ helpDocs() });
    // The worker is paused before it starts, so the first click unpauses it and shows the pause
    // text, and the second click pauses it again and shows the continue text.
    m_dialog->worker()->setPause(true);
    m_dialog->startDownload();
    QTRY_VERIFY_WITH_TIMEOUT(cell(0) != nullptr, 60000);
    QTest::mouseClick(button(), Qt::LeftButton);
    QVERIFY(!m_dialog->worker()->isPaused());
    QCOMPARE(button()->GetText(), QString("暂停"));
    QTest::mouseClick(button(), Qt::LeftButton);
    QVERIFY(m_dialog->worker()->isPaused());
    QCOMPARE(button()->GetText(), QString("继续"));
}

void TestCDownload4oldweb::downloadsAgainstTheStandin()
{
    makeDialog({ bmw(), helpDocs() });
    m_dialog->show();
    m_dialog->startDownload();
    // A successful real batch shows no box. It ends with both rows installed and the button
    // disabled.
    QTRY_VERIFY_WITH_TIMEOUT(cell(1) && cell(1)->text() == QString("安装成功") && !button()->isEnabled(), 120000);
    QCOMPARE(cell(0)->text(), QString("安装成功"));
    QCOMPARE(m_watcher->seen().size(), 0);
    const QByteArray grabDir = qgetenv("TAVRO_GRAB_DIR");
    if (!grabDir.isEmpty())
        m_dialog->grab().save(QFile::decodeName(grabDir) + "/oldweb-download-dialog-done.png");
    QVERIFY(QFile::exists(m_env->usb() + "/HUX/VEHICLES/MKBMW/V10.20/INI_EN"));
    QVERIFY(QFile::exists(m_env->usb() + "/HelpDocs/Configure/Download/DOWNLOAD.ini"));
    // The batch also leaves the setup list in the install root.
    QVERIFY(QFile::exists(InstallRoot::setupListPath()));
}

// A package the server compresses though it was asked for as it is: the
// download fails as any failed download does, and nothing of it stays.
void TestCDownload4oldweb::compressedPackageFails()
{
    RawReplyServer server;
    QVERIFY(server.start());
    m_env.reset(); // its end unsets the configuration the next one sets
    m_env.reset(new Environment(server.port()));
    // The package is built as a stored zip, then gzip-compressed and labelled with
    // Content-Encoding.
    const QByteArray zip = DownloadFixture::storedZip({ { "V10.20/INI_EN", "[Info]\r\nVersion=10.20\r\n" } });
    server.setReply(RawReplyServer::head({ "content-disposition: attachment;filename=\"MKBMW_10.20.zip\"",
                                           "Content-Encoding: gzip" }),
                    CompressedBody::gzip(zip));
    makeDialog({ bmw() });
    m_watcher->answerMessageBox(QMessageBox::Ok);
    m_dialog->startDownload();
    QTRY_VERIFY_WITH_TIMEOUT(button()->GetText() == QString("重试") && !m_dialog->worker()->isRunning(), 120000);
    QCOMPARE(cell(0)->text(), QString("下载失败"));
    QVERIFY(m_watcher->waitAllAnswered());
    QCOMPARE(m_watcher->seen().size(), 1);
    QCOMPARE(m_watcher->seen().at(0).text, QString("网络故障，请检测网络后再登录！"));
    // Nothing was left in the update folder, and the server did receive requests, so the failure
    // came from the reply.
    QCOMPARE(m_env->updateEntries(), QStringList());
    QVERIFY(!server.requests().isEmpty());
}

void TestCDownload4oldweb::closingStopsTheWorker()
{
    // Steps of ten minutes: a close that waited for one would hang the test
    // past its time-out.
    QVERIFY(m_standin.setFault("dl", "stall", "600000"));
    DownloadTiming::set(600000, 20);
    makeDialog({ bmw() });
    m_dialog->startDownload();
    QTRY_VERIFY_WITH_TIMEOUT(cell(0) != nullptr, 60000);
    // The request reached the stalling server: the worker waits out a step.
    QTRY_VERIFY_WITH_TIMEOUT(!m_standin.requestLog().isEmpty(), 60000);
    // The close must return without waiting out the ten-minute step and must leave the update
    // folder empty.
    m_dialog.reset();
    QCOMPARE(m_env->updateEntries(), QStringList());
    QVERIFY(m_standin.reset());
}

void TestCDownload4oldweb::closingEndsTheWaitForUpdate()
{
    // Another program holds "Update" locked, and the worker would wait for
    // it far longer than the test may take.
    const HeldUpdateFolder held(3600000);
    QVERIFY(held.held());
    const quint64 naps = DownloadTiming::slicesSlept();
    makeDialog({ bmw() });
    m_dialog->startDownload();
    // The worker waits for the folder (before its first request).
    QTRY_VERIFY_WITH_TIMEOUT(DownloadTiming::slicesSlept() > naps, 60000);
    QVERIFY(m_standin.requestLog().isEmpty());
    // The close ends the worker's wait before any request is made.
    m_dialog.reset();
    QVERIFY(m_standin.requestLog().isEmpty());
}

// Another program holds "Update" past the bound: the batch ends at its
// first task, and the row says why (in the interface's language), as the
// web service's dialog does.
void TestCDownload4oldweb::heldUpdateSaysWhyInTheRow()
{
    // Per the comment above, 200 is the bound after which the worker gives up on the folder.
    const HeldUpdateFolder held(200);
    QVERIFY(held.held());
    makeDialog({ bmw(), helpDocs() });
    m_dialog->resize(800, 600);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.data()));
    m_watcher->answerMessageBox(QMessageBox::Ok);
    m_dialog->startDownload();
    // The single message box comes first. The worker is then waited on until it finishes.
    QVERIFY(m_watcher->waitAllAnswered());
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog->worker()->isFinished(), 60000);
    QCoreApplication::processEvents();
    QCOMPARE(m_watcher->seen().size(), 1);
    QCOMPARE(cell(0)->text(), QString("下载失败"));
    const QString why = cell(0)->toolTip();
    QVERIFY2(why.contains(InstallRoot::updateFolder()) && why.contains(QString::fromUtf8("一直被其他程序锁定")),
             qPrintable(why));
    // Nothing more was tried.
    QVERIFY(!cell(1));
    QVERIFY(m_standin.requestLog().isEmpty());

    // A picture of the dialog with the row's tooltip up, for a look by eye,
    // kept in TAVRO_GRAB_DIR when it is set.
    QTemporaryDir scratch;
    const QString dir = qEnvironmentVariable("TAVRO_GRAB_DIR", scratch.path());
    // Shows the tooltip over the cell's centre, then looks among the top-level widgets for the
    // visible tip label, since it is not a child of the dialog.
    QToolTip::showText(cell(0)->mapToGlobal(cell(0)->rect().center()), why, cell(0));
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            tip = w;
    QVERIFY(tip);
    QPixmap picture = m_dialog->grab();
    QPainter painter(&picture);
    // The tip is painted onto the dialog's grab at its global position minus the dialog's global
    // origin.
    painter.drawPixmap(tip->pos() - m_dialog->mapToGlobal(QPoint(0, 0)), tip->grab());
    painter.end();
    // Without TAVRO_GRAB_DIR the picture goes to the temporary scratch directory, which is removed
    // when the test ends.
    QVERIFY(picture.save(dir + "/cdownload4oldweb_held_update.png"));
    QToolTip::hideText();
}

QTEST_MAIN(TestCDownload4oldweb)
#include "tst_cdownload4oldweb.moc"
