/*
 * Checks the shutdown dialog's title, button results and layout, with the version file at
 * "C:\\Version.txt" redirected by WinPath into a temporary directory. initTestCase must set that
 * mapping before any dialog is built, and cleanupTestCase drops it at the end.
 * versionInTheInstallRoot clears the mapping for one test so the dialog reads the install root's
 * file, and a scope guard puts the mapping back. results clicks a button from inside exec's modal
 * loop, and oneRowNoStrip measures the shown dialog.
 */
#include "qrxbutton.h"
#include "qrxsystemshutdown.h"
#include "winpath.h"

#include "logcapture.h"
#include "modalboxwatcher.h"
#include "tempinstallroot.h"

#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// The shutdown dialog: its title with the system version, the result of
// each button, and one row of buttons with no button strip.
class TestSystemShutdown : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void title_data();
    void title();
    void versionInTheInstallRoot_data();
    void versionInTheInstallRoot();
    void results_data();
    void results();
    void oneRowNoStrip();

private:
    // Lives as long as the test object, so the mapped path stays valid for every test;
    // QTemporaryDir deletes the directory when it is destroyed.
    QTemporaryDir m_dir;
};

namespace {

// Tests index the result as power off, restart, cancel, which relies on the order findChildren
// returns.
QList<QRXButton*> buttons(QWidget* dialog)
{
    return dialog->findChildren<QRXButton*>();
}

} // namespace

void TestSystemShutdown::initTestCase()
{
    QVERIFY(m_dir.isValid());
    WinPath::setMapping(QStringLiteral("C:\\Version.txt"), m_dir.filePath(QStringLiteral("Version.txt")));
}

void TestSystemShutdown::cleanupTestCase()
{
    WinPath::clearMappings();
}

void TestSystemShutdown::title_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");
    // The title is the fixed text, three spaces, then the Version value. With no file or no
    // Version key the value is empty, but the three spaces stay.
    QTest::newRow("no file") << QByteArray() << QStringLiteral("关机选项   ");
    QTest::newRow("version") << QByteArray("[Version]\nVersion=V2.01\n") << QStringLiteral("关机选项   V2.01");
    QTest::newRow("no key") << QByteArray("[Version]\nBuildDate=2014-05-01\n") << QStringLiteral("关机选项   ");
}

void TestSystemShutdown::title()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    const QString path = m_dir.filePath(QStringLiteral("Version.txt"));
    // Clears the file a previous row wrote; a failed remove on a missing file is ignored.
    QFile::remove(path);
    // A null QByteArray means no file at all, which differs from an empty file.
    if (!file.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    // The title is compared right after construction, so the file has to exist before this line.
    QRXSystemShutdown dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), expected);
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("qrx_dialog_title_label"))->text(), expected);
}

void TestSystemShutdown::versionInTheInstallRoot_data()
{
    QTest::addColumn<int>("mode"); // of the install root
    QTest::addColumn<QString>("expected");
    // 0700 lets only the owner use the root; 01777 is writable by every user, with the sticky bit
    // set.
    QTest::newRow("the user's root") << 0700 << QStringLiteral("关机选项   V2.01");
    // Another user may have written it there.
    QTest::newRow("a root every user can write") << 01777 << QStringLiteral("关机选项   ");
}

// Unmapped, the version file is the install root's, read only from a root
// that may be used.
void TestSystemShutdown::versionInTheInstallRoot()
{
    QFETCH(int, mode);
    QFETCH(QString, expected);
    WinPath::clearMappings();
    // QVERIFY returns from the test on failure, and the guard still restores the mapping then, so
    // later tests keep the temporary file.
    const auto remap = qScopeGuard([this] {
        WinPath::setMapping(QStringLiteral("C:\\Version.txt"), m_dir.filePath(QStringLiteral("Version.txt")));
    });
    TempInstallRoot root;
    QFile f(root.filePath(QStringLiteral("Version.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write("[Version]\nVersion=V2.01\n") > 0);
    f.close();
    // The mode goes on the directory, not the file. Both rows write the same file, so only the
    // directory's mode changes the expected title.
    QVERIFY(::chmod(QFile::encodeName(root.path()).constData(), mode_t(mode)) == 0);
    LogCapture log;
    QRXSystemShutdown dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), expected);
}

void TestSystemShutdown::results_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    QTest::newRow("power off") << 0 << QStringLiteral("关机") << 0;
    QTest::newRow("restart") << 1 << QStringLiteral("重启") << 1;
    QTest::newRow("cancel") << 2 << QStringLiteral("取消") << 2;
}

void TestSystemShutdown::results()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    QFETCH(int, result);
    QRXSystemShutdown dialog(nullptr);
    const QList<QRXButton*> all = buttons(&dialog);
    QCOMPARE(all.size(), 3);
    QCOMPARE(all.at(button)->GetText(), text);
    ModalBoxWatcher watcher;
    // exec blocks in its own event loop. The watcher runs the callback once the modal dialog is
    // up, and the click ends exec with that button's result. all and button are captured by
    // reference, which is fine because both outlive exec.
    watcher.answerDialog([&](QDialog*) { QTest::mouseClick(all.at(button), Qt::LeftButton); });
    QCOMPARE(dialog.exec(), result);
}

void TestSystemShutdown::oneRowNoStrip()
{
    QRXSystemShutdown dialog(nullptr);
    QCOMPARE(dialog.size(), QSize(606, 193));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QWidget* strip = dialog.GetBottomWidgetBox();
    QVERIFY(strip->isHidden());
    QCOMPARE(strip->height(), 0);
    // Width 604 is 606 minus one pixel each side. Height 150 is 193 minus the 41 above and 2 more.
    // The content starts at y 42 and ends at 192, and the hidden strip adds nothing.
    QCOMPARE(dialog.GetContentWidgetBox()->geometry(), QRect(1, 42, 604, 193 - 41 - 2));

    const QList<QRXButton*> all = buttons(&dialog);
    QCOMPARE(all.size(), 3);
    QWidget* content = dialog.GetContentWidgetBox();
    // Starting at -1 lets the first button sit at x 0.
    int previousRight = -1;
    for (QRXButton* b : all) {
        QCOMPARE(b->parentWidget(), content);
        QCOMPARE(b->y(), all.first()->y());
        // Each left edge past the previous right edge means no overlap and a left-to-right order.
        QVERIFY(b->x() > previousRight);
        QVERIFY(content->rect().contains(b->geometry()));
        QVERIFY(b->height() >= 85);
        previousRight = b->geometry().right();
    }
    // The stretches leave equal gaps between and around the buttons.
    const int left = all.at(0)->x();
    // Both gaps are measured from right(), which is x plus width minus 1, so they compare alike. A
    // tolerance of 1 allows for uneven pixel rounding.
    const int gap = all.at(1)->x() - all.at(0)->geometry().right();
    QVERIFY(qAbs(gap - (all.at(2)->x() - all.at(1)->geometry().right())) <= 1);
    QVERIFY(left > 3);
}

QTEST_MAIN(TestSystemShutdown)
#include "tst_systemshutdown.moc"
