// The login page's road through the old web service ("Other Products")
// against the stand-in: serial numbers per product class, the pick list,
// refusals and network failures, and what is stored afterwards.
#include "clogin.h"
#include "cmyqhttp.h"
#include "credentialstore.h"
#include "installroot.h"
#include "installroottrust.h"
#include "currentvalues.h"
#include "memorycredentialbackend.h"
#include "qrxcheckbox.h"
#include "qrxlineedit.h"
#include "qrxsettings.h"
#include "storedsettings.h"
#include "tavroresources.h"

#include "../catalogue/oldweb_fixture.h"
#include "modalboxwatcher.h"
#include "standinprocess.h"
#include "tempinstallroot.h"
#include "machineskip.h"
#include "updatelink.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include <grp.h>
#include <unistd.h>

using namespace OldWebFixture;

using StoredSettings::stored;

namespace {

// Reads a UTF-8 literal, so the Chinese warning texts in the table compare equal to the boxes'
// texts.
QString u(const char* text) { return QString::fromUtf8(text); }

} // namespace

// Talks to a local HTTP server process started once with the old-web fixture data. Each test gets
// a fresh keyring and install root, and the server is reset before each test.
class TestOldWebLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void productClasses_data();
    void productClasses();
    void vehicleFolders();
    void roads_data();
    void roads();
    void buttonDisabledWhileWaiting();
    void linkedUpdateFolder_data();
    void linkedUpdateFolder();

private:
    // Builds a new login page, deleting any previous one through m_page. It chooses the "Other
    // Products" route and fills in the name, the password and the remember tick.
    CLogin* page(const QString& user, const QString& password, bool remember);

    // Started once in initTestCase with OldWebFixture's data. roads and buttonDisabledWhileWaiting
    // set faults on it, and its request log is read through oldWebRequests.
    StandinProcess m_standin;
    // A new backend for each test, so CredentialStore::exists in roads only sees accounts stored
    // by that row.
    QScopedPointer<MemoryCredentialBackend> m_keyring;
    QScopedPointer<TempInstallRoot> m_root;
    // Owns the page under test. cleanup destroys it first, before the install root and the
    // credential backend it may use go away.
    QScopedPointer<CLogin> m_page;
};

void TestOldWebLogin::initTestCase()
{
    initTavroResources();
    QVERIFY2(m_standin.start(data()), qPrintable(m_standin.errorString()));
    // The server listens on a port it picks itself, so the HTTP singleton is pointed at the
    // loopback address and that port.
    CMyQHttp::instance()->setHost(QString("127.0.0.1:%1").arg(m_standin.port()));
}

void TestOldWebLogin::init()
{
    m_keyring.reset(new MemoryCredentialBackend);
    CredentialStore::setBackend(m_keyring.data());
    m_root.reset(new TempInstallRoot);
    QVERIFY(m_standin.reset());
    // Known stale values are seeded, so each row can tell whether a login overwrote them or left
    // them. Refusals and network failures expect them unchanged.
    currentSerialNo = QStringLiteral("stale-serial");
    currentVehicleFolder = QStringLiteral("STALE\\");
    currentProductType = 0;
    // Cleared, so roads can see whether a login set the HTTP layer's serial number.
    CMyQHttp::instance()->setSerialNo(QString());
}

void TestOldWebLogin::cleanup()
{
    m_page.reset();
    m_root.reset();
    CredentialStore::setBackend(nullptr);
}

CLogin* TestOldWebLogin::page(const QString& user, const QString& password, bool remember)
{
    m_page.reset(new CLogin(nullptr));
    auto* combo = m_page->findChild<QComboBox*>("comboBox");
    // The product is chosen by its visible text, which sends the login down the old web service
    // route.
    combo->setCurrentIndex(combo->findText("Other Products"));
    m_page->findChild<QRXLineEdit*>("qrxlineedit_username")->setText(user);
    m_page->findChild<QRXLineEdit*>("qrxlineedit_password")->setText(password);
    m_page->findChild<QRXCheckBox*>("qrxcheckbox_remember")->setChecked(remember);
    return m_page.data();
}

void TestOldWebLogin::productClasses_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("productClass");
    // Every row here appends "0001". Only the leading digits decide the class, for example a
    // serial starting "98024" gives class 0.
    for (const char* p : { "98024", "98306", "98049", "98039", "98064", "98329" })
        QTest::newRow(p) << QString(p) + "0001" << 0;
    for (const char* p : { "98054", "98199", "98099", "98139", "98129", "98149", "98224", "98234", "98319" })
        QTest::newRow(p) << QString(p) + "0001" << 1;
    // A serial starting "98405", such as "984050000202", gives class 2.
    QTest::newRow("98405") << "984050000202" << 2;
    QTest::newRow("unknown") << "123450000505" << -1;
    // Four characters are too few to match any prefix, so the result is -1, the same as for an
    // unknown or empty serial.
    QTest::newRow("short") << "9805" << -1;
    QTest::newRow("empty") << "" << -1;
    // The five-character prefix alone is enough; no digits need to follow it.
    QTest::newRow("prefix exactly") << "98405" << 2;
}

void TestOldWebLogin::productClasses()
{
    QFETCH(QString, serial);
    QFETCH(int, productClass);
    QCOMPARE(CLogin::productClassOfSerial(serial), productClass);
}

void TestOldWebLogin::vehicleFolders()
{
    // Class 0, 1 and 2 each map to a vehicle folder. Any other class, including -1, gives an empty
    // string, which the unknown-prefix row in roads then shows as the stored folder.
    QCOMPARE(CLogin::vehicleFolderOfClass(0), QString("HUX\\VORNDALE\\VEHICLES\\"));
    QCOMPARE(CLogin::vehicleFolderOfClass(1), QString("HUX\\VEHICLES\\"));
    QCOMPARE(CLogin::vehicleFolderOfClass(2), QString("TAVROZALT\\DIAGNOSE\\VEHICLES\\"));
    QCOMPARE(CLogin::vehicleFolderOfClass(-1), QString());
    QCOMPARE(CLogin::vehicleFolderOfClass(3), QString());
}

void TestOldWebLogin::roads_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("pick");          // row answered in the pick list; -2: no pick list
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("box");       // the warning shown, or empty
    QTest::addColumn<QString>("serial");    // currentSerialNo afterwards
    QTest::addColumn<QString>("folder");    // currentVehicleFolder afterwards
    QTest::addColumn<bool>("accountStored");
    QTest::addColumn<QString>("storedSerial");

    // Columns after the fault: pick row, whether loginDone fires, the warning text, the serial and
    // folder afterwards, whether the account is stored, and the stored serial.
    QTest::newRow("one serial, class 0") << "oldone" << "old1234" << "" << -2 << true << "" << "980240000303"
                                         << "HUX\\VORNDALE\\VEHICLES\\" << true << "980240000303";
    QTest::newRow("one serial, class 1, escaped name")
        << OddUser << OddPassword << "" << -2 << true << "" << "980990000404" << "HUX\\VEHICLES\\" << true
        << "980990000404";
    // This account owns two serials, so the page asks with a pick list. The chosen row decides
    // both the serial and the folder.
    QTest::newRow("several, second chosen") << "twokinds" << "old1234" << "" << 1 << true << "" << "984050000202"
                                            << "TAVROZALT\\DIAGNOSE\\VEHICLES\\" << true << "984050000202";
    QTest::newRow("several, first chosen") << "twokinds" << "old1234" << "" << 0 << true << "" << "980540000101"
                                           << "HUX\\VEHICLES\\" << true << "980540000101";
    // Closing the pick list (-1) counts as having no product. Nothing is stored and the stale
    // values are overwritten with empty ones.
    QTest::newRow("pick list closed") << "twokinds" << "old1234" << "" << -1 << false
                                      << u("用户名下没有产品可以升级") << "" << "" << false << "";
    // The account is stored even though no serial came back. Only the serial field stays empty.
    QTest::newRow("no serial") << "nodevice" << "old1234" << "" << -2 << false << u("用户名下没有产品可以升级")
                               << "" << "" << true << "";
    // A serial with an unknown prefix is kept, stored and passed to the HTTP layer, but the folder
    // stays empty and loginDone does not fire.
    QTest::newRow("unknown prefix") << "stranger" << "old1234" << "" << -2 << false
                                    << u("不能升级该用户名下的产品，该产品序列号为：") + "123450000505"
                                    << "123450000505" << "" << true << "123450000505";
    // A refused password changes nothing stored, so the stale values seeded in init survive.
    QTest::newRow("refused") << "oldone" << "wrong" << "" << -2 << false
                             << u("用户名或者密码错误，或者选择的产品类型不一致") << "stale-serial" << "STALE\\"
                             << false << "";
    // Every fault mode gives the same network warning and leaves the stale values: a dropped
    // connection, an empty body, non-XML text and an unexpected XML root alike.
    QTest::newRow("no network") << "oldone" << "old1234" << "drop" << -2 << false << u("登录错误,网络有问题")
                                << "stale-serial" << "STALE\\" << false << "";
    QTest::newRow("empty reply") << "oldone" << "old1234" << "empty" << -2 << false << u("登录错误,网络有问题")
                                 << "stale-serial" << "STALE\\" << false << "";
    QTest::newRow("not XML") << "oldone" << "old1234" << "notxml" << -2 << false << u("登录错误,网络有问题")
                             << "stale-serial" << "STALE\\" << false << "";
    QTest::newRow("other root") << "oldone" << "old1234" << "root" << -2 << false << u("登录错误,网络有问题")
                                << "stale-serial" << "STALE\\" << false << "";
    // A reply in GB2312 is decoded and handled like the UTF-8 ones, giving the class 0 result.
    QTest::newRow("GB2312 reply") << "oldone" << "old1234" << "gb2312" << -2 << true << "" << "980240000303"
                                  << "HUX\\VORNDALE\\VEHICLES\\" << true << "980240000303";
}

void TestOldWebLogin::roads()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, fault);
    QFETCH(int, pick);
    QFETCH(bool, loggedIn);
    QFETCH(QString, box);
    QFETCH(QString, serial);
    QFETCH(QString, folder);
    QFETCH(bool, accountStored);
    QFETCH(QString, storedSerial);

    // The fault applies only to the ncpCheckUser operation and lasts until the reset in the next
    // init.
    if (!fault.isEmpty())
        QVERIFY(m_standin.setFault("ncpCheckUser", fault));
    CLogin* login = page(user, password, true);
    QSignalSpy done(login, SIGNAL(loginDone(int)));
    AskedRequests asked;
    QVERIFY(asked.isValid());
    QStringList shown;
    QStringList picks;
    ModalBoxWatcher watcher;
    // The pick list is answered only in rows that expect one. done(pick) returns the chosen row,
    // or -1 to close it.
    if (pick != -2)
        watcher.answerDialog([&](QDialog* d) {
            // The list's names are read before answering, to check which serials were offered in
            // what order.
            auto* view = d->findChild<QAbstractItemView*>();
            if (view)
                for (int r = 0; r < view->model()->rowCount(); ++r)
                    picks << view->model()->index(r, 0).data().toString();
            d->done(pick);
        });
    if (!box.isEmpty())
        watcher.answerDialog([&](QDialog* d) {
            // Any warning must be a plain-text warning box with the expected title.
            auto* m = qobject_cast<QMessageBox*>(d);
            QVERIFY(m);
            shown << m->text();
            QCOMPARE(m->icon(), QMessageBox::Warning);
            QCOMPARE(m->windowTitle(), u("提示"));
            QCOMPARE(m->textFormat(), Qt::PlainText);
            d->done(0);
        });
    login->findChild<QPushButton*>("pushButton_ok")->click();
    QVERIFY(watcher.waitAllAnswered());

    // The "Other Products" choice sets the product type, whatever the outcome of the request.
    QCOMPARE(currentProductType, 5);
    QCOMPARE(done.count(), loggedIn ? 1 : 0);
    if (loggedIn)
        QCOMPARE(done.at(0).at(0).toInt(), 1);
    QCOMPARE(shown, box.isEmpty() ? QStringList() : QStringList{ box });
    if (pick != -2)
        QCOMPARE(picks, QStringList({ "980540000101", "984050000202" }));
    QCOMPARE(currentSerialNo, serial);
    QCOMPARE(currentVehicleFolder, folder);
    // The HTTP layer gets the serial when the login succeeds, or when an unknown-prefix serial is
    // stored. Otherwise it keeps the empty value set in init.
    QCOMPARE(CMyQHttp::instance()->serialNo(), loggedIn || !storedSerial.isEmpty() ? serial : QString());
    QCOMPARE(stored("OrbelUserName"), accountStored ? user : QString());
    QCOMPARE(stored("OrbelUserSN"), storedSerial);
    QCOMPARE(stored("OrbelUserPassword"), QString()); // never in clear
    // The password goes only to the credential store, under the typed account name.
    QCOMPARE(CredentialStore::exists(user), accountStored);
    // The OK button is enabled again after every outcome, including refusals and network failures.
    QVERIFY(login->findChild<QPushButton*>("pushButton_ok")->isEnabled());

    // The program asked once, for the typed account, nothing else. A request
    // the server drops unanswered, Qt's HTTP layer sends again on a new
    // connection, as often as the timing of the close lets it (three times
    // more at most), so the server may see it more than once.
    QCOMPARE(asked.list(), QStringList{ "_getSerialNoByNamePw" });
    const QList<QJsonObject> log = oldWebRequests(m_standin);
    if (fault == "drop")
        QVERIFY2(log.size() >= 1 && log.size() <= 4, qPrintable(QString::number(log.size())));
    else
        QCOMPARE(log.size(), 1);
    for (const QJsonObject& entry : log) {
        QCOMPARE(entry.value("op").toString(), QString("ncpCheckUser"));
        QCOMPARE(entry.value("params").toObject().value("_nm").toString(), user);
    }
}

void TestOldWebLogin::buttonDisabledWhileWaiting()
{
    // A short 800 ms time-out ends the stalled request quickly. It is set back at the line after
    // waitAllAnswered, before the checks that would return early on failure.
    CMyQHttp::setSyncTimeoutMs(800);
    // The server holds the reply for an hour, far past 800 ms, so only the client's time-out can
    // end the wait.
    QVERIFY(m_standin.setFault("ncpCheckUser", "stall", "3600000", 1)); // until the next reset
    CLogin* login = page("oldone", "old1234", false);
    auto* ok = login->findChild<QPushButton*>("pushButton_ok");
    AskedRequests asked;
    QVERIFY(asked.isValid());
    bool disabledMeanwhile = false;
    // The callback runs while the first login is still waiting. It records whether the button was
    // disabled and starts a second login, which must neither send a request nor open a box.
    OldWebFixture::OnceWaiting whileWaiting([&] {
        disabledMeanwhile = !ok->isEnabled();
        login->onlogin(); // a second login while the first waits does nothing
    });
    QStringList shown;
    ModalBoxWatcher watcher;
    // Any dialog is answered. Message boxes are recorded, so a second box from the nested login
    // would show up in the comparison.
    watcher.answerDialog([&](QDialog* d) {
        if (auto* m = qobject_cast<QMessageBox*>(d))
            shown << m->text();
        d->done(0);
    });
    QSignalSpy done(login, SIGNAL(loginDone(int)));
    ok->click();
    QVERIFY(watcher.waitAllAnswered());
    CMyQHttp::setSyncTimeoutMs(CMyQHttp::DefaultSyncTimeoutMs);
    QVERIFY(disabledMeanwhile);
    QVERIFY(ok->isEnabled());
    QCOMPARE(shown, QStringList{ u("登录错误,网络有问题") }); // the time-out
    QCOMPARE(done.count(), 0);
    // One request, which the stalled server may or may not have read before
    // the time-out closed the connection.
    QCOMPARE(asked.list(), QStringList{ "_getSerialNoByNamePw" });
    // At most one request reached the server, so the nested login sent nothing.
    QVERIFY(oldWebRequests(m_standin).size() <= 1);
}

void TestOldWebLogin::linkedUpdateFolder_data()
{
    QTest::addColumn<int>("kind");    // UpdateLink::Kind
    QTest::addColumn<QString>("box"); // the warning shown, or empty
    // When the link is the user's own and points to a folder only its owner can write, the login
    // goes through as if the update folder were a plain directory.
    QTest::newRow("own link to an owner-only folder") << int(UpdateLink::OwnFolder) << "";
    // The reason in the interface's language, Chinese here.
    QTest::newRow("to a folder others can write") << int(UpdateLink::FolderOthersWrite)
                                                  << u("它是指向所有用户都能写入的文件夹的符号链接");
    QTest::newRow("to a folder its group can write") << int(UpdateLink::FolderAsMkdirMakes)
                                                     << u("它是指向组 %1 能写入的文件夹的符号链接，而该组不只属于您");
    QTest::newRow("another user's link") << int(UpdateLink::LinkOfAnotherUser) << u("它是属于其他用户的符号链接");
    QTest::newRow("to a file") << int(UpdateLink::NotAFolder) << u("它是指向非文件夹的符号链接");
}

void TestOldWebLogin::linkedUpdateFolder()
{
    QFETCH(int, kind);
    QFETCH(QString, box);
    // Replaces the update folder with a symbolic link of the row's kind. A non-empty failure means
    // this machine cannot build that link, and the row is skipped.
    const UpdateLink link(UpdateLink::Kind(kind), InstallRoot::updateFolder());
    if (!link.failure().isEmpty())
        TAVRO_MACHINE_SKIP(link.failure());
    // The folder's group is shared with another user.
    InstallRootTrust::setGroupLookup([](quint32, QVector<quint32>* members, QVector<quint32>* primaryOf) {
        primaryOf->append(quint32(::geteuid()));
        members->append(4242);
        return true;
    });
    // A shared_ptr holding null with a custom deleter acts as a scope guard. The default lookup is
    // restored whenever the function returns, including early returns from failed checks.
    const std::shared_ptr<void> restore(nullptr, [](void*) { InstallRootTrust::setGroupLookup({}); });
    if (box.contains("%1")) {
        // The expected reason names the target's group: its name when getgrgid finds an entry,
        // otherwise its numeric id.
        const struct group* g = ::getgrgid(QFileInfo(link.target()).groupId());
        box = box.arg(g ? QString::fromLocal8Bit(g->gr_name) : QString::number(QFileInfo(link.target()).groupId()));
    }
    // The target's entries are taken before the login, to show that a refused link gets nothing
    // written into it.
    const QStringList before = link.entries();
    CLogin* login = page("oldone", "old1234", false);
    QSignalSpy done(login, SIGNAL(loginDone(int)));
    QStringList shown;
    ModalBoxWatcher watcher;
    watcher.answerDialog([&](QDialog* d) {
        auto* m = qobject_cast<QMessageBox*>(d);
        // A dialog that is not a message box is recorded by its class name, so an unexpected
        // dialog shows in the comparison.
        shown << (m ? m->text() : d->metaObject()->className());
        d->done(0);
    });
    login->findChild<QPushButton*>("pushButton_ok")->click();
    // In the accepted case no box opens and loginDone fires within click(), so the test checks at
    // once without waiting.
    if (box.isEmpty()) {
        // Through the user's link, as through a folder.
        QCOMPARE(shown, QStringList());
        QCOMPARE(done.count(), 1);
        QCOMPARE(currentSerialNo, QString("980240000303"));
        // The serial reply file is written through the link, into the folder it points to.
        QVERIFY(link.entries().contains(QLatin1String(CLogin::SerialReplyFile)));
        return;
    }
    // The box says why, not that the network failed; nothing is asked for
    // and nothing written where the link points.
    QVERIFY(watcher.waitAllAnswered());
    QCOMPARE(done.count(), 0);
    QCOMPARE(shown.size(), 1);
    // The text must begin with the login-error prefix, name the update folder and end with the
    // row's reason.
    QVERIFY2(shown.at(0).startsWith(u("登录错误：")) && shown.at(0).contains(InstallRoot::updateFolder())
                 && shown.at(0).endsWith(box),
             qPrintable(shown.at(0)));
    // The folder is checked before any request, so a refused link means the server saw nothing.
    QCOMPARE(oldWebRequests(m_standin).size(), 0);
    QCOMPARE(link.entries(), before);
}

QTEST_MAIN(TestOldWebLogin)
#include "tst_oldweblogin.moc"
