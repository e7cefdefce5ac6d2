// A newcomer's road: the main window signs in against the stand-in, driven
// with mouse and keyboard, and the real program starts and shows its login
// window.
#include "clogin.h"
#include "credentialstore.h"
#include "csoftlist.h"
#include "csoftlist4oldweb.h"
#include "cudisksearch.h"
#include "currentvalues.h"
#include "mainwindow.h"
#include "memorycredentialbackend.h"
#include "qrxcheckbox.h"
#include "qrxlineedit.h"
#include "qrxlistview.h"
#include "qrxsettings.h"
#include "storedsettings.h"
#include "tavroresources.h"

#include "../catalogue/listpage_fixture.h"
#include "modalboxwatcher.h"
#include "standinprocess.h"
#include "tempinstallroot.h"

#include <QComboBox>
#include <QSettings>
#include <QTableView>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

using StoredSettings::put;
using StoredSettings::stored;

namespace {

// Shorthand for the UTF-8 literals that the expected window texts need.
QString u(const char* text) { return QString::fromUtf8(text); }

} // namespace

class TestSignIn : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void signInWithKeyboardAndMouse();
    void programStartsOnLoginWindow();
    void signInToOldWeb();

private:
    // Started once for all tests with the demo data; its baseUrl and port point the program at it.
    StandinProcess m_standin;
    // Installed as the credential backend so remembered passwords are kept in this object's
    // memory.
    MemoryCredentialBackend m_keyring;
    // Empty directory that the tests present to the program as a removable drive.
    QTemporaryDir m_usb;
};

void TestSignIn::initTestCase()
{
    initTavroResources();
    // Cleared again in cleanupTestCase so CredentialStore no longer points at a member that dies
    // with the test object.
    CredentialStore::setBackend(&m_keyring);
    // On failure the message carries the process's own error text.
    QVERIFY2(m_standin.start(StandinProcess::demoDataPath()), qPrintable(m_standin.errorString()));
    QVERIFY(m_usb.isValid());
}

void TestSignIn::cleanupTestCase()
{
    CredentialStore::setBackend(nullptr);
}

void TestSignIn::signInWithKeyboardAndMouse()
{
    TempInstallRoot root;
    put("OrbelUserCenterSite", m_standin.baseUrl());
    put("OrbelProductSite", m_standin.baseUrl());
    // The variable must be set before searchUDisks runs, since the drive list is read during that
    // search.
    qputenv("TAVRO_REMOVABLE_DRIVES", QFile::encodeName(m_usb.path()));
    theUDiskSearch.searchUDisks();

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // One drive shows as its path followed by a single ';'.
    QCOMPARE(window.findChild<QLabel*>("label_udisks")->text(), m_usb.path() + ';');

    CLogin* page = window.loginPage();
    auto* user = page->findChild<QRXLineEdit*>("qrxlineedit_username");
    auto* pass = page->findChild<QRXLineEdit*>("qrxlineedit_password");
    auto* remember = page->findChild<QRXCheckBox*>("qrxcheckbox_remember");
    // The combo box starts on "TavroIV" without any input.
    QCOMPARE(page->findChild<QComboBox*>("comboBox")->currentText(), QString("TavroIV"));
    QTest::mouseClick(user, Qt::LeftButton);
    QTest::keyClicks(user, "demo");
    QTest::mouseClick(pass, Qt::LeftButton);
    QTest::keyClicks(pass, "demo1234");
    // Clicks 8 px from the left edge, vertically centred, to hit the check indicator rather than
    // only the text.
    QTest::mouseClick(remember, Qt::LeftButton, Qt::NoModifier, QPoint(8, remember->height() / 2));
    QVERIFY(remember->isChecked());
    QCOMPARE(user->text(), QString("demo"));

    // TavroIV: two devices; the user clicks the second row of the pick list.
    ModalBoxWatcher watcher;
    // The watcher hands over the pick-list dialog, and the callback clicks the centre of row 1,
    // the second device.
    watcher.answerDialog([](QDialog* dialog) {
        auto* view = dialog->findChild<QRXListView*>();
        const QRect r = view->visualRect(view->model()->index(1, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    });
    QTest::mouseClick(page->findChild<QPushButton*>("pushButton_ok"), Qt::LeftButton);
    QVERIFY(watcher.waitAllAnswered());
    // Exactly one dialog appears during sign-in.
    QCOMPARE(watcher.seen().size(), 1);

    QVERIFY(window.softList());
    // After sign-in the software list replaces the login page as the central widget.
    QCOMPARE(window.centralWidget(), static_cast<QWidget*>(window.softList()));
    QCOMPARE(window.windowTitle(), u("软件列表/") + window.softList()->diagSoftLangName());
    QCOMPARE(window.findChild<QLabel*>("label_loginState")->text(), u("已登陆"));
    QVERIFY(window.width() >= 800 && window.height() >= 600);
    // The chosen device's serial ends up both in the global currentSerialNo and in the stored
    // settings.
    QCOMPARE(currentSerialNo, QString("980490000302"));
    QCOMPARE(stored("OrbelUserSN"), QString("980490000302"));
    QCOMPARE(stored("OrbelUserCC"), QString("100200300"));

    // Log off: a fresh login page with the remembered account.
    emit window.softList()->loginOffSignals();
    QVERIFY(window.loginPage());
    QCOMPARE(window.loginPage()->findChild<QRXLineEdit*>("qrxlineedit_username")->text(), QString("demo"));
    QCOMPARE(window.loginPage()->findChild<QRXLineEdit*>("qrxlineedit_password")->text(), QString("demo1234"));
    QVERIFY(window.loginPage()->findChild<QRXCheckBox*>("qrxcheckbox_remember")->isChecked());
    // The window shrinks back to the login page's fixed size.
    QCOMPARE(window.size(), QSize(591, 339));
    // Unset so later tests don't inherit this drive.
    qunsetenv("TAVRO_REMOVABLE_DRIVES");
}

void TestSignIn::programStartsOnLoginWindow()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString png = root.filePath("window.png");
    // TAVRO_BINARY_DIR is fixed at compile time and names the build output directory.
    const QString bin = QStringLiteral(TAVRO_BINARY_DIR "/bin");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ORBEL_ROOT", root.path());
    env.insert("TAVRO_REMOVABLE_DRIVES", m_usb.path());
    env.insert("TAVRO_GRAB_WINDOW", png);
    // Removed so the child uses its default configuration under the fresh root rather than a path
    // inherited from this process.
    env.remove("TAVRO_CONFIG_FILE");
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(bin); // it reads ./languages from there
    program.start(bin + "/TavroDiag", QStringList());
    // The program is expected to write the grab file and quit on its own within 60 s.
    QVERIFY2(program.waitForFinished(60000), "the program did not quit after grabbing its window");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    const QImage image(png);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(591, 339)); // the login page's fixed size
    // The page's picture, not an empty window: many colours.
    QSet<QRgb> colours;
    // Samples every 7th pixel in both directions: for 591 × 339 that is 85 × 49 = 4165 points, and
    // more than 20 distinct colours must appear.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    QVERIFY(colours.size() > 20);
    // It started against the fresh root: settings.dat was created there, owner-only.
    const QFileInfo settings(root.filePath("settings.dat"));
    QVERIFY(settings.exists());
    // All group and other read and write bits must be clear, leaving only owner access.
    QCOMPARE(settings.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
}

void TestSignIn::signInToOldWeb()
{
    // The demo's road for "Other Products": a copy of the demo USB disk and
    // the old web service's host in a configuration of its own.
    TempInstallRoot root;
    QTemporaryDir usb;
    // Copies the demo USB tree so the test works on its own copy.
    QVERIFY(ListPageFixture::copyTree(ListPageFixture::demoUsbSource(), usb.path()));
    const QString config = root.filePath("config.ini");
    {
        QSettings ini(config, QSettings::IniFormat);
        ini.setValue("/website/services", QString("127.0.0.1:%1").arg(m_standin.port()));
    }
    qputenv("TAVRO_CONFIG_FILE", QFile::encodeName(config));
    qputenv("TAVRO_REMOVABLE_DRIVES", QFile::encodeName(usb.path()));
    theUDiskSearch.searchUDisks();

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CLogin* page = window.loginPage();
    auto* combo = page->findChild<QComboBox*>("comboBox");
    // findText returns -1 if the entry is missing, which would clear the selection and make the
    // later checks fail.
    combo->setCurrentIndex(combo->findText("Other Products"));
    auto* user = page->findChild<QRXLineEdit*>("qrxlineedit_username");
    auto* pass = page->findChild<QRXLineEdit*>("qrxlineedit_password");
    // Clears any text already in the fields before typing the old web account.
    user->clear();
    pass->clear();
    QTest::keyClicks(user, "oldweb");
    QTest::keyClicks(pass, "old1234");

    // Two devices of two product classes: the first is a "HUX\VEHICLES\" one.
    ModalBoxWatcher watcher;
    watcher.answerDialog([](QDialog* dialog) {
        auto* view = dialog->findChild<QRXListView*>();
        // Row 0 is the device whose folder is "HUX\VEHICLES\".
        const QRect r = view->visualRect(view->model()->index(0, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    });
    QTest::mouseClick(page->findChild<QPushButton*>("pushButton_ok"), Qt::LeftButton);
    QVERIFY(watcher.waitAllAnswered());

    CSoftList4oldweb* list = window.softList4oldweb();
    QVERIFY(list);
    QCOMPARE(window.centralWidget(), static_cast<QWidget*>(list));
    QCOMPARE(window.windowTitle(), u("软件列表/English"));
    QCOMPARE(currentSerialNo, QString("980540000101"));
    QCOMPARE(currentVehicleFolder, QString("HUX\\VEHICLES\\"));
    // The list must report that it has finished loading before its tables are counted.
    QVERIFY(list->listsLoaded);
    // The three lists, with history versions behind the diagnostic ones.
    QCOMPARE(list->findChild<QTableView*>("qrxtableview_alllist")->model()->rowCount(), 4);
    QCOMPARE(list->findChild<QTableView*>("qrxtableview_updatelist")->model()->rowCount(), 7);
    QCOMPARE(list->findChild<QTableView*>("qrxtableview_diaglist")->model()->rowCount(), 5);
    // The history map holds two versions for this key.
    QCOMPARE(list->historyMap.value("BMW").size(), 2);
    // The count label shows 4, matching the rows of the all-items table.
    QVERIFY(window.findChild<QLabel*>("label_count")->text().contains("4"));
    // The screenshot is written to the system temp directory; save returns false if writing fails.
    QVERIFY(window.grab().save(QDir::temp().filePath("oldweb-signin.png")));

    emit list->loginOffSignals();
    QVERIFY(window.loginPage());
    qunsetenv("TAVRO_REMOVABLE_DRIVES");
    // Both variables are unset so later tests start from the defaults.
    qunsetenv("TAVRO_CONFIG_FILE");
}

QTEST_MAIN(TestSignIn)
#include "tst_signin.moc"
