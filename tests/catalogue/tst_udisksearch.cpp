// The USB-disk finder over fake drives ($TAVRO_REMOVABLE_DRIVES), its choice
// dialog, what worker threads see, and the mountinfo scan of the platform
// layer.
#include "cudisk.h"
#include "cudisksearch.h"
#include "devicefolders.h"
#include "modalboxwatcher.h"
#include "removabledrives.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <functional>

// Drives CUDiskSearch, its CUDisk choice dialog and RemovableDrives through Qt Test slots, faking
// plugged drives by setting TAVRO_REMOVABLE_DRIVES to a colon-joined list of folders under a
// temporary directory. init and cleanup run around every slot, so each slot starts with a fresh
// folder, the same drive list and no free-space hook. ModalBoxWatcher records the message box and
// dialog a choice among several drives raises, and answers them from queued callbacks. inWorker
// runs a call on a separate thread to show that only the GUI thread ever asks the user. The
// mountinfo parser is checked against a fake device tree whose disks carry a removable flag.
class TestUDiskSearch : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void mountInfoScan();
    void environmentList();

    void noDrive();
    void oneDriveThenASecond();
    void severalDrivesDialogClosed();
    void dialogForm();
    void workerNeverAsks();
    void noChooserNeverAsks();
    void removedChosenDriveIsNoticed();
    void removedOnlyDriveIsNoticed();
    void freeSpace_data();
    void freeSpace();
    void processWideFinder();

private:
    QString makeDrive(const QString& name);
    void plug(const QStringList& drives);
    template <class T>
    static T inWorker(const std::function<T()>& work);

    // Owned: made in init and deleted in cleanup, so every drive folder made by makeDrive
    // disappears between slots.
    QTemporaryDir* m_dir = nullptr;
};

void TestUDiskSearch::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    // Every slot starts from the same drive list; plug replaces it, and cleanup unsets it again.
    qputenv("TAVRO_REMOVABLE_DRIVES", "");
}

void TestUDiskSearch::cleanup()
{
    // The freeSpace slot installs a lambda that captures its locals by reference, so the hook must
    // be reset before those locals are gone.
    RemovableDrives::setFreeSpaceHook(RemovableDrives::FreeSpaceHook());
    qunsetenv("TAVRO_REMOVABLE_DRIVES");
    delete m_dir;
    m_dir = nullptr;
}

// A drive is only a folder that exists. environmentList shows that a listed path with no folder
// behind it is dropped.
QString TestUDiskSearch::makeDrive(const QString& name)
{
    const QString path = m_dir->filePath(name);
    QDir().mkpath(path);
    return path;
}

// The list is read when a finder searches, so oneDriveThenASecond plugs a second drive and then
// calls searchUDisks.
void TestUDiskSearch::plug(const QStringList& drives)
{
    qputenv("TAVRO_REMOVABLE_DRIVES", QFile::encodeName(drives.join(':')));
}

// Blocks until the work has run on a new QThread, so the call sees a thread other than the GUI one
// while the locals it captures by reference stay alive. T must be default-constructible, because
// result starts value-initialised.
template <class T>
T TestUDiskSearch::inWorker(const std::function<T()>& work)
{
    T result{};
    QThread* thread = QThread::create([&] { result = work(); });
    thread->start();
    thread->wait();
    delete thread;
    return result;
}

void TestUDiskSearch::mountInfoScan()
{
    QTemporaryDir sys;
    auto device = [&](const QString& disk, const char* removable, const QStringList& parts) {
        QVERIFY(QDir().mkpath(sys.filePath(disk)));
        QFile f(sys.filePath(disk + "/removable"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(removable);
        for (const QString& p : parts)
            QVERIFY(QDir().mkpath(sys.filePath(disk + "/" + p)));
    };
    // sda is a fixed disk (removable 0) with two partitions, sdb is removable with one partition,
    // and sdc is removable with no partitions, so it is mounted whole.
    device("sda", "0\n", { "sda1", "sda2" });
    device("sdb", "1\n", { "sdb1" });
    device("sdc", "1\n", {});

    // Only two mount points are expected back: sdb1's, with \040 turned into a space, and sdc's
    // /mnt/whole. The bind of a sub-folder, tmpfs, both sda partitions, the repeat of /mnt/whole/
    // with a trailing slash and the broken line are all left out.
    const QByteArray mountInfo =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 8:17 / /media/user/MY\\040STICK rw,nosuid shared:20 - vfat /dev/sdb1 rw\n"
        "41 22 8:32 / /mnt/whole rw - vfat /dev/sdc rw\n"
        "42 22 8:17 /sub /mnt/bind rw - vfat /dev/sdb1 rw\n"          // a bind mount of a sub-folder
        "43 22 0:5 / /run/user/1000 rw - tmpfs tmpfs rw\n"             // no block device
        "44 22 8:2 / /home rw - ext4 /dev/sda2 rw\n"                   // fixed disk
        "45 22 8:32 / /mnt/whole/ rw - vfat /dev/sdc rw\n"             // same folder mounted again
        "broken line\n";
    QCOMPARE(RemovableDrives::parseMountInfo(mountInfo, sys.path()),
             QStringList({ "/media/user/MY STICK", "/mnt/whole" }));
}

void TestUDiskSearch::environmentList()
{
    const QString a = makeDrive("a");
    const QString b = makeDrive("b");
    // The list holds a with a trailing slash, a path with no folder, b, and a again. scan gives a
    // and b once each, in first-seen order, with the slash dropped.
    plug({ a + "/", m_dir->filePath("missing"), b, a });
    QCOMPARE(RemovableDrives::scan(), QStringList({ a, b }));
    QVERIFY(RemovableDrives::isPresent(b + "/"));
    QVERIFY(!RemovableDrives::isPresent(m_dir->filePath("missing")));
    // An empty path is not present.
    QVERIFY(!RemovableDrives::isPresent(QString()));
}

void TestUDiskSearch::noDrive()
{
    ModalBoxWatcher watcher;
    CUDiskSearch finder;
    finder.setChooser(&CUDisk::askUser);
    QSignalSpy found(&finder, &CUDiskSearch::findUDiskSignals);
    finder.searchUDisks();
    QCOMPARE(found.count(), 0);
    QVERIFY(!finder.hasUDisk());
    QCOMPARE(finder.chooseUDisks(), QStringList());
    // Preset to "x" to show that targetDrive clears its output on NoDrive instead of leaving the
    // old value.
    QString drive = "x";
    QCOMPARE(finder.targetDrive(&drive), CUDiskSearch::NoDrive);
    QCOMPARE(drive, QString());
    QCoreApplication::processEvents(); // a box queued on the way would come now
    QVERIFY(watcher.seen().isEmpty());
    // The process-wide DeviceFolders view sees no drive either.
    QCOMPARE(DeviceFolders::current().drive(), QString());
}

void TestUDiskSearch::oneDriveThenASecond()
{
    const QString first = makeDrive("first");
    const QString second = makeDrive("second");
    plug({ first });
    CUDiskSearch finder; // searches in its constructor
    finder.setChooser(&CUDisk::askUser);
    QSignalSpy found(&finder, &CUDiskSearch::findUDiskSignals);
    // With one drive hasUDisk is true before any choice is made, because a single drive needs
    // none.
    QVERIFY(finder.hasUDisk());

    ModalBoxWatcher watcher;
    QCOMPARE(finder.chooseUDisks(), QStringList{ first });
    QCoreApplication::processEvents();
    QVERIFY(watcher.seen().isEmpty()); // one drive: no message, no dialog

    plug({ first, second });
    finder.searchUDisks();
    // The spy was attached after the constructor's search, so only this search is counted. One
    // drive was already known, and the search sends one signal.
    QCOMPARE(found.count(), 1);

    // Several drives: the message, then the dialog, where the second is picked.
    watcher.answerMessageBox(QMessageBox::Ok);
    QStringList offered;
    // Records what the combo offers (the drives in scan order) and then picks index 1, the second
    // drive, before pressing OK.
    watcher.answerDialog([&offered](QDialog* dialog) {
        QComboBox* box = dialog->findChild<QComboBox*>("comboBox_UDisk");
        for (int i = 0; box && i < box->count(); ++i)
            offered << box->itemText(i);
        if (box)
            box->setCurrentIndex(1);
        dialog->findChild<QPushButton*>("pushButton_ok")->click();
    });
    QCOMPARE(finder.chooseUDisks(), QStringList{ second });
    // Both queued answers were used, so exactly one message and one dialog came up.
    QCOMPARE(watcher.pending(), 0);
    QCOMPARE(offered, QStringList({ first, second }));
    QCOMPARE(watcher.seen().size(), 2);
    // The first box seen is the several-drives message and the second is the CUDisk dialog; the
    // titles and the start of the text are compared verbatim.
    QCOMPARE(watcher.seen().at(0).title, QStringLiteral("提示"));
    QVERIFY(watcher.seen().at(0).text.startsWith(QStringLiteral("现在发现系统里有多个u盘")));
    QCOMPARE(watcher.seen().at(1).className, QStringLiteral("CUDisk"));

    // The choice is remembered: no more questions, also after a new search.
    finder.searchUDisks();
    QCOMPARE(finder.chooseUDisks(), QStringList{ second });
    QString drive;
    QCOMPARE(finder.targetDrive(&drive), CUDiskSearch::DriveReady);
    QCOMPARE(drive, second);
    QCoreApplication::processEvents();
    QCOMPARE(watcher.seen().size(), 2);
}

void TestUDiskSearch::severalDrivesDialogClosed()
{
    const QString a = makeDrive("a");
    const QString b = makeDrive("b");
    const QString c = makeDrive("c");
    plug({ b, a, c });
    CUDiskSearch finder;
    finder.setChooser(&CUDisk::askUser);
    ModalBoxWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Ok);
    watcher.answerDialog([](QDialog* dialog) { dialog->reject(); }); // the title-bar close
    // Plugged as b, a, c, the combo's index 0 is b, and closing the dialog still yields that
    // drive. The order follows the environment, not the names.
    QCOMPARE(finder.chooseUDisks(), QStringList{ b }); // the preselected first drive
    QCOMPARE(watcher.seen().size(), 2);
}

void TestUDiskSearch::dialogForm()
{
    CUDisk dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("UDiskDialog"));
    // Object names, size, title and geometry are pinned exactly. The answer callbacks in this file
    // find the combo and the button by these names.
    QCOMPARE(dialog.size(), QSize(304, 168));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
    QCOMPARE(dialog.parentWidget(), nullptr);
    QLabel* label = dialog.findChild<QLabel*>("label");
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("UDisk"));
    QCOMPARE(label->geometry(), QRect(10, 52, 101, 21));
    QVERIFY(label->alignment() & Qt::AlignRight);
    QCOMPARE(dialog.findChild<QComboBox*>("comboBox_UDisk")->geometry(), QRect(114, 50, 131, 22));
    QPushButton* ok = dialog.findChild<QPushButton*>("pushButton_ok");
    QCOMPARE(ok->geometry(), QRect(114, 99, 75, 23));
    QCOMPARE(ok->text(), QStringLiteral("OK"));

    dialog.setDrives({ "/media/x", "/media/y" });
    dialog.setDrives({ "/media/p", "/media/q" }); // replaces
    // After the replacement, index 0 of the new list is the current drive.
    QCOMPARE(dialog.currentDrive(), QStringLiteral("/media/p"));
    QCOMPARE(dialog.findChild<QComboBox*>("comboBox_UDisk")->count(), 2);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    ok->click();
    QCOMPARE(accepted.count(), 1);
}

// Without a chooser installed nobody can be asked, even in the GUI thread:
// several drives then give none, as in a worker.
void TestUDiskSearch::noChooserNeverAsks()
{
    const QString a = makeDrive("a");
    const QString b = makeDrive("b");
    plug({ a, b });
    CUDiskSearch finder;
    ModalBoxWatcher watcher;
    QCOMPARE(finder.chooseUDisks(), QStringList());
    QVERIFY(!finder.hasUDisk());
    // targetDrive accepts a null output pointer and still reports its state.
    QCOMPARE(int(finder.targetDrive(nullptr)), int(CUDiskSearch::DriveNotChosen));
    QVERIFY(watcher.seen().isEmpty());

    // Once a chooser is there, the same finder asks.
    int asked = 0;
    // A chooser is any callable from the drive list to one path. This one counts its calls and
    // picks b whenever b is offered.
    finder.setChooser([&asked, b](const QStringList& drives) {
        ++asked;
        return drives.contains(b) ? b : QString();
    });
    // Setting a chooser makes hasUDisk true before anyone is asked, because a choice can now be
    // made.
    QVERIFY(finder.hasUDisk());
    QCOMPARE(finder.chooseUDisks(), QStringList{ b });
    QCOMPARE(asked, 1);
    // A second chooseUDisks reuses the remembered b without calling the chooser.
    QCOMPARE(finder.chooseUDisks(), QStringList{ b }); // the choice holds
    QCOMPARE(asked, 1);
}

void TestUDiskSearch::workerNeverAsks()
{
    const QString a = makeDrive("a");
    const QString b = makeDrive("b");
    plug({ a, b });
    CUDiskSearch finder;
    finder.setChooser(&CUDisk::askUser);
    ModalBoxWatcher watcher;

    // Several drives and no choice yet: the worker's check fails.
    QCOMPARE(inWorker<QStringList>([&] { return finder.chooseUDisks(); }), QStringList());
    QCOMPARE(inWorker<bool>([&] { return finder.hasUDisk(); }), false);
    QCOMPARE(inWorker<int>([&] { return int(finder.targetDrive(nullptr)); }), int(CUDiskSearch::DriveNotChosen));
    // DeviceFolders::current() follows the same rule from a worker and gives no drive.
    QCOMPARE(inWorker<QString>([&] { return DeviceFolders::current().drive(); }), QString());
    QCoreApplication::processEvents();
    QVERIFY(watcher.seen().isEmpty());
    QVERIFY(finder.hasUDisk()); // the GUI thread may still ask

    // Once the GUI thread has chosen, workers get that drive.
    watcher.answerMessageBox(QMessageBox::Ok);
    watcher.answerDialog([](QDialog* dialog) { dialog->accept(); });
    // Accepting without touching the combo takes index 0, which is a.
    QCOMPARE(finder.chooseUDisks(), QStringList{ a });
    QCOMPARE(inWorker<QStringList>([&] { return finder.chooseUDisks(); }), QStringList{ a });
    QCOMPARE(inWorker<bool>([&] { return finder.hasUDisk(); }), true);

    // One drive needs no choice, in any thread.
    plug({ b });
    // A new finder, because the old one would keep its choice of a. This one searches in its
    // constructor and sees only b.
    CUDiskSearch single;
    QCOMPARE(inWorker<QStringList>([&] { return single.chooseUDisks(); }), QStringList{ b });
}

void TestUDiskSearch::removedChosenDriveIsNoticed()
{
    const QString a = makeDrive("a");
    const QString b = makeDrive("b");
    const QString c = makeDrive("c");
    plug({ a, b, c });
    CUDiskSearch finder;
    finder.setChooser(&CUDisk::askUser);
    ModalBoxWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Ok);
    watcher.answerDialog([](QDialog* dialog) {
        dialog->findChild<QComboBox*>("comboBox_UDisk")->setCurrentIndex(1);
        dialog->accept();
    });
    QCOMPARE(finder.chooseUDisks(), QStringList{ b });

    // The chosen disk is pulled out: a worker sees no drive, not a full one.
    QVERIFY(QDir(b).removeRecursively());
    QCOMPARE(inWorker<bool>([&] { return finder.hasUDisk(); }), false);
    QCOMPARE(inWorker<QStringList>([&] { return finder.chooseUDisks(); }), QStringList());
    QCOMPARE(inWorker<int>([&] { return int(finder.targetDrive(nullptr)); }), int(CUDiskSearch::DriveRemoved));
    // freeSpaceMB gives 0 for a drive whose folder is gone.
    QCOMPARE(finder.freeSpaceMB(b), 0);

    // Back in the GUI thread the choice is made again among what is left.
    finder.searchUDisks();
    // The new GUI-thread search drops the stale choice. Two drives (a and c) remain, so the
    // message and the dialog come again, which makes four boxes in all.
    QVERIFY(finder.hasUDisk());
    watcher.answerMessageBox(QMessageBox::Ok);
    watcher.answerDialog([](QDialog* dialog) { dialog->accept(); });
    QCOMPARE(finder.chooseUDisks(), QStringList{ a });
    QCOMPARE(watcher.seen().size(), 4);
}

void TestUDiskSearch::removedOnlyDriveIsNoticed()
{
    const QString a = makeDrive("a");
    plug({ a });
    CUDiskSearch finder;
    finder.setChooser(&CUDisk::askUser);
    QCOMPARE(finder.chooseUDisks(), QStringList{ a });
    QVERIFY(QDir(a).removeRecursively());
    // A vanished only drive is noticed in the GUI thread too, without a new search.
    QVERIFY(!finder.hasUDisk());
    QCOMPARE(finder.chooseUDisks(), QStringList());
    QCOMPARE(finder.targetDrive(nullptr), CUDiskSearch::DriveRemoved);
    QCOMPARE(finder.freeSpaceMB(a), 0);
}

void TestUDiskSearch::freeSpace_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<int>("mb");
    // Bytes are turned into whole MB, rounding down: 5.9 MB gives 5, and 1048575 bytes, one short
    // of 1 MB, gives 0.
    QTest::newRow("5.9 MB") << quint64(5.9 * 1024 * 1024) << 5;
    QTest::newRow("just under 1 MB") << quint64(1048575) << 0;
    QTest::newRow("6 MB") << quint64(6) * 1024 * 1024 << 6;
    // 2^52 bytes is 2^32 MB, which is beyond int, so the expected result is clamped to INT_MAX.
    QTest::newRow("huge") << (quint64(1) << 52) << INT_MAX;
}

void TestUDiskSearch::freeSpace()
{
    QFETCH(quint64, bytes);
    QFETCH(int, mb);
    const QString a = makeDrive("a");
    plug({ a });
    QString asked;
    // The hook stands in for the file-system query. It receives the drive path, writes the byte
    // count into out and returns true for success.
    RemovableDrives::setFreeSpaceHook([&](const QString& drive, quint64* out) {
        asked = drive;
        *out = bytes;
        return true;
    });
    CUDiskSearch finder;
    finder.setChooser(&CUDisk::askUser);
    QCOMPARE(finder.freeSpaceMB(a), mb);
    QCOMPARE(asked, a);
    // An empty path and a path that is not a listed drive both give 0.
    QCOMPARE(finder.freeSpaceMB(QString()), 0);
    QCOMPARE(finder.freeSpaceMB(m_dir->filePath("not-a-drive")), 0);

    // Without the seam the real file system answers.
    RemovableDrives::setFreeSpaceHook(RemovableDrives::FreeSpaceHook());
    // The real answer depends on the host, so only a non-negative result is required.
    QVERIFY(finder.freeSpaceMB(a) >= 0);
    // A hook that reports failure gives 0 MB.
    RemovableDrives::setFreeSpaceHook([](const QString&, quint64*) { return false; });
    QCOMPARE(finder.freeSpaceMB(a), 0);
}

// theUDiskSearch is a finder shared by the whole process. No chooser is set here, but one drive
// needs none.
void TestUDiskSearch::processWideFinder()
{
    const QString a = makeDrive("a");
    plug({ a });
    QSignalSpy found(&theUDiskSearch, &CUDiskSearch::findUDiskSignals);
    theUDiskSearch.searchUDisks();
    QCOMPARE(found.count(), 1);
    QCOMPARE(theUDiskSearch.chooseUDisks(), QStringList{ a });
    // The choice made through the shared finder is what DeviceFolders::current() reports.
    QCOMPARE(DeviceFolders::current().drive(), a);
}

QTEST_MAIN(TestUDiskSearch)
#include "tst_udisksearch.moc"
