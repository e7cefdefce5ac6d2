/*
 * Tests the program's shell pieces with Qt Test: mapping language ids to locale codes and
 * translation files, the language dialog writing the INI file, the counting overlay and its timer,
 * two worker threads finishing on their own, and the bundled resources. initTestCase points
 * TAVRO_CONFIG_FILE into a temporary directory before any test runs, and the dialog tests assume
 * programConfigFile() resolves to that path, so they delete the file first to start each row from
 * a known state. Each data-driven test pairs a _data method with the same-named method that
 * fetches its columns.
 */
#include "clanguagetype.h"
#include "ctavrotableview.h"
#include "programconfig.h"
#include "qlabelrefresh.h"
#include "qthreadlogin.h"
#include "qthreadsearchudisk.h"
#include "tavroresources.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

class TestShellParts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void localeCodes_data();
    void localeCodes();
    void languageIds_data();
    void languageIds();
    void languageDialogWrites_data();
    void languageDialogWrites();
    void languageDialogCancel();
    void englishTranslationBuilt();
    void overlayCounts();
    void overlayTimeout_data();
    void overlayTimeout();
    void overlayRestart();
    void shellsEndAtOnce();
    void resources_data();
    void resources();

private:
    // Lives for the whole test case and holds cfg/config.ini; QTemporaryDir removes it when the
    // test object is destroyed.
    QTemporaryDir m_dir;
};

void TestShellParts::initTestCase()
{
    initTavroResources();
    // Set before any dialog is built so every configuration read and write lands in the temporary
    // directory; encodeName gives the local 8-bit form of the path.
    qputenv("TAVRO_CONFIG_FILE", QFile::encodeName(m_dir.filePath("cfg/config.ini")));
}

void TestShellParts::localeCodes_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("code");
    // The last rows show the fallback: unknown ids 13, 14, 16 and 17, the empty id and " 4" with a
    // leading space all give "en", so the lookup is an exact string match with no trimming.
    const QList<QPair<QString, QString>> rows = {
        { "1002", "zh_cn" }, { "1003", "zh_TW" }, { "1001", "en" }, { "4", "de" }, { "5", "ja" },
        { "6", "it" }, { "7", "ru" }, { "8", "fr" }, { "9", "es" }, { "10", "pt" }, { "11", "pl" },
        { "12", "tr" }, { "15", "hu" }, { "13", "en" }, { "14", "en" }, { "16", "en" }, { "17", "en" },
        { "", "en" }, { " 4", "en" },
    };
    for (const auto& r : rows)
        QTest::newRow(qPrintable("id " + r.first)) << r.first << r.second;
}

void TestShellParts::localeCodes()
{
    QFETCH(QString, id);
    QFETCH(QString, code);
    QCOMPARE(localeOfLanguageId(id), code);
    // Fallback codes included, the file name is built from the code alone and is relative to the
    // working directory.
    QCOMPARE(translationFileOfLocale(code), "./languages/TavroMekorupdate_" + code + ".qm");
}

void TestShellParts::languageIds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");
    QTest::newRow("simplified") << "Chinese(Simplified)" << 1002;
    // The lookup expects the name exactly as written here, spelling included.
    QTest::newRow("traditional, as spelt") << "Chinese(Tradional)" << 1003;
    QTest::newRow("german") << "German" << 4;
    QTest::newRow("hungarian") << "Hungarian" << 15;
    QTest::newRow("polish, not offered") << "Polish" << 11;
    QTest::newRow("serbian") << "Serbian" << 17;
    // Any name without an exact match falls back to 1001, the id localeOfLanguageId maps to "en";
    // the next row shows that case differences fall back too.
    QTest::newRow("translated name") << "Deutsch" << 1001;
    QTest::newRow("case matters") << "german" << 1001;
}

void TestShellParts::languageIds()
{
    QFETCH(QString, name);
    QFETCH(int, id);
    QCOMPARE(CLanguageType::languageIdOfName(name), id);
}

void TestShellParts::languageDialogWrites_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("stored");
    // A row of -1 leaves the combo box alone, so the first item's id, 1002, is what gets stored.
    QTest::newRow("untouched: first item") << -1 << "1002";
    QTest::newRow("german") << 3 << "4";
    // Index 11 is the last of the 12 items checked below.
    QTest::newRow("hungarian, last") << 11 << "15";
}

void TestShellParts::languageDialogWrites()
{
    QFETCH(int, row);
    QFETCH(QString, stored);
    // Deleting the file keeps one row's writes from leaking into the next.
    QFile::remove(m_dir.filePath("cfg/config.ini"));
    {
        // Scoped so the QSettings destructor writes the file before the dialog opens it; langid
        // must be overwritten, while the website key must survive.
        QSettings pre(programConfigFile(), QSettings::IniFormat);
        pre.setValue("/language/langid", "8");
        pre.setValue("/website/services", "oldweb.example");
    }
    CLanguageType dlg(nullptr);
    QCOMPARE(dlg.size(), QSize(412, 167));
    QCOMPARE(dlg.findChild<QComboBox*>("comboBox")->count(), 12);
    if (row >= 0)
        dlg.findChild<QComboBox*>("comboBox")->setCurrentIndex(row);

    QString seen;
    // onOk is expected to show a modal message box; this zero-delay timer runs inside that box's
    // event loop, records its text and accepts it so onOk can return. With no box, seen stays
    // empty and the comparison below fails.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box) {
            seen = box->text();
            box->accept();
        }
    });
    dlg.onOk();
    QCOMPARE(seen, QString::fromUtf8("诊断程序语言切换成功！"));
    QSettings ini(programConfigFile(), QSettings::IniFormat);
    QCOMPARE(ini.value("/language/langid").toString(), stored);
    // Both language keys receive the same id.
    QCOMPARE(ini.value("/language/diagSoftLangid").toString(), stored);
    // The untouched key shows that the dialog rewrites only the language group.
    QCOMPARE(ini.value("/website/services").toString(), QString("oldweb.example"));
}

void TestShellParts::languageDialogCancel()
{
    QFile::remove(m_dir.filePath("cfg/config.ini"));
    CLanguageType dlg(nullptr);
    dlg.findChild<QComboBox*>("comboBox")->setCurrentIndex(3);
    dlg.onCancel();
    // Cancelling after a selection change writes nothing, so the file is never created.
    QVERIFY(!QFile::exists(m_dir.filePath("cfg/config.ini")));
    QCOMPARE(dlg.windowTitle(), QString::fromUtf8("提示"));
}

void TestShellParts::englishTranslationBuilt()
{
    // The build puts the English file where the program looks for it.
    QTranslator tr;
    // Loaded from beside the executable, matching the ./languages path when the program runs from
    // its own directory.
    QVERIFY(tr.load(QCoreApplication::applicationDirPath() + "/languages/TavroMekorupdate_en.qm"));
    QCOMPARE(tr.translate("tavroupdate", "取消"), QString("Cancel"));
}

void TestShellParts::overlayCounts()
{
    QWidget page;
    page.resize(591, 339);
    // Parented to the page so it is freed with the page rather than by the overlay.
    auto* movie = new QMovie(":/images/loading.gif", QByteArray(), &page);
    QLabelRefresh overlay(&page, movie, "wait");
    QCOMPARE(overlay.geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(overlay.height(), 50);
    QCOMPARE(overlay.imageLabel()->geometry(), QRect(0, 9, 32, 32));
    page.show();
    // A time-out of -1 means the overlay counts without end.
    overlay.showRefresh(true, -1);
    QVERIFY(overlay.isVisible());
    QCOMPARE(overlay.textLabel()->text(), QString("wait"));
    // Each tick appends the count and "S" to the prefix, so the third tick gives "wait3S"; the 30
    // s limit only bounds the wait.
    QTRY_COMPARE_WITH_TIMEOUT(overlay.textLabel()->text(), QString("wait3S"), 30000);
    QVERIFY(overlay.isVisible()); // no time-out: never closes itself
    overlay.showRefresh(false, -1);
    QVERIFY(!overlay.isVisible());
    // Hiding the overlay also stops the animation.
    QCOMPARE(movie->state(), QMovie::NotRunning);
}

void TestShellParts::overlayTimeout_data()
{
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QString>("lastText");
    // A time-out of n closes on tick n + 1: 0 ends at "w1S", 2 ends at "w3S".
    QTest::newRow("0 closes at the first tick") << 0 << "w1S";
    QTest::newRow("2 closes at the third tick") << 2 << "w3S";
}

void TestShellParts::overlayTimeout()
{
    QFETCH(int, timeout);
    QFETCH(QString, lastText);
    QWidget page;
    // No movie is given, so the overlay must work without an animation.
    QLabelRefresh overlay(&page, nullptr, "w");
    page.show();
    overlay.showRefresh(true, timeout);
    QTRY_VERIFY_WITH_TIMEOUT(!overlay.isVisible(), 30000);
    QCOMPARE(overlay.textLabel()->text(), lastText);
    // Closing by time-out leaves the result at -1.
    QCOMPARE(overlay.result(), -1);
}

void TestShellParts::overlayRestart()
{
    QWidget page;
    QLabelRefresh overlay(&page, nullptr, "r");
    page.show();
    overlay.showRefresh(true, -1);
    QTRY_COMPARE_WITH_TIMEOUT(overlay.textLabel()->text(), QString("r2S"), 30000);
    // Calling showRefresh while the overlay is shown resets the text to the bare prefix at once.
    overlay.showRefresh(true, -1); // starts again from 0, one timer only
    QCOMPARE(overlay.textLabel()->text(), QString("r"));
    // Counting starts again: the next tick says 1, not 3.
    QTRY_COMPARE_WITH_TIMEOUT(overlay.textLabel()->text(), QString("r1S"), 30000);
}

void TestShellParts::shellsEndAtOnce()
{
    // Both threads are parented to the test object and must finish without being asked; wait
    // returns false if 30 s pass first.
    QThreadLogin login(this);
    QThreadSearchUDisk search(this);
    login.start();
    search.start();
    QVERIFY(login.wait(30000));
    QVERIFY(search.wait(30000));
    CTavroTableView view(nullptr);
    // The class name from the meta-object confirms that the view carries its own Q_OBJECT
    // meta-object.
    QCOMPARE(QString(view.metaObject()->className()), QString("CTavroTableView"));
}

void TestShellParts::resources_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    // Same 591 × 339 size that the sign-in tests expect for the login page.
    QTest::newRow("login background") << ":/mydata/login.bmp" << QSize(591, 339);
    QTest::newRow("program icon") << ":/images/tavro.png" << QSize(32, 32);
    QTest::newRow("device") << ":/images/device.png" << QSize(32, 32);
    QTest::newRow("download") << ":/images/download.png" << QSize(32, 32);
}

void TestShellParts::resources()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    // A missing resource gives a null image of size 0 × 0, so the comparison fails instead of
    // crashing.
    QCOMPARE(QImage(path).size(), size);
    QMovie movie(":/images/loading.gif");
    QVERIFY(movie.isValid());
    // More than one frame means the loading picture is animated; this check repeats for every row.
    QVERIFY(movie.frameCount() > 1);
}

QTEST_MAIN(TestShellParts)
#include "tst_shellparts.moc"
