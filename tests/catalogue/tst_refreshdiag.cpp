// What the list page does when its diagnostic query fails, against the
// stand-in: the box it shows, what becomes of the stored serial number, and
// whether it stays, refreshes or goes back to the login page.
#include "csoftlist.h"
#include "listpage_fixture.h"
#include "md5context.h"
#include "modalboxwatcher.h"
#include "softquery.h"
#include "standinprocess.h"
#include "tavroresources.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThread>
#include <QtTest>

using namespace ListPageFixture;

namespace {

// Box text the rows expect for SOAP faults, server faults, the time-out and failed signing, all of
// which lead to a log-off.
const QString NetworkFault = QStringLiteral("网络有故障，请检查网络连接！");
// m_standin hands this number back with the 664 answer, and the page stores it in place of
// DemoSerial.
const QString NewSerial = QStringLiteral("986590000102"); // another device of the account

// How a row prepares the failure: CodeOnce and CodeTwice make queryLatestDiagSofts return a result
// code for one or two calls, Fault and Stall set m_standin's fault or stall, ClosedPort points the
// page at a local port with nothing listening, and SigningFails turns MD5 off so no request is
// sent.
enum Setup { CodeOnce, CodeTwice, Fault, Stall, ClosedPort, SigningFails };

} // namespace

class TestRefreshDiag : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void outcomes_data();
    void outcomes();

private:
    // Counts the queryLatestDiagSofts requests in m_standin's log; when serials is given, it also
    // collects the text between the serialNo tags of each request body, in request order.
    int diagQueries(QStringList* serials = nullptr) const;

    // Started once for the whole test case and reset before each row, so every row starts with an
    // empty request log and no fault set.
    StandinProcess m_standin;
};

void TestRefreshDiag::initTestCase()
{
    initTavroResources();
    QVERIFY2(m_standin.start(StandinProcess::demoDataPath()), qPrintable(m_standin.errorString()));
}

void TestRefreshDiag::init()
{
    QVERIFY(m_standin.reset());
}

void TestRefreshDiag::cleanup()
{
    // Runs after each row, pass or fail, so the MD5 switch and the time-out override that outcomes
    // sets never carry into the next row.
    Md5Context::setAvailable(true);
    SoftQuery::setTimeoutOverride(0);
}

int TestRefreshDiag::diagQueries(QStringList* serials) const
{
    int n = 0;
    for (const QJsonValue& v : m_standin.requestLog()) {
        const QJsonObject entry = v.toObject();
        if (entry.value("op").toString() != QLatin1String("queryLatestDiagSofts"))
            continue;
        ++n;
        if (serials) {
            const QString body = entry.value("body").toString();
            // 10 is the length of "<serialNo>", so from points just past the opening tag.
            const int from = body.indexOf("<serialNo>") + 10;
            *serials << body.mid(from, body.indexOf("</serialNo>") - from);
        }
    }
    return n;
}

void TestRefreshDiag::outcomes_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("value");   // result code, fault code
    QTest::addColumn<QString>("boxText"); // empty: no box at all
    QTest::addColumn<int>("icon");
    QTest::addColumn<bool>("logsOff");
    QTest::addColumn<QString>("serialAfter");
    // Number of queryLatestDiagSofts requests m_standin must have logged by the end of the row.
    QTest::addColumn<int>("queries");

    const int critical = QMessageBox::Critical;
    QTest::newRow("405") << int(CodeOnce) << "405" << "获取诊断软件失败：请求不存在！" << critical << true << "" << 1;
    QTest::newRow("401") << int(CodeOnce) << "401" << "获取诊断软件失败：请求参数为空！" << critical << true << "" << 1;
    QTest::newRow("402") << int(CodeOnce) << "402" << "获取诊断软件失败：请求参数非法！" << critical << true << "" << 1;
    QTest::newRow("606") << int(CodeOnce) << "606" << "获取诊断软件失败：请求失败！" << critical << true << "" << 1;
    QTest::newRow("unknown code") << int(CodeOnce) << "777" << "获取诊断软件失败：请求失败！" << critical << true << ""
                                  << 1;
    // With the first 664 the page stores NewSerial and refreshes; the second query carries the new
    // number and succeeds, so the page stays and two queries are logged.
    QTest::newRow("664 once: new serial, refresh")
        << int(CodeOnce) << "664" << "因网站更新了诊断接头资料，需删除当前存储的所有诊断软件！" << int(QMessageBox::Warning)
        << false << NewSerial << 2;
    // A second 664 on the refresh empties the stored serial and logs off, so serialResetCount
    // reaches 2.
    QTest::newRow("664 twice: serial emptied, log off")
        << int(CodeTwice) << "664" << "因网站更新了诊断接头资料，需删除当前存储的所有诊断软件！" << int(QMessageBox::Warning)
        << true << "" << 2;
    QTest::newRow("SOAP fault") << int(Fault) << "ns1:InvalidToken" << NetworkFault << critical << true << DemoSerial
                                << 1;
    QTest::newRow("server fault") << int(Fault) << "" << NetworkFault << critical << true << DemoSerial << 1;
    QTest::newRow("time-out") << int(Stall) << "3600000" << NetworkFault << critical << true << DemoSerial << 1;
    // No request reaches m_standin, so queries is 0; this is the only failure row where the page
    // stays, and it has its own box text.
    QTest::newRow("TCP error: the page stays")
        << int(ClosedPort) << "" << "获取诊断软件失败：服务器超时！" << critical << false << DemoSerial << 0;
    // Signing fails before anything is sent, so no query is logged, yet the page still logs off
    // with the network box.
    QTest::newRow("signing fails") << int(SigningFails) << "" << NetworkFault << critical << true << DemoSerial << 0;
}

void TestRefreshDiag::outcomes()
{
    QFETCH(int, setup);
    QFETCH(QString, value);
    QFETCH(QString, boxText);
    QFETCH(int, icon);
    QFETCH(bool, logsOff);
    QFETCH(QString, serialAfter);
    QFETCH(int, queries);

    // Every setup except ClosedPort keeps the page pointed at m_standin.
    QString site = m_standin.baseUrl();
    switch (setup) {
    case CodeOnce:
    case CodeTwice:
        QVERIFY(m_standin.setFault("queryLatestDiagSofts", "code", value, setup == CodeOnce ? 1 : 2,
                                   value == QLatin1String("664") ? NewSerial : QString()));
        break;
    case Fault:
        QVERIFY(m_standin.setFault("queryLatestDiagSofts", "fault", value, 1));
        break;
    case Stall:
        // A time-out of 1 makes the query give up long before m_standin's stall ends, so the row
        // finishes quickly.
        SoftQuery::setTimeoutOverride(1);
        QVERIFY(m_standin.setFault("queryLatestDiagSofts", "stall", value, 1));
        break;
    case ClosedPort: {
        // The probe only reserves a free local port; it is destroyed at the end of this block, so
        // nothing listens there when the page connects.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        site = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        break;
    }
    case SigningFails:
        Md5Context::setAvailable(false);
        break;
    }

    World world;
    QVERIFY(world.setUp(site));

    QList<Box> boxes;
    ModalBoxWatcher watcher;
    // Answer every box that comes; only the expected one may.
    for (int i = 0; i < 3; ++i)
        watcher.answerDialog([&boxes](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            if (box)
                boxes.append({ box->text(), box->windowTitle(), box->icon() });
            // Closing with Ok lets the page's modal call return, so the worker's flow goes on.
            d->done(QMessageBox::Ok);
        });

    auto* page = new CSoftList;
    page->resize(800, 600);
    page->show();
    QSignalSpy logOff(page, &CSoftList::loginOffSignals);
    QSignalSpy status(page, &CSoftList::statusBarSignals);

    if (logsOff) {
        QVERIFY(logOff.wait(60000));
    } else {
        // A page that refreshed fills its list twice and reports to the status bar once per fill,
        // so the 664-once row waits for two reports.
        const int fills = queries == 2 ? 2 : 1;
        QTRY_VERIFY_WITH_TIMEOUT(status.count() >= fills && !page->isRefreshing(), 60000);
    }
    // Once the worker has ended, all it reported waits in the queue: handled
    // here, no further box or log-off can come from it.
    QTRY_VERIFY_WITH_TIMEOUT(!page->isRefreshing(), 60000);
    // The query runs on this worker thread, found as a child of the page.
    QThread* worker = page->findChild<QThread*>();
    QVERIFY(worker);
    QVERIFY(worker->wait(60000)); // past its finished() as well
    // Delivers the queued reports the worker left, so any late box or log-off arrives before the
    // checks.
    QCoreApplication::processEvents();
    if (!logsOff)
        QCOMPARE(logOff.count(), 0);

    if (boxText.isEmpty()) {
        QCOMPARE(boxes.size(), 0);
    } else {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().text, boxText);
        QCOMPARE(boxes.first().title, QStringLiteral("提示"));
        QCOMPARE(int(boxes.first().icon), icon);
    }
    QCOMPARE(World::storedSerial(), serialAfter);
    QStringList serials;
    QCOMPARE(diagQueries(&serials), queries);
    if (queries == 2)
        QCOMPARE(serials, QStringList({ DemoSerial, NewSerial })); // the refresh asked with the new number
    // Expected serialResetCount is 0 for every code but 664, 1 for 664 once and 2 for 664 twice.
    QCOMPARE(page->serialResetCount, value != QLatin1String("664") ? 0 : setup == CodeOnce ? 1 : 2);

    // The main window replaces a page that logged off; one that stays is
    // still usable.
    if (!logsOff) {
        QVERIFY(!page->isRefreshing());
        // A page that stays must have its toolbox enabled again after the failed refresh.
        QVERIFY(page->findChild<QWidget*>("qrxtoolbox")->isEnabled());
    }
    // The page has no parent, so the test deletes it.
    delete page;
}

QTEST_MAIN(TestRefreshDiag)
#include "tst_refreshdiag.moc"
