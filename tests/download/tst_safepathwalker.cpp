/*
 * Qt unit tests for SafePathWalker that check how it cleans stored names, spots absolute forms,
 * resolves a stored path under a target folder, refuses symlinks and climbing out, reports a file
 * that blocks a folder, and builds folder chains. Each data-driven slot reads its rows from the
 * matching _data function through QFETCH. Every filesystem test works inside its own
 * QTemporaryDir, which is removed when the test ends.
 */
#include "safepathwalker.h"

#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

class TestSafePathWalker : public QObject
{
    Q_OBJECT
private slots:
    void sanitisedNames_data();
    void sanitisedNames();
    void absoluteForms();
    void resolves_data();
    void resolves();
    void linkOnTheWayRefused();
    void fileInTheWayFails();
    void chains();
};

// The rows expect ".." to count only as a whole segment, whether split by "/" or "\". For example,
// "a/b/../c/d.txt" gives "c/d.txt", a bare ".." gives an empty name, and "a..b/..c" stays as it
// is.
void TestSafePathWalker::sanitisedNames_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("name");
    QTest::newRow("drive") << "C:\\data\\a.txt" << "data\\a.txt";
    QTest::newRow("absolute") << "/x/y.txt" << "x/y.txt";
    QTest::newRow("step up inside") << "a/b/../c/d.txt" << "c/d.txt";
    QTest::newRow("unc") << "\\\\server\\share\\f" << "server\\share\\f";
    QTest::newRow("leading steps") << "../../evil.txt" << "evil.txt";
    QTest::newRow("backslash steps") << "..\\..\\evil.txt" << "evil.txt";
    QTest::newRow("mixed steps") << "a/..\\..\\evil.txt" << "evil.txt";
    QTest::newRow("steps after drive") << "C:../evil.txt" << "evil.txt";
    QTest::newRow("bare") << ".." << "";
    QTest::newRow("trailing") << "sub/.." << "sub";
    QTest::newRow("plain") << "dir/file.txt" << "dir/file.txt";
    QTest::newRow("dots in names") << "a..b/..c" << "a..b/..c";
}

void TestSafePathWalker::sanitisedNames()
{
    QFETCH(QString, stored);
    QFETCH(QString, name);
    QCOMPARE(SafePathWalker::sanitiseName(stored), name);
}

// The rows expect a leading "/", a leading "\", or a drive letter with a colon to count as
// absolute, even with no separator after the colon ("C:a").
void TestSafePathWalker::absoluteForms()
{
    QVERIFY(SafePathWalker::isAbsoluteForm("/a"));
    QVERIFY(SafePathWalker::isAbsoluteForm("\\a"));
    QVERIFY(SafePathWalker::isAbsoluteForm("C:a"));
    QVERIFY(!SafePathWalker::isAbsoluteForm("a/b"));
    QVERIFY(!SafePathWalker::isAbsoluteForm("a"));
}

// The expected folder is relative to the target and is joined to it in resolves(). Rows that
// resolve to a folder expect an empty file name.
void TestSafePathWalker::resolves_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("folder"); // below the target
    QTest::addColumn<QString>("fileName");
    // Results are stored as int so that the data column needs no metatype registration for the
    // enum.
    const int ok = int(SafePathWalker::Result::Ok);
    const int refused = int(SafePathWalker::Result::Refused);
    QTest::newRow("file") << "f.txt" << false << ok << "" << "f.txt";
    QTest::newRow("nested, backslashes") << "a\\b\\f.txt" << false << ok << "a/b/" << "f.txt";
    QTest::newRow("step up inside") << "a/../b/f.txt" << false << ok << "b/" << "f.txt";
    QTest::newRow("folder") << "a/b/" << true << ok << "a/b/" << "";
    QTest::newRow("dot") << "." << true << ok << "" << "";
    QTest::newRow("climbs out") << "../f.txt" << false << refused << "" << "";
    QTest::newRow("climbs out deeper") << "a/../../f.txt" << false << refused << "" << "";
    QTest::newRow("bare dot-dot") << ".." << true << refused << "" << "";
}

void TestSafePathWalker::resolves()
{
    QFETCH(QString, path);
    QFETCH(bool, isFolder);
    QFETCH(int, result);
    QFETCH(QString, folder);
    QFETCH(QString, fileName);
    // The target folder does not exist yet, so a passing row relies on resolve() creating the
    // returned folder.
    QTemporaryDir dir;
    const QString target = dir.path() + "/target/";
    QString gotFolder, gotName;
    QCOMPARE(int(SafePathWalker::resolve(target, path, isFolder, &gotFolder, &gotName)), result);
    if (result != int(SafePathWalker::Result::Ok)) {
        // "../f.txt" would land in the temporary root, so this checks that a refused path left
        // nothing there.
        QVERIFY(!QFileInfo::exists(dir.path() + "/f.txt"));
        return;
    }
    QCOMPARE(gotFolder, target + folder);
    QCOMPARE(gotName, fileName);
    QVERIFY(QFileInfo(gotFolder).isDir());
}

void TestSafePathWalker::linkOnTheWayRefused()
{
    QTemporaryDir dir;
    const QString target = dir.path() + "/target/";
    QVERIFY(QDir().mkpath(target));
    QVERIFY(QDir().mkpath(dir.path() + "/outside"));
    // The "jump" link inside the target leads outside it. The final check proves that the walker
    // did not create "deeper" through the link.
    QVERIFY(QFile::link(dir.path() + "/outside", target + "jump"));
    QString folder, name;
    QCOMPARE(SafePathWalker::resolve(target, "jump/deeper/f.txt", false, &folder, &name),
             SafePathWalker::Result::Refused);
    QVERIFY(!QFileInfo::exists(dir.path() + "/outside/deeper"));
}

void TestSafePathWalker::fileInTheWayFails()
{
    QTemporaryDir dir;
    const QString target = dir.path() + "/target/";
    QVERIFY(QDir().mkpath(target));
    QFile f(target + "a");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QString folder, name;
    // A regular file named "a" sits where a folder is needed. This is expected to give Failed, not
    // Refused.
    QCOMPARE(SafePathWalker::resolve(target, "a/f.txt", false, &folder, &name), SafePathWalker::Result::Failed);
}

void TestSafePathWalker::chains()
{
    QTemporaryDir dir;
    QVERIFY(SafePathWalker::makeChain(dir.path() + "/a/b/c"));
    QVERIFY(QFileInfo(dir.path() + "/a/b/c").isDir());
    // Running it again on a chain that already exists must still succeed.
    QVERIFY(SafePathWalker::makeChain(dir.path() + "/a/b/c"));
    QFile f(dir.path() + "/file");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // A chain that needs to pass through an existing regular file must fail.
    QVERIFY(!SafePathWalker::makeChain(dir.path() + "/file/x"));
}

// This runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSafePathWalker)
#include "tst_safepathwalker.moc"
