#include "processlauncher.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>


namespace {
int openDescriptors()
{
    return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
}
} // namespace

// The real starter, with a child built for this test (never a module program).
class TestProcessLauncher : public QObject
{
    Q_OBJECT
private slots:
    void startedProgramKeepsNothingOfOurs();
    void argumentsArriveUnchanged();
    void missingProgramFails();
};

void TestProcessLauncher::startedProgramKeepsNothingOfOurs()
{
    QTemporaryDir dir;
    // The first start may set up the library's own helpers; count after it.
    QVERIFY(ProcessLauncher::start(NATIVE_CHILD, QStringList{ dir.filePath("warmup") }));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dir.filePath("warmup")), 60000);

    const int before = openDescriptors();
    qint64 pid = 0;
    QVERIFY(ProcessLauncher::start(NATIVE_CHILD, QStringList{ dir.filePath("done") }, QString(), &pid));
    QVERIFY(pid > 0);
    QCOMPARE(openDescriptors(), before);
    // It wrote 2 MB nobody read and found its input at its end: it finishes.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dir.filePath("done")), 60000);
    QCOMPARE(openDescriptors(), before);
}

void TestProcessLauncher::argumentsArriveUnchanged()
{
    QTemporaryDir dir;
    const QStringList args{ "a b", "$(touch " + dir.filePath("pwned") + ")", "x;y|z", "'\"", QString::fromUtf8("报告.pdf") };
    QVERIFY(ProcessLauncher::start(NATIVE_CHILD, QStringList{ dir.filePath("args") } + args, dir.path()));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dir.filePath("args")), 60000);
    QFile f(dir.filePath("args"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts), args);
    QVERIFY(!QFileInfo::exists(dir.filePath("pwned")));
}

void TestProcessLauncher::missingProgramFails()
{
    QTemporaryDir dir;
    QVERIFY(!ProcessLauncher::start(dir.filePath("nothing-here.exe"), QStringList()));
    QVERIFY(!ProcessLauncher::start(QString(), QStringList()));
}

QTEST_GUILESS_MAIN(TestProcessLauncher)
#include "tst_processlauncher.moc"
