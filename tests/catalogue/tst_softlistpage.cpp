// The web-service list page filled from the stand-in's sample catalogue
// beside the demo USB content: the three tables, ticks and their buttons,
// search, history versions, the upgrade start with its checks and the
// pruning of old version folders, and a page that goes while its refresh
// worker still runs.
#include "csoftlist.h"
#include "softquery.h"
#include "md5context.h"
#include "ctavrobutton.h"
#include "fixedtext.h"
#include "installroot.h"
#include "listpage_fixture.h"
#include "machineskip.h"
#include "modalboxwatcher.h"
#include "profilesoft.h"
#include "standinprocess.h"
#include "tavroresources.h"
#include "updatelink.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

using namespace ListPageFixture;

namespace {

QStringList profileNamesTicked()
{
    QList<ProfileSoft> profile;
    readUpdateProfileList(&profile, InstallRoot::profilePath());
    QStringList names;
    for (const ProfileSoft& p : profile)
        if (p.select == 1)
            names << FixedText::text(p.softName);
    return names;
}

} // namespace

class TestSoftListPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void filledFromStandin();
    void chineseService();
    void mobileApplicationForMirun();
    void publicStepReportsOnce_data();
    void publicStepReportsOnce();
    void tickRulesAndHeaderToggle();
    void updatedFilters();
    void search();
    void historyVersion();
    void roomCheck_data();
    void roomCheck();
    void historyTicksStayOutOfProfile();
    void profileOfARefusedUpdateIsNotRead_data();
    void profileOfARefusedUpdateIsNotRead();
    void noDiskAndRemovedDisk();
    void nothingTicked();
    void pruningOnUpgrade_data();
    void pruningOnUpgrade();
    void resize();
    void pageGoesWhileWorkerRuns();
    void nothingToUpgradeSaysSo();

private:
    // A page over the world, its first refresh done.
    CSoftList* openPage();
    QTableView* table(const char* name) const { return m_page->findChild<QTableView*>(name); }
    CTavroButton* button(const char* name) const { return m_page->findChild<CTavroButton*>(name); }
    QList<Box> answerBoxes(ModalBoxWatcher* watcher, int count);

    StandinProcess m_standin;
    World* m_world = nullptr;
    CSoftList* m_page = nullptr;
    QList<Box> m_boxes;
};

void TestSoftListPage::initTestCase()
{
    initTavroResources();
    QVERIFY2(m_standin.start(StandinProcess::demoDataPath()), qPrintable(m_standin.errorString()));
}

void TestSoftListPage::init()
{
    QVERIFY(m_standin.reset());
    m_world = new World;
    m_boxes.clear();
}

void TestSoftListPage::cleanup()
{
    Md5Context::setAvailable(true);
    SoftQuery::setTimeoutOverride(0);
    delete m_page;
    m_page = nullptr;
    delete m_world;
    m_world = nullptr;
}

CSoftList* TestSoftListPage::openPage()
{
    m_page = new CSoftList;
    m_page->resize(800, 600);
    m_page->show();
    QSignalSpy status(m_page, &CSoftList::statusBarSignals);
    if (!status.wait(60000))
        return nullptr;
    return QTest::qWaitFor([this] { return !m_page->isRefreshing(); }, 60000) ? m_page : nullptr;
}

QList<Box> TestSoftListPage::answerBoxes(ModalBoxWatcher* watcher, int count)
{
    for (int i = 0; i < count; ++i)
        watcher->answerDialog([this](QDialog* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d))
                m_boxes.append({ box->text(), box->windowTitle(), box->icon() });
            d->done(QMessageBox::Ok);
        });
    return m_boxes;
}

void TestSoftListPage::filledFromStandin()
{
    QVERIFY(m_world->setUp(m_standin.baseUrl()));
    m_page = new CSoftList;
    QSignalSpy status(m_page, &CSoftList::statusBarSignals);
    m_page->resize(800, 600);
    m_page->show();
    // Until the refresh ends the overlay shows and the controls are off
    // (its results come through the event loop, which has not run yet).
    QVERIFY(!m_page->findChild<QWidget*>("qrxtoolbox")->isEnabled());
    QVERIFY(!m_page->findChild<QWidget*>("bottombar_alllist")->isEnabled());
    QVERIFY(m_page->findChild<QWidget*>("refreshOverlay")->isVisible());
    QVERIFY(status.wait(60000));
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.first().at(0).toInt(), 12);
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->isRefreshing(), 60000);

    // Upgradable: public software first, then the diagnostic software not
    // up to date; BENZ and TOYOTA are installed at the offered version.
    QTableView* upgradable = table("qrxtableview_alllist");
    QCOMPARE(column(upgradable, 3),
             QStringList({ "Diagnostic program", "Download binaries", "Help documents", "Vehicle database", "BMW",
                           "Chery", "Ford", "GM", "Honda", "Hyundai", "Nissan", "Volkswagen" }));
    QCOMPARE(column(upgradable, 0).first(), QStringLiteral("1"));
    QCOMPARE(column(upgradable, 0).last(), QStringLiteral("12"));
    const int bmw = column(upgradable, 3).indexOf("BMW");
    QCOMPARE(upgradable->model()->index(bmw, 4).data().toString(), QStringLiteral("V10.10"));
    QCOMPARE(upgradable->model()->index(bmw, 5).data().toString(), QStringLiteral("V10.20"));
    QCOMPARE(upgradable->model()->index(bmw, 6).data().toString(), QStringLiteral("V10.20"));
    // The installed version of a software with V9.50, V20.90 and V21.10 is V21.10.
    QCOMPARE(upgradable->model()->index(column(upgradable, 3).indexOf("Volkswagen"), 4).data().toString(),
             QStringLiteral("V21.10"));
    QCOMPARE(upgradable->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("最新版本"));
    QCOMPARE(upgradable->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("名称"));
    QCOMPARE(upgradable->rowHeight(0), 35);
    // Without a profile every offer starts ticked.
    QCOMPARE(ticks(upgradable), QList<bool>() << true << true << true << true << true << true << true << true << true
                                              << true << true << true);
    QCOMPARE(m_page->upgradableList.size(), 12); // no mobile application but for a Tavro Mirun

    QTableView* updated = table("qrxtableview_updatelist");
    QCOMPARE(column(updated, 2), QStringList({ "Benz", "BMW", "Ford", "Toyota", "Volkswagen" }));
    QCOMPARE(column(updated, 3), QStringList({ "V12.05", "V10.10", "V17.90", "V15.60", "V21.10" }));
    QCOMPARE(updated->model()->columnCount(), 5);

    QTableView* history = table("qrxtableview_diaglist");
    QCOMPARE(history->model()->rowCount(), 10);
    QCOMPARE(column(history, 3).first(), QStringLiteral("Benz"));
    // Ticked where the installed version is older than the offer.
    const QList<bool> historyTicks = ticks(history);
    QCOMPARE(historyTicks.at(column(history, 3).indexOf("Benz")), false);
    QCOMPARE(historyTicks.at(column(history, 3).indexOf("BMW")), true);

    // The controls are back; the button rules hold.
    QVERIFY(m_page->findChild<QWidget*>("qrxtoolbox")->isEnabled());
    QVERIFY(!m_page->findChild<QWidget*>("refreshOverlay")->isVisible());
    QVERIFY(button("button_upgrade")->isEnabled());
    QVERIFY(button("button_upgradediag")->isEnabled());
    QVERIFY(button("button_showdiag")->isEnabled());
    QVERIFY(!button("button_history")->isEnabled());

    // The buffers the main window hands to the download dialog.
    QCOMPARE(QByteArray(m_page->cc), QByteArray("100200300"));
    QCOMPARE(QByteArray(m_page->serialNo), DemoSerial.toUtf8());
    QCOMPARE(QByteArray(m_page->token), QByteArray("5f0c3d1e9a7b4c2d8e6f1a3b5c7d9e0f"));
    QCOMPARE(m_page->diagSoftLangName(), QStringLiteral("English"));
}

void TestSoftListPage::chineseService()
{
    QVERIFY(m_world->setUp(m_standin.baseUrl(), 1, DemoSerial, QStringLiteral("1002")));
    QVERIFY(openPage());
    QCOMPARE(m_page->diagSoftLangId(), 1002);
    QCOMPARE(m_page->diagSoftLangName(), QStringLiteral("Chinese(Simpified)"));
    for (const SoftItem& item : m_page->diagList)
        QCOMPARE(item.lang, 1002);
    // The Chinese language files are there too.
    QCOMPARE(m_page->updatedList.size(), 5);
}

void TestSoftListPage::mobileApplicationForMirun()
{
    QVERIFY(m_world->setUp(m_standin.baseUrl(), 2, QStringLiteral("982290000201")));
    QVERIFY(openPage());
    const QStringList names = column(table("qrxtableview_alllist"), 3);
    const int app = names.indexOf(QStringLiteral("Tavro mirun 手机应用程序"));
    QVERIFY2(app >= 0 && app < 5, qPrintable(names.join(", "))); // among the public software
    const SoftItem& item = m_page->upgradableList.at(app);
    QCOMPARE(item.softId, 0);
    QCOMPARE(item.type, 2);
    QCOMPARE(item.versionDetailId, 9001);
    QCOMPARE(FixedText::text(item.upgradeVersion), QStringLiteral("2.3.0"));
    // The public software installed below the device's own folder counts.
    QVERIFY(column(table("qrxtableview_updatelist"), 2).contains(QStringLiteral("Help documents")));
}

// The public step ends with exactly one report, whichever of its two
// requests cannot be signed.
void TestSoftListPage::publicStepReportsOnce_data()
{
    QTest::addColumn<int>("signable"); // requests that can still be signed
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("publicEntries");
    QTest::newRow("both signed") << 2 << 0 << 5;
    QTest::newRow("mobile application unsigned") << 1 << int(SoftQuery::SignFailed) << 4;
    QTest::newRow("nothing signed") << 0 << int(SoftQuery::SignFailed) << 0;
}

void TestSoftListPage::publicStepReportsOnce()
{
    QFETCH(int, signable);
    QFETCH(int, error);
    QFETCH(int, publicEntries);
    QVERIFY(m_world->setUp(m_standin.baseUrl(), 2, QStringLiteral("982290000201")));
    QVERIFY(openPage());

    QSignalSpy reports(m_page, &CSoftList::queryPublicDone);
    Md5Context::setAvailableFor(signable);
    m_page->queryPublic();
    Md5Context::setAvailable(true);
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.first().at(0).toInt(), error);
    QCOMPARE(m_page->publicList.size(), publicEntries);
}

void TestSoftListPage::tickRulesAndHeaderToggle()
{
    QVERIFY(m_world->setUp(m_standin.baseUrl()));
    QVERIFY(openPage());
    QTableView* upgradable = table("qrxtableview_alllist");
    CTavroButton* upgrade = button("button_upgrade");

    // Unticking the last ticked row turns "升级" off; ticking one turns it on.
    tickOnly(upgradable, { 5 });
    QVERIFY(upgrade->isEnabled());
    tick(upgradable, 5, false);
    QVERIFY(!upgrade->isEnabled());
    tick(upgradable, 0, true);
    QVERIFY(upgrade->isEnabled());
    tick(upgradable, 0, false);

    // The header toggle leaves public rows alone and flips the others
    // (its state lives as long as the program: take the first click as it
    // comes, the second one must invert it).
    auto publicRows = [&] { return ticks(upgradable).mid(0, 4); };
    auto diagRows = [&] { return ticks(upgradable).mid(4); };
    upgradable->horizontalHeader()->sectionClicked(3); // another header: nothing
    QCOMPARE(ticks(upgradable), QList<bool>() << false << false << false << false << false << false << false << false
                                              << false << false << false << false);
    upgradable->horizontalHeader()->sectionClicked(1);
    const QList<bool> first = diagRows();
    QVERIFY(!first.contains(!first.first())); // all the same
    QCOMPARE(publicRows(), QList<bool>() << false << false << false << false);
    QCOMPARE(upgrade->isEnabled(), first.first());
    upgradable->horizontalHeader()->sectionClicked(1);
    QCOMPARE(diagRows().first(), !first.first());
    QCOMPARE(upgrade->isEnabled(), !first.first());

    // History page: "历史版本" waits for a click on a row, and stays on.
    QTableView* history = table("qrxtableview_diaglist");
    QVERIFY(!button("button_history")->isEnabled());
    history->clicked(history->model()->index(2, 3));
    QVERIFY(button("button_history")->isEnabled());
    QSignalSpy status(m_page, &CSoftList::statusBarSignals);
    m_page->refreshDiag();
    QVERIFY(status.wait(60000));
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->isRefreshing(), 60000);
    QVERIFY(button("button_history")->isEnabled());
}

void TestSoftListPage::updatedFilters()
{
    QVERIFY(m_world->setUp(m_standin.baseUrl(), 3, QStringLiteral("980490000301"))); // TavroIV
    QVERIFY(openPage());
    QTableView* updated = table("qrxtableview_updatelist");
    // Public software first; "v 1.5" in the version file reads V1.5.
    QCOMPARE(column(updated, 2), QStringList({ "Diagnostic program", "Help documents", "Benz", "BMW", "Ford",
                                               "Toyota", "Volkswagen" }));
    QCOMPARE(column(updated, 3).mid(0, 2), QStringList({ "V3.10", "V1.5" }));
    QVERIFY(!column(table("qrxtableview_alllist"), 3).contains("Help documents"));

    QMetaObject::invokeMethod(m_page, "showDiag");
    QCOMPARE(column(updated, 2), QStringList({ "Benz", "BMW", "Ford", "Toyota", "Volkswagen" }));
    QCOMPARE(column(updated, 0), QStringList({ "1", "2", "3", "4", "5" }));
    QMetaObject::invokeMethod(m_page, "showPublic");
    QCOMPARE(column(updated, 2), QStringList({ "Diagnostic program", "Help documents" }));
    QCOMPARE(column(updated, 3), QStringList({ "V3.10", "V1.5" }));
    QMetaObject::invokeMethod(m_page, "showAll");
    QCOMPARE(updated->model()->rowCount(), 7);
}

void TestSoftListPage::search()
{
    QVERIFY(m_world->setUp(m_standin.baseUrl()));
    QVERIFY(openPage());
    QTableView* upgradable = table("qrxtableview_alllist");

    // Lower case finds a name that starts in upper case; the first hit wins.
    QMetaObject::invokeMethod(m_page, "onsearchRequest", Q_ARG(QString, QStringLiteral("h")));
    QCOMPARE(upgradable->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(upgradable->selectionModel()->selectedRows().first().row(), 2); // "Help documents" before "Honda"

    ModalBoxWatcher watcher;
    answerBoxes(&watcher, 1);
    // A match in the middle of a name is no hit.
    QMetaObject::invokeMethod(m_page, "onsearchRequest", Q_ARG(QString, QStringLiteral("wagen")));
    QVERIFY(watcher.waitAllAnswered());
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, QStringLiteral("没有要搜寻的相关软件"));
    QCOMPARE(upgradable->selectionModel()->selectedRows().first().row(), 2); // unchanged

    // The updated page searches its own name column.
    m_page->findChild<QStackedWidget*>("stackedWidget")->setCurrentIndex(1);
    QMetaObject::invokeMethod(m_page, "onsearchRequest", Q_ARG(QString, QStringLiteral("TOY")));
    QCOMPARE(table("qrxtableview_updatelist")->selectionModel()->selectedRows().first().row(), 3);

    // An empty text does nothing.
    QMetaObject::invokeMethod(m_page, "onsearchRequest", Q_ARG(QString, QString()));
    QCOMPARE(m_boxes.size(), 1);
}

void TestSoftListPage::historyVersion()
{
    QVERIFY(m_world->setUp(m_standin.baseUrl()));
    QVERIFY(openPage());
    QTableView* history = table("qrxtableview_diaglist");

    ModalBoxWatcher watcher;
    answerBoxes(&watcher, 1);
    history->setCurrentIndex(QModelIndex());
    QMetaObject::invokeMethod(m_page, "historyDiag"); // no row chosen
    QVERIFY(watcher.waitAllAnswered());
    QCOMPARE(m_boxes.first().text, QStringLiteral("您还没有选择软件，请选择一个软件再试！"));

    const int bmw = column(history, 3).indexOf("BMW");
    history->setCurrentIndex(history->model()->index(bmw, 3));
    // Closing the pick list without a choice changes nothing.
    watcher.answerDialog([&](QDialog* d) { d->reject(); });
    QMetaObject::invokeMethod(m_page, "historyDiag");
    QVERIFY(watcher.waitAllAnswered());
    QCOMPARE(history->model()->index(bmw, 5).data().toString(), QStringLiteral("V10.20"));

    watcher.answerDialog([&](QDialog* d) { d->done(0); });
    QMetaObject::invokeMethod(m_page, "historyDiag");
    QVERIFY(watcher.waitAllAnswered());
    QCOMPARE(m_page->historyList.size(), 2);
    QCOMPARE(history->model()->index(bmw, 5).data().toString(), QStringLiteral("V10.10"));
    QCOMPARE(FixedText::text(m_page->diagList.at(bmw).upgradeVersion), QStringLiteral("V10.10"));
    QCOMPARE(m_page->diagList.at(bmw).versionDetailId, 10090);

    // A software without older versions.
    const int honda = column(history, 3).indexOf("Honda");
    history->setCurrentIndex(history->model()->index(honda, 3));
    answerBoxes(&watcher, 1);
    QMetaObject::invokeMethod(m_page, "historyDiag");
    QVERIFY(watcher.waitAllAnswered());
    QCOMPARE(m_boxes.last().text, QStringLiteral("抱歉！该软件没有历史版本！"));
}

void TestSoftListPage::roomCheck_data()
{
    QTest::addColumn<int>("freeMB");
    QTest::addColumn<bool>("starts");
    QTest::newRow("two rows, 6 MB: enough") << 6 << true;
    QTest::newRow("two rows, 5 MB: too little") << 5 << false;
    QTest::newRow("two rows, plenty") << 100000 << true;
}

void TestSoftListPage::roomCheck()
{
    QFETCH(int, freeMB);
    QFETCH(bool, starts);
    QVERIFY(m_world->setUp(m_standin.baseUrl()));
    QVERIFY(openPage());
    RemovableDrives::setFreeSpaceHook([freeMB](const QString&, quint64* bytes) {
        *bytes = quint64(freeMB) * 1024 * 1024 + 1000;
        return true;
    });
    QTableView* upgradable = table("qrxtableview_alllist");
    tickOnly(upgradable, { 0, column(upgradable, 3).indexOf("BMW") });

    ModalBoxWatcher watcher;
    answerBoxes(&watcher, 1);
    QSignalSpy download(m_page, &CSoftList::downloadSignals);
    QMetaObject::invokeMethod(m_page, "downloadLatest");
    QCOMPARE(download.count(), starts ? 1 : 0);
    QCOMPARE(m_page->downloadList.size(), 2);
    QCOMPARE(FixedText::text(m_page->downloadList.at(1).softName), QStringLiteral("BMW"));
    if (starts) {
        QCOMPARE(m_boxes.size(), 0);
        // The ticks of the diagnostic rows went to the profile; software not
        // shown (up to date) keeps its tick there.
        QCOMPARE(profileNamesTicked(), QStringList({ "Benz", "BMW", "Toyota" }));
    } else {
        QVERIFY(watcher.waitAllAnswered());
        QCOMPARE(m_boxes.first().text, QStringLiteral("U盘空间大小可能不足，请换空间更大的U盘"));
        QVERIFY(!QFile::exists(InstallRoot::profilePath())); // nothing written
    }
}

void TestSoftListPage::historyTicksStayOutOfProfile()
{
    QVERIFY(m_world->setUp(m_standin.baseUrl()));
    QVERIFY(openPage());
    QTableView* history = table("qrxtableview_diaglist");
    tickOnly(history, { column(history, 3).indexOf("Ford") });
    QSignalSpy download(m_page, &CSoftList::downloadSignals);
    QMetaObject::invokeMethod(m_page, "downloadDiag");
    QCOMPARE(download.count(), 1);
    QCOMPARE(m_page->downloadList.size(), 1);
    QCOMPARE(FixedText::text(m_page->downloadList.first().softName), QStringLiteral("Ford"));
    QVERIFY(!QFile::exists(InstallRoot::profilePath()));
}

void TestSoftListPage::profileOfARefusedUpdateIsNotRead_data()
{
    QTest::addColumn<int>("kind"); // UpdateLink::Kind of "Update"
    QTest::addColumn<bool>("read");
    QTest::newRow("the user's link to the user's folder") << int(UpdateLink::OwnFolder) << true;
    QTest::newRow("a link to a folder others can write") << int(UpdateLink::FolderOthersWrite) << false;
}

// The ticks saved in UpdateProfile.xml come back, but only from an "Update"
// that is the user's alone: a list in a refused one is nobody's to trust.
void TestSoftListPage::profileOfARefusedUpdateIsNotRead()
{
    QFETCH(int, kind);
    QFETCH(bool, read);
    QVERIFY(m_world->setUp(m_standin.baseUrl()));
    QVERIFY(openPage());
    QTableView* upgradable = table("qrxtableview_alllist");
    const int bmw = column(upgradable, 3).indexOf("BMW");
    tickOnly(upgradable, { 0, bmw });
    QSignalSpy download(m_page, &CSoftList::downloadSignals);
    QMetaObject::invokeMethod(m_page, "downloadLatest");
    QCOMPARE(download.count(), 1);
    QFile saved(InstallRoot::profilePath());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray profile = saved.readAll();
    saved.close();
    delete m_page;
    m_page = nullptr;

    // The same list, where "Update" now leads.
    QVERIFY(QDir(InstallRoot::updateFolder()).removeRecursively());
    const UpdateLink link(UpdateLink::Kind(kind), InstallRoot::updateFolder());
    if (!link.failure().isEmpty())
        TAVRO_MACHINE_SKIP(link.failure());
    QFile planted(link.target() + "/UpdateProfile.xml");
    QVERIFY(planted.open(QIODevice::WriteOnly) && planted.write(profile) == profile.size());
    planted.close();

    QVERIFY(openPage());
    upgradable = table("qrxtableview_alllist");
    const QList<bool> shown = ticks(upgradable);
    QCOMPARE(shown.at(0), true);
    // Unticked in the list: Chery sits after BMW among the diagnostic rows.
    const int chery = column(upgradable, 3).indexOf("Chery");
    QVERIFY(chery > 0);
    QCOMPARE(shown.at(chery), !read);
    QCOMPARE(shown.at(column(upgradable, 3).indexOf("BMW")), true);
}

void TestSoftListPage::noDiskAndRemovedDisk()
{
    QVERIFY(m_world->setUp(m_standin.baseUrl()));
    QVERIFY(openPage());
    ModalBoxWatcher watcher;
    QSignalSpy download(m_page, &CSoftList::downloadSignals);

    // Pulled out after the last search: the next check notices it, and says
    // so instead of calling the disk full.
    m_world->plug(false, false);
    answerBoxes(&watcher, 1);
    QMetaObject::invokeMethod(m_page, "downloadLatest");
    QVERIFY(watcher.waitAllAnswered());
    QCOMPARE(m_boxes.last().text, QStringLiteral("没有发现u盘,请插入u盘进行下载！"));
    QCOMPARE(download.count(), 0);

    // Plugged in again: found by the start's own search.
    m_world->plug(true, false);
    RemovableDrives::setFreeSpaceHook([](const QString&, quint64* bytes) {
        *bytes = quint64(1) << 40;
        return true;
    });
    QMetaObject::invokeMethod(m_page, "downloadLatest");
    QCOMPARE(download.count(), 1);
}

void TestSoftListPage::nothingTicked()
{
    QVERIFY(m_world->setUp(m_standin.baseUrl()));
    QVERIFY(openPage());
    tickOnly(table("qrxtableview_alllist"), {});
    ModalBoxWatcher watcher;
    answerBoxes(&watcher, 1);
    QSignalSpy download(m_page, &CSoftList::downloadSignals);
    QMetaObject::invokeMethod(m_page, "downloadLatest");
    QVERIFY(watcher.waitAllAnswered());
    QCOMPARE(m_boxes.last().text,
             QStringLiteral("还没选择下载软件，请返回可升级软件界面选择需要下载的软件！"));
    QCOMPARE(download.count(), 0);
}

void TestSoftListPage::pruningOnUpgrade_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("pathSerial"); // the serial number the login took
    QTest::addColumn<QString>("softwareDir"); // below the drive
    QTest::addColumn<QStringList>("left");
    QTest::newRow("TavroIV: the oldest of three goes")
        << 3 << "980490000301" << "980490000301" << "HUX/VORNDALE/Vehicles/VW" << QStringList{ "V20.90", "V21.10" };
    QTest::newRow("MekorIII") << 4 << "981190000401" << "981190000401" << "HUX/Vehicles/MKVW" << QStringList{ "V20.90", "V21.10" };
    QTest::newRow("Tavro Mirun") << 2 << "982290000201" << "982290000201" << "cnostrel/982290000201/Diagnostic/Vehicles/VW"
                                 << QStringList{ "V20.90", "V21.10" };
    QTest::newRow("Tavro Jox: no pruning") << 1 << "986590000101" << "986590000101" << "Orbel/Diagnostic/Vehicles/Europe/VW"
                                           << QStringList{ "V20.90", "V21.10", "V9.50" };
    QTest::newRow("a serial number cannot move the path")
        << 2 << "982290000201" << "../cnostrel/982290000201" << "cnostrel/982290000201/Diagnostic/Vehicles/VW"
        << QStringList{ "V20.90", "V21.10", "V9.50" };
}

void TestSoftListPage::pruningOnUpgrade()
{
    QFETCH(int, kind);
    QFETCH(QString, serial);
    QFETCH(QString, pathSerial);
    QFETCH(QString, softwareDir);
    QFETCH(QStringList, left);
    QVERIFY(m_world->setUp(m_standin.baseUrl(), kind, serial));
    currentSerialNo = pathSerial;
    QVERIFY(openPage());
    RemovableDrives::setFreeSpaceHook([](const QString&, quint64* bytes) {
        *bytes = quint64(1) << 40;
        return true;
    });
    tickOnly(table("qrxtableview_alllist"), { 0 });
    QSignalSpy download(m_page, &CSoftList::downloadSignals);
    QMetaObject::invokeMethod(m_page, "downloadLatest");
    QCOMPARE(download.count(), 1);
    QDir folder(m_world->drive + QLatin1Char('/') + softwareDir);
    QCOMPARE(folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), left);
}

void TestSoftListPage::resize()
{
    QVERIFY(m_world->setUp(m_standin.baseUrl()));
    QVERIFY(openPage());
    m_page->resize(1024, 700);
    QTRY_COMPARE(m_page->findChild<QWidget*>("qrxtoolbox")->geometry(), QRect(0, 0, 1024, 40));
    QCOMPARE(m_page->findChild<QWidget*>("stackedWidget")->geometry(), QRect(0, 40, 1024, 660));
    QTableView* upgradable = table("qrxtableview_alllist");
    QCOMPARE(upgradable->geometry(), QRect(0, 0, 1024, 610));
    QCOMPARE(upgradable->columnWidth(3), 1024 * 244 / 1024 + 1);
    QCOMPARE(table("qrxtableview_updatelist")->columnWidth(2), 1024 * 524 / 1024 + 1);
    QWidget* bar = m_page->findChild<QWidget*>("bottombar_alllist");
    QCOMPARE(bar->width(), 1024);
    QCOMPARE(bar->y(), int(660 - 1.3 * bar->height()));
}

void TestSoftListPage::pageGoesWhileWorkerRuns()
{
    QVERIFY(m_world->setUp(m_standin.baseUrl()));
    // The first query hangs, and would time out, only after an hour: a page
    // that waited for it instead of stopping it hangs the test.
    SoftQuery::setTimeoutOverride(3600);
    QVERIFY(m_standin.setFault("queryLatestPublicSofts", "stall", "3600000", 1));
    auto* page = new CSoftList;
    QSignalSpy status(page, &CSoftList::statusBarSignals);
    QTRY_VERIFY_WITH_TIMEOUT(m_standin.requestLog().size() == 1, 60000);
    QVERIFY(page->isRefreshing());
    QThread* worker = page->findChild<QThread*>();
    QVERIFY(worker);
    QSignalSpy finished(worker, &QThread::finished);

    delete page; // stops the worker and waits for it
    QCOMPARE(finished.count(), 1);
    // Whatever the worker queued for the page is handled (and dropped) now.
    QCoreApplication::processEvents();
    QCOMPARE(status.count(), 0);
    // It stopped before the next step: nothing more was asked.
    QCOMPARE(m_standin.requestLog().size(), 1);
}

// Every refresh that leaves nothing to upgrade says so: the first one, and
// the one that follows a download.
void TestSoftListPage::nothingToUpgradeSaysSo()
{
    QFile demo(StandinProcess::demoDataPath());
    QVERIFY(demo.open(QIODevice::ReadOnly));
    const QJsonObject demoData = QJsonDocument::fromJson(demo.readAll()).object();
    QJsonObject data = demoData;
    QJsonObject software = data.value("software").toObject();
    for (const char* kind : {"diagnostic", "public", "mobileApps"})
        software.insert(kind, QJsonArray());
    data.insert("software", software);
    QVERIFY(m_standin.loadData(data));
    struct Restore
    {
        StandinProcess& standin;
        QJsonObject data;
        ~Restore() { standin.loadData(data); }
    } restore{ m_standin, demoData };

    QVERIFY(m_world->setUp(m_standin.baseUrl()));
    ModalBoxWatcher watcher;
    answerBoxes(&watcher, 2);
    QVERIFY(openPage());
    QCOMPARE(m_boxes.size(), 1);
    QSignalSpy status(m_page, &CSoftList::statusBarSignals);
    m_page->refreshDiag(); // what closing the download dialog does
    QVERIFY(status.wait(60000));
    QCOMPARE(status.first().at(0).toInt(), 0);
    QVERIFY(watcher.waitAllAnswered());
    QCOMPARE(m_boxes.size(), 2);
    for (const Box& box : qAsConst(m_boxes)) {
        QCOMPARE(box.title, QStringLiteral("提示"));
        QCOMPARE(box.text, QStringLiteral("无软件需要升级，所有软件已是最新"));
        QCOMPARE(box.icon, QMessageBox::Warning);
    }
    QVERIFY(m_page->upgradableList.isEmpty());
}

QTEST_MAIN(TestSoftListPage)
#include "tst_softlistpage.moc"
