#include "nodisplay.h"
#include "qrxglobalconfig.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The module demo program: its first window and its printed page (a PDF
// file; the demo never reaches a real printer).
class TestModuleDemo : public QObject
{
    Q_OBJECT
private slots:
    void printsAndShowsItsWindow();
    void defaultPdfBesideTheProgram();
};

namespace {

// The demo started in the folder dir, outside a desktop session (no
// runtime folder), as from a console; dir/tmp must exist.
void startDemo(QProcess& demo, const QTemporaryDir& dir, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), dir.filePath(QStringLiteral("tmp")));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    env.remove(QStringLiteral("RX_PRINT_PDF"));
    demo.setProcessEnvironment(env);
    demo.setWorkingDirectory(dir.path());
    demo.start(QStringLiteral(MODULEDEMO_BIN), arguments);
}

} // namespace

void TestModuleDemo::printsAndShowsItsWindow()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("window.png"));
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    // Started outside a desktop session (no runtime folder), as from a
    // console.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("tmp")));
    QProcess demo;
    startDemo(demo, dir, { QStringLiteral("--pdf"), pdf, QStringLiteral("--print"), QStringLiteral("--grab"), picture,
                           QStringLiteral("--quit") });
    QVERIFY(demo.waitForFinished(60000));
    QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(demo.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(demo.readAllStandardOutput()).trimmed(), QStringLiteral("printed ") + pdf);
    // Nothing said on the way: the run took a private runtime folder.
    const QString said = QString::fromUtf8(demo.readAllStandardError());
    QVERIFY2(said.isEmpty(), qPrintable(said));
    QVERIFY(privateRuntimeFolderIn(dir.filePath(QStringLiteral("tmp"))));

    QFile page(pdf);
    QVERIFY(page.open(QIODevice::ReadOnly));
    QVERIFY(page.read(5) == "%PDF-");
    QVERIFY(page.size() > 500);

    const QImage window(picture);
    QCOMPARE(window.size(), QRXGlobalConfig::MainSize());
    // Title bar on top, the tool bar under it, the dark window body, the
    // bottom bar along the bottom.
    const QImage strip(QStringLiteral(":/images/title_toolbar_background.png"));
    QCOMPARE(window.pixelColor(600, 10), strip.pixelColor(0, 10));
    QCOMPARE(window.pixelColor(1000, 32 + 20), strip.pixelColor(0, 20));
    QCOMPARE(window.pixelColor(1000, 600), QColor(22, 34, 48));
    const QImage bottom(QStringLiteral(":/images/bottombar.png"));
    QCOMPARE(window.pixelColor(500, 744 - 20), bottom.pixelColor(0, 55 - 20));
}

// Run from a source checkout, the demo leaves nothing there: its page goes
// beside the program.
void TestModuleDemo::defaultPdfBesideTheProgram()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("tmp")));
    const QString pdf = QFileInfo(QStringLiteral(MODULEDEMO_BIN)).absoluteDir().filePath(QStringLiteral("moduledemo.pdf"));
    QFile::remove(pdf);
    QProcess demo;
    startDemo(demo, dir, { QStringLiteral("--print"), QStringLiteral("--quit") });
    QVERIFY(demo.waitForFinished(60000));
    QCOMPARE(demo.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(demo.readAllStandardOutput()).trimmed(), QStringLiteral("printed ") + pdf);
    QVERIFY(QFile::exists(pdf));
    QFile::remove(pdf);
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{ QStringLiteral("tmp") });
}

QTEST_MAIN(TestModuleDemo)
#include "tst_moduledemo.moc"
