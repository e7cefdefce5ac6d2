// The main window's pages, title, sizes and status bar, without a server.
#include "cdownload.h"
#include "clogin.h"
#include "credentialstore.h"
#include "csoftlist.h"
#include "csoftlist4oldweb.h"
#include "cudisksearch.h"
#include "mainwindow.h"
#include "programconfig.h"
#include "tavroresources.h"

#include "memorycredentialbackend.h"
#include "modalboxwatcher.h"
#include "tempinstallroot.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QThread>
#include <QtTest>

#include <cstring>

namespace {
// Reads a UTF-8 literal into a QString, so the Chinese texts written in this source compare equal
// to the strings the window shows.
QString u(const char* text) { return QString::fromUtf8(text); }

// A list page asks the product site as soon as it is built; with no server
// here it reports the failure in a box, which this closes as it shows.
class ListPageBoxCloser : public QObject
{
public:
    // Starts polling every 20 ms as soon as it is built. As a member of the test object, it keeps
    // running for the whole run and needs no call from the tests.
    ListPageBoxCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Only boxes whose parent widget is a list page are answered. Other modal widgets,
            // such as the disk prompt in severalDisksChosenBeforeShow, are left for that test's
            // own ModalBoxWatcher.
            if (box && qobject_cast<CSoftList*>(box->parentWidget()))
                box->done(QMessageBox::Ok);
        });
        m_timer.start(20);
    }

private:
    // Held by value, so the polling stops when the closer is destroyed together with the test
    // object.
    QTimer m_timer;
};
// Finds a label anywhere in the window by its object name and returns its text. The label must
// exist, because the pointer is used without a check.
QString label(MainWindow& w, const char* name) { return w.findChild<QLabel*>(QLatin1String(name))->text(); }
} // namespace

// The members live for the whole run. init and cleanup give each test function its own install
// root and an empty list of removable drives.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void startsOnLoginPage();
    void webServicePageAndBack();
    void oldWebPage();
    void statusBarCount();
    void udiskLabel();
    void severalDisksChosenBeforeShow();
    void downloadDialogGetsAccount();
    void programTranslation_data();
    void programTranslation();

private:
    // Installed as the credential backend in initTestCase, so every window built here stores and
    // reads accounts in this in-memory backend.
    MemoryCredentialBackend m_keyring;
    // Recreated in init and dropped in cleanup, so no test sees files another test wrote under the
    // install root.
    QScopedPointer<TempInstallRoot> m_root;
    // Parent folder for the directories that udiskLabel and severalDisksChosenBeforeShow declare
    // as removable drives through TAVRO_REMOVABLE_DRIVES.
    QTemporaryDir m_usb;
    // Declared last among the members, so it is built after the others and closes list-page error
    // boxes in every test.
    ListPageBoxCloser m_listPageBoxes;
};

void TestMainWindow::initTestCase()
{
    initTavroResources();
    // Set once for all test functions. cleanupTestCase sets it back to null, so the store keeps no
    // pointer to m_keyring after the test object is gone.
    CredentialStore::setBackend(&m_keyring);
    QVERIFY(m_usb.isValid());
}

void TestMainWindow::cleanupTestCase()
{
    CredentialStore::setBackend(nullptr);
}

void TestMainWindow::init()
{
    m_root.reset(new TempInstallRoot);
    // An empty variable means no removable drives. The rescan that follows clears whatever disk
    // the previous test announced, so each window starts with the label for no disk found.
    qputenv("TAVRO_REMOVABLE_DRIVES", "");
    theUDiskSearch.searchUDisks();
}

void TestMainWindow::cleanup()
{
    m_root.reset();
    // Unset after each test, so a drive list set inside a test does not reach the next one.
    qunsetenv("TAVRO_REMOVABLE_DRIVES");
}

void TestMainWindow::startsOnLoginPage()
{
    MainWindow w;
    QVERIFY(w.loginPage());
    QCOMPARE(w.centralWidget(), static_cast<QWidget*>(w.loginPage()));
    // The login page gets a fixed 591x339 window. Equal minimum and maximum sizes mean it cannot
    // be resized.
    QCOMPARE(w.size(), QSize(591, 339));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QCOMPARE(w.windowTitle(), u("Tavro updrift 登陆"));
    QCOMPARE(w.statusBar()->height(), 18);
    QCOMPARE(label(w, "label_loginState"), u("未登陆"));
    QCOMPARE(label(w, "label_udisks"), u("未发现u盘"));
    // No count is shown until a list page reports one.
    QCOMPARE(label(w, "label_count"), QString());
    QVERIFY(!w.windowIcon().isNull());
    // The three labels in order: login state, disks, count.
    const QList<QLabel*> labels = w.statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(labels.size(), 3);
}

void TestMainWindow::webServicePageAndBack()
{
    MainWindow w;
    // Shown so the window runs as a top-level widget while its central widget is swapped.
    w.show();
    // A QPointer turns null when its object is destroyed. This lets the test wait for the old
    // login page's deferred deletion without keeping a dangling pointer.
    QPointer<CLogin> firstLogin = w.loginPage();
    // Value 0 picks the web-service list page (CSoftList). oldWebPage shows that 1 picks the
    // old-web page and that any other value keeps the login page.
    w.loginDone(0);
    QVERIFY(w.softList());
    QVERIFY(!w.loginPage());
    QCOMPARE(w.centralWidget(), static_cast<QWidget*>(w.softList()));
    QCOMPARE(w.windowTitle(), u("软件列表/") + w.softList()->diagSoftLangName());
    QCOMPARE(label(w, "label_loginState"), u("已登陆"));
    // After login the fixed size is lifted: the minimum becomes 800x600 and the maximum is
    // unbounded.
    QCOMPARE(w.minimumSize(), QSize(800, 600));
    QCOMPARE(w.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QTRY_VERIFY(firstLogin.isNull()); // deleted once the event loop ran

    // A count is set before logging off, to show that the count label is not cleared on the way
    // back to the login page.
    w.onStatusBarChanged(4);
    QPointer<CSoftList> list = w.softList();
    // Emitting the list page's signal directly plays the log-off without any server exchange.
    emit list->loginOffSignals();
    QVERIFY(w.loginPage());
    QVERIFY(w.loginPage() != firstLogin);
    QVERIFY(!w.softList());
    QCOMPARE(w.centralWidget(), static_cast<QWidget*>(w.loginPage()));
    // Returning to the login page restores the fixed login size, not just the title and the state
    // label.
    QCOMPARE(w.size(), QSize(591, 339));
    QCOMPARE(w.windowTitle(), u("Tavro updrift 登陆"));
    QCOMPARE(label(w, "label_loginState"), u("未登陆"));
    QCOMPARE(label(w, "label_count"), u("需要更新的软件个数为：4")); // keeps the last count
    // The old list page is also deleted later rather than at once, so its QPointer only turns null
    // after the event loop runs.
    QTRY_VERIFY(list.isNull());

    // Each login gets a fresh list page.
    w.loginDone(0);
    QVERIFY(w.softList());
    // The new list page is checked against the one that was logged off from.
    QVERIFY(w.softList() != list.data());
}

void TestMainWindow::oldWebPage()
{
    MainWindow w;
    // Value 1 builds the old-web list page. The other two page accessors stay null, so only one
    // page is held at a time.
    w.loginDone(1);
    QVERIFY(w.softList4oldweb());
    QVERIFY(!w.softList());
    QVERIFY(!w.loginPage());
    QCOMPARE(w.centralWidget(), static_cast<QWidget*>(w.softList4oldweb()));
    QCOMPARE(w.windowTitle(), u("软件列表/") + w.softList4oldweb()->diagSoftLangName());
    QCOMPARE(label(w, "label_loginState"), u("已登陆"));

    // Any other value only lifts the fixed size.
    MainWindow other;
    // Value 7 is neither 0 nor 1. The window keeps its login page and title, yet its size limits
    // change to those of a list page.
    other.loginDone(7);
    QVERIFY(other.loginPage());
    QCOMPARE(other.windowTitle(), u("Tavro updrift 登陆"));
    QCOMPARE(other.minimumSize(), QSize(800, 600));
}

void TestMainWindow::statusBarCount()
{
    MainWindow w;
    w.loginDone(0);
    // The signal is emitted directly on the list page. The window's slot rewrites the count label
    // with the number it carries.
    emit w.softList()->statusBarSignals(12);
    QCOMPARE(label(w, "label_count"), u("需要更新的软件个数为：12"));
    // Zero still produces a full count text rather than clearing the label.
    emit w.softList()->statusBarSignals(0);
    QCOMPARE(label(w, "label_count"), u("需要更新的软件个数为：0"));
}

void TestMainWindow::udiskLabel()
{
    MainWindow w;
    QCOMPARE(label(w, "label_udisks"), u("未发现u盘"));
    const QString disk = m_usb.filePath("stick");
    // The directory must exist on disk before it is named as a drive.
    QVERIFY(QDir().mkpath(disk));
    qputenv("TAVRO_REMOVABLE_DRIVES", QFile::encodeName(disk));
    theUDiskSearch.searchUDisks(); // announces the disk; the window shows it
    // The label lists each disk path followed by a semicolon. With one disk this gives the path
    // plus a single ';'.
    QCOMPARE(label(w, "label_udisks"), disk + ';');

    MainWindow second; // found at start
    // A window built after the search already knows the disk from its construction, without a new
    // announcement.
    QCOMPARE(label(second, "label_udisks"), disk + ';');
}

void TestMainWindow::severalDisksChosenBeforeShow()
{
    const QString a = m_usb.filePath("a"), b = m_usb.filePath("b");
    QVERIFY(QDir().mkpath(a) && QDir().mkpath(b));
    // Two drives are joined with ':' in the variable. With more than one disk, the window asks
    // which to use while it is being constructed.
    qputenv("TAVRO_REMOVABLE_DRIVES", QFile::encodeName(a + ':' + b));
    theUDiskSearch.searchUDisks();

    // The watcher must be armed before MainWindow is constructed, because both prompts appear
    // inside the constructor.
    ModalBoxWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Ok);
    watcher.answerDialog([b](QDialog* dialog) {
        auto* box = dialog->findChild<QComboBox*>(QStringLiteral("comboBox_UDisk"));
        // The disk dialog's combo box is set by text to the second folder, then accepted. The
        // label then shows only that disk.
        box->setCurrentIndex(box->findText(b));
        dialog->accept();
    });
    MainWindow w;
    QVERIFY(watcher.waitAllAnswered());
    // The order is fixed: first a message box, then the CUDisk dialog with the combo box.
    QCOMPARE(watcher.seen().at(0).className, QString("QMessageBox"));
    QCOMPARE(watcher.seen().at(1).className, QString("CUDisk"));
    QCOMPARE(label(w, "label_udisks"), b + ';');
}

void TestMainWindow::downloadDialogGetsAccount()
{
    MainWindow w;
    w.loginDone(0);
    // Each login creates a new list page, so the pointer must be taken after loginDone.
    CSoftList* list = w.softList();
    // The page's first refresh writes these buffers from its worker: set
    // them once it is over.
    for (QThread* refresh : list->findChildren<QThread*>())
        QTRY_VERIFY_WITH_TIMEOUT(!refresh->isRunning(), 60000);
    // The list page keeps cc and token as char buffers. qstrcpy writes them with a terminating
    // null byte.
    qstrcpy(list->cc, "100200300");
    qstrcpy(list->token, "5f0c3d1e9a7b4c2d8e6f1a3b5c7d9e0f");
    std::memset(list->serialNo, 'x', sizeof list->serialNo); // no terminator: the copy must stop
    QByteArray cc, token, serial;
    Qt::WindowFlags flags;
    bool modal = false;
    ModalBoxWatcher watcher;
    // The dialog's fields are copied while it is still open, because it is rejected right after
    // and does not outlive the slot.
    watcher.answerDialog([&](QDialog* dialog) {
        auto* d = qobject_cast<CDownload*>(dialog);
        QVERIFY(d);
        cc = d->cc;
        token = d->token;
        serial = d->serialNo;
        flags = d->windowFlags();
        modal = d->isModal();
        d->reject();
    });
    // Emitting the list page's download signal makes the window open the CDownload dialog modally
    // and pass it the page's account buffers.
    emit list->downloadSignals();
    QVERIFY(watcher.waitAllAnswered());
    QCOMPARE(watcher.seen().at(0).className, QString("CDownload"));
    QCOMPARE(cc, QByteArray("100200300"));
    QCOMPARE(token, QByteArray("5f0c3d1e9a7b4c2d8e6f1a3b5c7d9e0f"));
    // serialNo was filled to its end with no null byte. The dialog's copy still holds exactly 259
    // bytes, so the length of the copy is bounded and does not depend on finding a terminator.
    QCOMPARE(serial, QByteArray(259, 'x'));
    // The download dialog can be minimized and maximized, unlike the fixed-size login window.
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    QVERIFY(modal);
    QVERIFY(!w.findChild<CDownload*>()); // gone when the slot returned
}

void TestMainWindow::programTranslation_data()
{
    QTest::addColumn<QString>("langId");
    QTest::addColumn<QString>("file"); // what got loaded; empty: no translator
    // For this id, installProgramTranslation returns null and source texts pass through
    // untranslated.
    QTest::newRow("source language") << "1002" << "";
    QTest::newRow("english") << "1001" << "en";
    // The region is looked for in upper case, as in the file name written below.
    QTest::newRow("traditional chinese: upper-case region") << "1003" << "zh_TW";
    // Ids without a file of their own, and an absent id, fall back to the English file.
    QTest::newRow("german missing: english") << "4" << "en";
    QTest::newRow("dutch: english") << "13" << "en";
    QTest::newRow("absent: english") << "" << "en";
}

void TestMainWindow::programTranslation()
{
    QFETCH(QString, langId);
    QFETCH(QString, file);
    // The files are looked up below the working directory, not the program's folder.
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkpath("languages"));
    // Both copies come from the built English file, so the zh_TW row also translates into English.
    // Only the file path tells the two rows apart.
    const QString built = QCoreApplication::applicationDirPath() + "/languages/TavroMekorupdate_en.qm";
    QVERIFY(QFile::copy(built, work.filePath("languages/TavroMekorupdate_en.qm")));
    QVERIFY(QFile::copy(built, work.filePath("languages/TavroMekorupdate_zh_TW.qm")));
    const QString before = QDir::currentPath();
    // The working directory is changed only around the call and restored at once, because lookup
    // is relative to it and later tests expect the old directory.
    QVERIFY(QDir::setCurrent(work.path()));
    QTranslator* translator = installProgramTranslation(langId);
    QDir::setCurrent(before);

    if (file.isEmpty()) {
        QVERIFY(!translator);
        QCOMPARE(QCoreApplication::translate("tavroupdate", "未登陆"), u("未登陆"));
        return;
    }
    QVERIFY(translator);
    // The path shows which file was loaded, since both files hold the same texts.
    QVERIFY(translator->filePath().endsWith("/languages/TavroMekorupdate_" + file + ".qm"));
    QCOMPARE(QCoreApplication::translate("tavroupdate", "未登陆"), QString("Not signed in"));
    // The caller owns the returned translator. It is removed and deleted, so the next row starts
    // with no translation installed.
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
