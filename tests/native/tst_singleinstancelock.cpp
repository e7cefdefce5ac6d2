/*
 * Tests SingleInstanceLock, a named lock whose files live in a folder under XDG_RUNTIME_DIR.
 * initTestCase points that variable at a temporary folder for the whole run, so lock files never
 * touch the real runtime folder. Each test uses its own lock names, because a lock taken with
 * acquireForProcess is kept for the rest of the process. Holders are plain objects, so two holders
 * in one process already show a second holder being turned away.
 */
#include "runtimedir.h"
#include "singleinstancelock.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

class TestSingleInstanceLock : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void secondHolderIsTurnedAway();
    void namesAreIndependent();
    void lockOfEndedProgramIsTakenOver();
    void processLockIsKept();
    void namesStayInTheFolder_data();
    void namesStayInTheFolder();
    void unusableFolderFails();

private:
    QTemporaryDir m_runtime;
};

void TestSingleInstanceLock::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // Set once for all tests; unusableFolderFails changes it and sets it back.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestSingleInstanceLock::secondHolderIsTurnedAway()
{
    SingleInstanceLock first("orbel_diagnostic");
    QCOMPARE(first.tryLock(), SingleInstanceLock::Acquired);
    QVERIFY(first.isLocked());
    // A holder that already has the lock gets Acquired again instead of AlreadyHeld.
    QCOMPARE(first.tryLock(), SingleInstanceLock::Acquired); // already ours

    SingleInstanceLock second("orbel_diagnostic");
    QCOMPARE(second.tryLock(), SingleInstanceLock::AlreadyHeld);
    QVERIFY(!second.isLocked());

    first.unlock();
    // Once unlocked, the lock can be taken by another holder.
    QCOMPARE(second.tryLock(), SingleInstanceLock::Acquired);
}

void TestSingleInstanceLock::namesAreIndependent()
{
    SingleInstanceLock a("orbel_home");
    SingleInstanceLock b("orbel_help");
    QCOMPARE(a.tryLock(), SingleInstanceLock::Acquired);
    QCOMPARE(b.tryLock(), SingleInstanceLock::Acquired);
    // An empty name cannot be locked at all.
    QCOMPARE(SingleInstanceLock("").tryLock(), SingleInstanceLock::Failed);
}

void TestSingleInstanceLock::lockOfEndedProgramIsTakenOver()
{
    // A lock file naming a process that no longer runs, as a crashed module leaves it.
    const QString path = RuntimeDir::filePath("orbel_wifi", ".lock");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file lists a process id the test takes to be not running, then the application name and
    // the host name, one per line.
    f.write("2147483646\n" + QCoreApplication::applicationName().toUtf8() + "\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    f.close();

    SingleInstanceLock lock("orbel_wifi");
    QCOMPARE(lock.tryLock(), SingleInstanceLock::Acquired);
}

void TestSingleInstanceLock::processLockIsKept()
{
    QCOMPARE(SingleInstanceLock::acquireForProcess("orbel_sensor"), SingleInstanceLock::Acquired);
    // Asking again, as a second start of the same module would.
    QCOMPARE(SingleInstanceLock::acquireForProcess("orbel_sensor"), SingleInstanceLock::AlreadyHeld);
    SingleInstanceLock other("orbel_sensor");
    QCOMPARE(other.tryLock(), SingleInstanceLock::AlreadyHeld);
}

void TestSingleInstanceLock::namesStayInTheFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << "../../outside";
    QTest::newRow("absolute") << "/tmp/outside";
    QTest::newRow("backslash") << "..\\outside";
    // A 400-character name stresses the length handling of the file name.
    QTest::newRow("long") << QString(400, QLatin1Char('n'));
}

void TestSingleInstanceLock::namesStayInTheFolder()
{
    QFETCH(QString, name);
    SingleInstanceLock lock(name);
    QCOMPARE(lock.tryLock(), SingleInstanceLock::Acquired);
    const QString folder = RuntimeDir::path();
    // Walks the whole temporary runtime folder, so any file written outside the lock folder would
    // fail the check.
    QDirIterator it(m_runtime.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString entry = it.next();
        QVERIFY2(entry == folder || entry.startsWith(folder + "/"), qPrintable(entry));
        ++files;
    }
    // At least the lock folder and one lock file inside it.
    QVERIFY(files >= 2);
    // The same name maps to the same file, so a second holder is turned away.
    QCOMPARE(SingleInstanceLock(name).tryLock(), SingleInstanceLock::AlreadyHeld);
}

void TestSingleInstanceLock::unusableFolderFails()
{
    QTemporaryDir other;
    // Another user's or a shared folder: here a file where the folder should be.
    QFile blocker(other.path() + "/orbel");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A plain file sits where the lock folder would have to be created.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(other.path()));
    const SingleInstanceLock::Result r = SingleInstanceLock("orbel_cc").tryLock();
    // Restored before the QCOMPARE, since a failing QCOMPARE returns at once and would leave later
    // tests pointing at the wrong folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    QCOMPARE(r, SingleInstanceLock::Failed);
}

QTEST_GUILESS_MAIN(TestSingleInstanceLock)
#include "tst_singleinstancelock.moc"
