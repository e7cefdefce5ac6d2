// The old web service's list page against the stand-in and the demo USB
// content: lists fetched once per page, a failed load asked again, the
// language merge, folders of another letter case, the up-to-date test,
// history versions, pruning and the task list handed on.
#include "cmyqhttp.h"
#include "csoftlist4oldweb.h"
#include "displaylist.h"
#include "fixedtext.h"
#include "listpage_fixture.h"
#include "modalboxwatcher.h"
#include "oldweb_fixture.h"
#include "installroot.h"
#include "profilesoft.h"
#include "qthreadrefresh4oldweb.h"
#include "standinprocess.h"
#include "tavroresources.h"

#include <QAbstractItemView>
#include <QDir>
#include <QSettings>
#include <QCheckBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

using namespace ListPageFixture;

namespace {

// The demo catalogue with a traditional-Chinese ("3") package of BMW.
QJsonObject pageData()
{
    // QJsonObject and QJsonArray hand back copies, so each level is edited and then written back
    // up the chain to root. The result adds package "3" (id 50103) to BMW's first version and
    // gives BMW a traditional-Chinese name.
    QJsonObject root = OldWebFixture::data();
    QJsonObject oldWeb = root.value("oldWeb").toObject();
    QJsonObject software = oldWeb.value("software").toObject();
    QJsonArray diag = software.value("diagnostic").toArray();
    QJsonObject bmw = diag.at(0).toObject();
    QJsonArray versions = bmw.value("versions").toArray();
    QJsonObject first = versions.at(0).toObject();
    QJsonObject packages = first.value("packages").toObject();
    packages.insert("3", 50103);
    first.insert("packages", packages);
    versions.replace(0, first);
    bmw.insert("versions", versions);
    bmw.insert("name", QString::fromUtf8("寶馬 BMW"));
    diag.replace(0, bmw);
    software.insert("diagnostic", diag);
    oldWeb.insert("software", software);
    root.insert("oldWeb", oldWeb);
    return root;
}

} // namespace

class TestOldWebListPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsFromStandin();
    void failedLoadAskedAgain();
    void unreadableReplyIsAFailedLoad();
    void languageMerged();
    void appendMissingByName();
    void historyPick();
    void historyMessages();
    void upgradePrunesAndHandsOn();
    void refreshThreadNeverStarted();
    void pageGoneWhileWaiting();
    void controlsOffWhileWaiting();
    void looksRight();

private:
    CSoftList4oldweb* openPage();
    // Looks a table up by object name, so it returns null if the page has no view of that name.
    QTableView* table(const char* name) const { return m_page->findChild<QTableView*>(name); }
    // Keeps only the logged requests whose op starts with "vs", counting from the given sequence
    // mark.
    QList<QJsonObject> listRequests(int since = 0) const;
    // Returns the seq of the newest logged request, or 0 when the log is empty. Callers keep it as
    // a mark so later counts see only new requests.
    int lastSeq() const;

    // One process serves the whole test case. It is started once in initTestCase, then given fresh
    // data and reset before each test.
    StandinProcess m_standin;
    QScopedPointer<World> m_world;
    // This is an owning raw pointer, deleted in cleanup(). A test that deletes the page itself
    // must set it to null first.
    CSoftList4oldweb* m_page = nullptr;
};

void TestOldWebListPage::initTestCase()
{
    initTavroResources();
    QVERIFY2(m_standin.start(OldWebFixture::data()), qPrintable(m_standin.errorString()));
}

void TestOldWebListPage::init()
{
    // Reloading is needed because languageMerged and historyPick load pageData, which would
    // otherwise reach the next test.
    QVERIFY(m_standin.loadData(OldWebFixture::data())); // a test may have loaded other data
    // The reset also clears faults such as the stalls set "until the next reset".
    QVERIFY(m_standin.reset());
    m_world.reset(new World);
    QVERIFY(m_world->setUp(m_standin.baseUrl(), 5, "980540000101"));
    // This is a global the page reads, given in the backslashed upper-case form. cleanup() clears
    // it again.
    currentVehicleFolder = QStringLiteral("HUX\\VEHICLES\\");
    // The shared HTTP instance is pointed at m_standin's port, with the same serial number the
    // World was set up with.
    CMyQHttp* http = CMyQHttp::instance();
    http->setHost(QString("127.0.0.1:%1").arg(m_standin.port()));
    http->setUserName("oldweb");
    http->setPassword("old1234");
    http->setSerialNo("980540000101");
}

void TestOldWebListPage::cleanup()
{
    // The page goes first, while the World it was built against still exists.
    delete m_page;
    m_page = nullptr;
    m_world.reset();
    currentVehicleFolder.clear();
}

CSoftList4oldweb* TestOldWebListPage::openPage()
{
    m_page = new CSoftList4oldweb;
    m_page->resize(800, 600);
    m_page->show();
    m_page->refreshList();
    return m_page;
}

QList<QJsonObject> TestOldWebListPage::listRequests(int since) const
{
    QList<QJsonObject> out;
    for (const QJsonObject& e : OldWebFixture::oldWebRequests(m_standin, since))
        if (e.value("op").toString().startsWith("vs"))
            out.append(e);
    return out;
}

int TestOldWebListPage::lastSeq() const
{
    const QJsonArray log = m_standin.requestLog();
    return log.isEmpty() ? 0 : log.last().toObject().value("seq").toInt();
}

void TestOldWebListPage::listsFromStandin()
{
    // The page is built by hand here, so the test can check that the constructor sends nothing
    // before refreshList.
    m_page = new CSoftList4oldweb;
    QSignalSpy statusSpy(m_page, &CSoftList4oldweb::statusBarSignals);
    QCOMPARE(m_page->diagSoftLangName(), QString("English"));
    QVERIFY(listRequests().isEmpty()); // the constructor asks nothing
    m_page->resize(800, 600);
    m_page->show();
    m_page->refreshList();
    // refreshList finishes its loading before it returns, so its results are checked right away.
    QVERIFY(m_page->listsLoaded);
    QCOMPARE(statusSpy.count(), 1);

    const QList<QJsonObject> requests = listRequests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).value("op").toString(), QString("vsDiag"));
    // Both lists are asked once, the diagnostic list before the public one.
    QCOMPARE(requests.at(1).value("op").toString(), QString("vsPublic"));

    // Public first; HelpDocs "v 1.5" < 1.6; "Diagnostic" V3.10 is up to date;
    // BMW V10.10 (folder HUX/Vehicles/MKBMW) < 10.20; VW V21.10 < 21.20.
    // Benz V12.05 and Toyota V15.60 are up to date; Ford is not installed.
    QTableView* upgradable = table("qrxtableview_alllist");
    QCOMPARE(column(upgradable, 3), QStringList({ "HelpDocs", "BMW", "Ford", "Volkswagen" }));
    QCOMPARE(column(upgradable, 4), QStringList({ "V1.5", "V10.10", "V17.90", "V21.10" }));
    QCOMPARE(column(upgradable, 5), QStringList({ "1.6", "10.20", "18.00", "21.20" }));
    QCOMPARE(column(upgradable, 6), QStringList({ "1.6", "10.20", "18.00", "21.20" }));
    // Offers above the installed version start ticked (no profile yet).
    QCOMPARE(ticks(upgradable), QList<bool>({ true, true, true, true }));
    QTableView* historyTable = table("qrxtableview_diaglist");
    QCOMPARE(column(historyTable, 3), QStringList({ "Benz", "BMW", "Ford", "Volkswagen", QString::fromUtf8("丰田 Toyota") }));
    // Benz and Toyota are up to date, so they start unticked in the history table. The rows that
    // can be upgraded start ticked.
    QCOMPARE(ticks(historyTable), QList<bool>({ false, true, true, true, false }));
    // The status signal carries 4, the number of upgradable rows.
    QCOMPARE(statusSpy.at(0).at(0).toInt(), 4);

    QTableView* updated = table("qrxtableview_updatelist");
    QCOMPARE(column(updated, 2), QStringList({ "Diagnostic", "HelpDocs", "Benz", "BMW", "Ford", "Volkswagen",
                                               QString::fromUtf8("丰田 Toyota") }));
    QCOMPARE(column(updated, 3), QStringList({ "V3.10", "V1.5", "V12.05", "V10.10", "V17.90", "V21.10", "V15.60" }));

    QTableView* history = table("qrxtableview_diaglist");
    QCOMPARE(column(history, 3).size(), 5);
    // The ".exe" public software has no entry.
    QVERIFY(!column(upgradable, 3).contains("Setup tool"));

    // Installed meanwhile (a lower-case "v" folder): Ford moves to the
    // updated page on the next refresh, which asks the service nothing.
    QVERIFY(QDir().mkpath(m_world->drive + "/HUX/Vehicles/MKFORD/v18.00"));
    QFile ini(m_world->drive + "/HUX/Vehicles/MKFORD/v18.00/INI_EN");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.close();
    const int seen = lastSeq();
    QMetaObject::invokeMethod(m_page, "refresh");
    // Zero new list requests shows that refresh reuses lists already loaded instead of asking the
    // service again.
    QCOMPARE(listRequests(seen).size(), 0);
    QCOMPARE(column(upgradable, 3), QStringList({ "HelpDocs", "BMW", "Volkswagen" }));
    QCOMPARE(column(updated, 3).at(4), QString("V18.00"));
    // After the refresh the bottom bar is enabled again and the overlay is hidden.
    QVERIFY(m_page->findChild<QWidget*>("bottombar_alllist")->isEnabled());
    QVERIFY(!m_page->findChild<QWidget*>("refreshOverlay")->isVisible());

    // Without a USB disk nothing is installed.
    m_world->plug(false);
    QMetaObject::invokeMethod(m_page, "refresh");
    QCOMPARE(column(updated, 2), QStringList());
    // With the disk gone, every entry counts as not installed: all 7 appear as upgradable and none
    // as updated.
    QCOMPARE(column(upgradable, 3).size(), 7);
}

void TestOldWebListPage::failedLoadAskedAgain()
{
    // For one request only, the public list comes back empty.
    QVERIFY(m_standin.setFault("vsPublic", "empty", QString(), 1));
    // The watcher records any modal box. It must see none, because a failed load must not raise an
    // "all up to date" message.
    ModalBoxWatcher watcher; // no "all up to date" box comes; nothing to answer
    openPage();
    QVERIFY(!m_page->listsLoaded);
    QVERIFY(m_page->publicList.isEmpty());
    QTableView* upgradable = table("qrxtableview_alllist");
    // The diagnostic rows are still shown even though the public list failed.
    QCOMPARE(column(upgradable, 3), QStringList({ "BMW", "Ford", "Volkswagen" }));

    const int seen = lastSeq();
    QMetaObject::invokeMethod(m_page, "refresh");
    // A failed load makes the next refresh ask for both lists again, not only the one that failed.
    QCOMPARE(listRequests(seen).size(), 2);
    QVERIFY(m_page->listsLoaded);
    QCOMPARE(column(upgradable, 3), QStringList({ "HelpDocs", "BMW", "Ford", "Volkswagen" }));
    QCOMPARE(watcher.seen().size(), 0);
}

void TestOldWebListPage::unreadableReplyIsAFailedLoad()
{
    // The diagnostic list fails once while the public list still loads its 2 entries, yet
    // listsLoaded stays false.
    QVERIFY(m_standin.setFault("vsDiag", "error", "5", 1));
    openPage();
    QVERIFY(!m_page->listsLoaded);
    QVERIFY(m_page->latestDiagList.isEmpty());
    QCOMPARE(m_page->publicList.size(), 2);
    // A reply that is not XML counts as a failed load too, so it takes a third refresh to load the
    // 5 entries.
    QVERIFY(m_standin.setFault("vsDiag", "notxml", QString(), 1));
    QMetaObject::invokeMethod(m_page, "refresh");
    QVERIFY(!m_page->listsLoaded);
    QMetaObject::invokeMethod(m_page, "refresh");
    QVERIFY(m_page->listsLoaded);
    QCOMPARE(m_page->latestDiagList.size(), 5);
}

void TestOldWebListPage::languageMerged()
{
    QVERIFY(m_standin.loadData(pageData()));
    // The stored setting 1003 selects list code "3" and the HK suffix.
    QSettings(m_world->configFile, QSettings::IniFormat).setValue("/language/diagSoftLangid", "1003");
    openPage();
    QCOMPARE(m_page->diagSoftLangName(), QString("Chinese(Traditional)"));
    QCOMPARE(m_page->langFileSuffix(), QString("HK"));
    for (const QJsonObject& r : listRequests())
        QCOMPARE(r.value("params").toObject().value("_lang").toString(), QString("3"));
    // Code "3" has only BMW; the code "2" reading adds the rest after it.
    QMap<QString, int> langs;
    for (const WebSoft& s : m_page->latestDiagList) {
        QVERIFY(!langs.contains(FixedText::text(s.softName)));
        // The insert must be checked first, so any name seen twice fails the test.
        langs.insert(FixedText::text(s.softName), s.lanId);
    }
    QCOMPARE(langs.size(), 5);
    // BMW keeps language 3 because the code "3" entry comes first. The code "2" entry with the
    // same name is then skipped.
    QCOMPARE(langs.value(QString::fromUtf8("寶馬 BMW")), 3);
    QCOMPARE(langs.value("Benz"), 2);
    QCOMPARE(langs.value("Ford"), 2);
    // Version folders with INI_HK only count now: none on the demo disk.
    QCOMPARE(column(table("qrxtableview_updatelist"), 2), QStringList({ "Diagnostic", "HelpDocs" }));
}

void TestOldWebListPage::appendMissingByName()
{
    auto soft = [](const char* name, int id) {
        WebSoft s;
        FixedText::set(s.softName, QString::fromUtf8(name));
        s.softId = id;
        return s;
    };
    QList<WebSoft> list{ soft("A", 1), soft("宝马", 2) };
    // An entry is added only if its name is not in the list yet, earlier additions included. "宝马"
    // (3) and the second "B" (5) are dropped, while "a" (6) is kept because names are compared
    // case-sensitively.
    CSoftList4oldweb::appendMissingByName(&list, { soft("宝马", 3), soft("B", 4), soft("B", 5), soft("a", 6) });
    QList<int> ids;
    for (const WebSoft& s : list)
        ids << s.softId;
    QCOMPARE(ids, QList<int>({ 1, 2, 4, 6 }));
}

void TestOldWebListPage::historyPick()
{
    QVERIFY(m_standin.loadData(pageData()));
    openPage();
    QTableView* history = table("qrxtableview_diaglist");
    const QStringList names = column(history, 3);
    // A name beyond ASCII finds its older versions too.
    const int row = names.indexOf(QString::fromUtf8("寶馬 BMW"));
    QVERIFY(row >= 0);
    // The row is found by a name beyond ASCII, and its history must still be found.
    history->setCurrentIndex(history->model()->index(row, 3));
    QStringList offered;
    ModalBoxWatcher watcher;
    // The answer reads the dialog's first column into offered, then closes it with result 1.
    watcher.answerDialog([&](QDialog* d) {
        QVERIFY(qobject_cast<DisplayList*>(d));
        auto* view = d->findChild<QAbstractItemView*>();
        for (int r = 0; r < view->model()->rowCount(); ++r)
            offered << view->model()->index(r, 0).data().toString();
        d->done(1);
    });
    QMetaObject::invokeMethod(m_page, "historyDiag");
    QVERIFY(watcher.waitAllAnswered());
    // The history lists only the older versions, 10.10 and 9.80, not the latest 10.20.
    QCOMPARE(offered, QStringList({ "10.10", "9.80" }));
    QCOMPARE(history->model()->index(row, 5).data().toString(), QString("9.80"));
    QCOMPARE(FixedText::text(m_page->diagList.at(row).upgradeVersion), QString("9.80"));
    QCOMPARE(m_page->diagList.at(row).versionDetailId, 50081);
    // After the pick, the row offers 9.80 with its own detail id, while topVersion still keeps the
    // latest, 10.20.
    QCOMPARE(FixedText::text(m_page->diagList.at(row).topVersion), QString("10.20"));
}

void TestOldWebListPage::historyMessages()
{
    openPage();
    QStringList texts;
    ModalBoxWatcher watcher;
    // Two answers are queued and used in order: first the no-selection box, then the Ford box.
    for (int i = 0; i < 2; ++i)
        watcher.answerDialog([&](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            QVERIFY(box);
            texts << box->text();
            d->done(QMessageBox::Ok);
        });
    QMetaObject::invokeMethod(m_page, "historyDiag"); // nothing selected
    QTableView* history = table("qrxtableview_diaglist");
    history->setCurrentIndex(history->model()->index(column(history, 3).indexOf("Ford"), 3));
    QMetaObject::invokeMethod(m_page, "historyDiag"); // Ford has one version only
    QVERIFY(watcher.waitAllAnswered());
    QCOMPARE(texts, QStringList({ QString::fromUtf8("您还没有选择软件，请选择一个软件再试！"),
                                  QString::fromUtf8("抱歉，该软件暂无历史版本信息！") }));
}

void TestOldWebListPage::upgradePrunesAndHandsOn()
{
    openPage();
    QTableView* upgradable = table("qrxtableview_alllist");
    QCOMPARE(column(upgradable, 3).at(1), QString("BMW"));
    // Only BMW is ticked. VW's oldest version folder is removed all the same.
    tickOnly(upgradable, { 1 }); // BMW only; VW is pruned all the same
    QSignalSpy download(m_page, &CSoftList4oldweb::downloadSignals);
    const QString vw = m_world->drive + "/HUX/Vehicles/MKVW/";
    QVERIFY(QDir(vw + "V9.50").exists());
    QMetaObject::invokeMethod(m_page, "downloadLatest");
    QCOMPARE(download.count(), 1);
    // V9.50 is removed while V20.90 and V21.10 stay.
    QVERIFY(!QDir(vw + "V9.50").exists());
    QVERIFY(QDir(vw + "V20.90").exists());
    QVERIFY(QDir(vw + "V21.10").exists());
    // Only the ticked row becomes a download task. The upgradable list keeps all 4 rows.
    QCOMPARE(m_page->downloadList.size(), 1);
    const SoftItem& task = m_page->downloadList.at(0);
    QCOMPARE(FixedText::text(task.softName), QString("BMW"));
    QCOMPARE(FixedText::text(task.upgradeVersion), QString("10.20"));
    QCOMPARE(task.versionDetailId, 50101);
    QCOMPARE(task.type, 1);
    QCOMPARE(task.lang, 2);
    QCOMPARE(m_page->upgradableList.size(), 4);
    // The profile holds the old web service's version as the offer.
    QList<ProfileSoft> profile;
    QVERIFY(readUpdateProfileList(&profile, InstallRoot::profilePath()) >= 0);
    bool found = false;
    for (const ProfileSoft& p : profile)
        if (FixedText::text(p.softName) == "BMW") {
            found = true;
            QCOMPARE(FixedText::text(p.availableVersion), QString("10.20"));
            // The profile records the ticked BMW with its offer 10.20 and select 1.
            QCOMPARE(p.select, 1);
        }
    QVERIFY(found);
}

void TestOldWebListPage::refreshThreadNeverStarted()
{
    openPage();
    auto* worker = m_page->findChild<QThreadRefresh4oldweb*>();
    QVERIFY(worker);
    QCOMPARE(worker->parent(), m_page);
    // The refresh worker is a child of the page but has never run, because the lists were loaded
    // without it.
    QVERIFY(!worker->isRunning());
    QVERIFY(!worker->isFinished());
    QThreadRefresh4oldweb orphan(nullptr);
    orphan.start();
    // A worker with no page ends at once. The 60 s wait only stops a hang.
    QVERIFY(orphan.wait(60000)); // without a page it ends at once
}

void TestOldWebListPage::pageGoneWhileWaiting()
{
    // A short time-out lets the stalled request end the wait quickly.
    CMyQHttp::setSyncTimeoutMs(1500);
    QVERIFY(m_standin.setFault("vsDiag", "stall", "3600000", 1)); // until the next reset
    OldWebFixture::AskedRequests asked;
    QVERIFY(asked.isValid());
    m_page = new CSoftList4oldweb;
    QPointer<CSoftList4oldweb> page(m_page);
    // Once the query waits, the main window replaces the page.
    OldWebFixture::OnceWaiting whileWaiting([&] {
        // This deletes the page while its request is still waiting. m_page is set to null so
        // cleanup() does not delete it a second time.
        delete m_page;
        m_page = nullptr;
    });
    page->refreshList(); // returns into a page that is gone: nothing is touched
    // The default time-out is put back before any check, because a failing QVERIFY returns early
    // and would leave the short one in place.
    CMyQHttp::setSyncTimeoutMs(CMyQHttp::DefaultSyncTimeoutMs);
    QVERIFY(page.isNull());
    QVERIFY(!CMyQHttp::instance()->isWaiting());
    // Only the stalled diagnostic query was asked. Once the page was gone, no public query
    // followed.
    QCOMPARE(asked.list(), QStringList{ "vs 2" }); // the public list was not asked for
    QVERIFY(listRequests().size() <= 1);
}

void TestOldWebListPage::controlsOffWhileWaiting()
{
    // The stall outlasts this 1000 ms time-out, so the diagnostic query fails and refreshList goes
    // on.
    CMyQHttp::setSyncTimeoutMs(1000);
    QVERIFY(m_standin.setFault("vsDiag", "stall", "3600000", 1)); // until the next reset
    OldWebFixture::AskedRequests asked;
    QVERIFY(asked.isValid());
    m_page = new CSoftList4oldweb;
    m_page->resize(800, 600);
    m_page->show();
    bool barsOff = false, toolBoxOff = false, overlay = false, tablesOn = false;
    // Once the first query waits:
    OldWebFixture::OnceWaiting whileWaiting([&] {
        // While the query waits, both bottom bars and the toolbox are disabled and the overlay is
        // shown, but the tables stay enabled.
        barsOff = !m_page->findChild<QWidget*>("bottombar_alllist")->isEnabled()
            && !m_page->findChild<QWidget*>("bottombar_diaglist")->isEnabled();
        toolBoxOff = !m_page->findChild<QWidget*>("qrxtoolbox")->isEnabled();
        overlay = m_page->findChild<QWidget*>("refreshOverlay")->isVisible();
        tablesOn = table("qrxtableview_alllist")->isEnabled();
        // A refresh asked for during the wait must start no second load.
        QMetaObject::invokeMethod(m_page, "refresh"); // ignored while one waits
    });
    m_page->refreshList();
    CMyQHttp::setSyncTimeoutMs(CMyQHttp::DefaultSyncTimeoutMs);
    QVERIFY(barsOff);
    QVERIFY(toolBoxOff);
    QVERIFY(overlay);
    QVERIFY(tablesOn);
    QVERIFY(!m_page->listsLoaded); // the time-out is a failed load
    // The public query is still asked after the diagnostic one times out. listRequests may hold
    // fewer entries, since the stalled request can go unlogged.
    QCOMPARE(asked.list(), (QStringList{ "vs 2", "vs 1" }));
    QVERIFY(listRequests().size() <= 2);
    // Once loading ends, the controls are enabled again and the overlay is hidden.
    QVERIFY(m_page->findChild<QWidget*>("bottombar_alllist")->isEnabled());
    QVERIFY(!m_page->findChild<QWidget*>("refreshOverlay")->isVisible());
}

void TestOldWebListPage::looksRight()
{
    openPage();
    auto* pages = m_page->findChild<QStackedWidget*>("stackedWidget");
    // Each of the three stacked pages is saved as a PNG in the temp folder. Only the saving is
    // checked, not how the pages look.
    for (int i = 0; i < 3; ++i) {
        pages->setCurrentIndex(i);
        const QString out = QDir::temp().filePath(QString("oldweblistpage%1.png").arg(i));
        QVERIFY(m_page->grab().save(out));
        qInfo().noquote() << "page grabbed to" << out;
    }
}

// QTEST_MAIN creates a widget application, which the pages shown here need.
QTEST_MAIN(TestOldWebListPage)
#include "tst_oldweblistpage.moc"
