// Where a finished download waits in "Update": it never takes the place of
// what lies there, its path fits the waiting list's record, a record is
// never written with a cut path, and nothing goes through an "Update" that
// is a symbolic link.
#include "cmyqhttp.h"
#include "cpackagecipher.h"
#include "crc4.h"
#include "downloadfixture.h"
#include "installrecord.h"
#include "installroot.h"
#include "installroottrust.h"
#include "logcapture.h"
#include "packageholder.h"
#include "packagestore.h"
#include "staletemporaries.h"
#include "temporarylock.h"
#include "updatelink.h"
#include "machineskip.h"

#include "downloadtiming.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QScopeGuard>
#include <QTranslator>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace DownloadFixture;

// Calls PackageStore's keep, reclaim, decipher and settle directly, and through packagekeeper
// child processes that are killed at chosen steps. It then checks exactly what is left in the
// folder.
class TestPackageStore : public QObject
{
    Q_OBJECT
private slots:
    void takenNamesStay_data();
    void takenNamesStay();
    void namesFitTheRecord_data();
    void namesFitTheRecord();
    void longServerNameIsKeptWhole();
    void racingProgramsKeepEveryPackage_data();
    void racingProgramsKeepEveryPackage();
    void killedRunsLeaveNoPackageUnnamed();
    void fileThatTookTheNameStays();
    void killedWhileSettling_data();
    void killedWhileSettling();
    void killedWhileDeciphering_data();
    void killedWhileDeciphering();
    void plainNameOfAnotherKindStays_data();
    void plainNameOfAnotherKindStays();
    void decipheredInPlaceAsTheCipherDoes_data();
    void decipheredInPlaceAsTheCipherDoes();
    void unrecordedPackageGoes();
    void fileTakingTheNameMidReclaimStays_data();
    void fileTakingTheNameMidReclaimStays();
    void changedPackageStays_data();
    void changedPackageStays();
    void killedWhileReclaiming_data();
    void killedWhileReclaiming();
    void foreignMarkersStay_data();
    void foreignMarkersStay();
    void packageFoundAgainAfterARemount_data();
    void packageFoundAgainAfterARemount();
    void placeholderOfAKilledKeep_data();
    void placeholderOfAKilledKeep();
    void liveMarkerSparesItsName();
    void markerInTheMakingIsNotReclaimed();
    void emptyMarkerOfAKilledRunGoes();
    void heldFolderFailsTheKeep_data();
    void heldFolderFailsTheKeep();
    void stopEndsTheWaitForTheFolder();
    void markersNameOnePackage_data();
    void markersNameOnePackage();
    void recordIsNeverCut_data();
    void recordIsNeverCut();
    void replacedRecordTakesItsCopy();
    void killedBeforeTheReplacedCopyWent();
    void linkedUpdateFolder_data();
    void linkedUpdateFolder();

    // Limits are process-wide state set by setLimits(). Resetting them after every row keeps hooks
    // and short waits from reaching the next row.
    void cleanup() { PackageStore::setLimits(PackageStore::Limits()); }

private:
    // Lists files named like markers. Hidden is needed because the names begin with a dot, and
    // System lets a dangling link of that name show up too.
    static QStringList markers(const QString& folder)
    {
        return QDir(folder).entryList({ ".tavro-keeping-*" }, QDir::AllEntries | QDir::Hidden | QDir::System);
    }
    // Every entry in folder but the markers.
    static QStringList entriesButMarkers(const QString& folder)
    {
        // Sorted, so the result can be compared with literal lists whatever order the folder
        // returns.
        QStringList entries =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& m : markers(folder))
            entries.removeOne(m);
        entries.sort();
        return entries;
    }
    static bool write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        // True only when the file opened and every byte went in; opening WriteOnly truncates a
        // file that is already there.
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    // Sets the file's time (seconds since the epoch).
    static bool setTime(const QString& path, qint64 seconds)
    {
        // The two entries set the access time and the modification time alike; flags 0 follows a
        // link to its target.
        const struct timespec times[2] = { { time_t(seconds), 0 }, { time_t(seconds), 0 } };
        return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
    }
    // The marks the markers in folder hold (an empty name where one names nothing).
    static QStringList markedNames(const QString& folder)
    {
        // Yields one entry per marker, an empty string for each marker readMark() rejects, so the
        // count always equals markers(folder).size().
        QStringList names;
        for (const QString& m : markers(folder)) {
            PackageStore::Mark mark;
            names << (PackageStore::readMark(Environment::read(folder + '/' + m), &mark) ? mark.leaf : QString());
        }
        return names;
    }
};

namespace {

// Another packagekeeper run, killed when this goes.
struct Keeper
{
    // The child is the packagekeeper helper, whose path is built in as PACKAGE_KEEPER. Its first
    // argument picks a scenario, and it prints a line at each step it reaches.
    QProcess process;

    explicit Keeper(const QStringList& args) { process.start(QStringLiteral(PACKAGE_KEEPER), args); }
    ~Keeper() { kill(); }

    QString line()
    {
        // Waits until a whole line is buffered, or until 30 s pass with no output. After such a
        // timeout readLine() returns what it has, possibly nothing, so the caller's comparison
        // fails instead of hanging.
        while (!process.canReadLine() && process.waitForReadyRead(30000)) {
        }
        return QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    // Sends a raw signal such as SIGSTOP, which QProcess has no call for.
    void signal(int sig) { ::kill(pid_t(process.processId()), sig); }
    void kill()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        // On Unix QProcess::kill() sends SIGKILL, so the child gets no chance to tidy up; the
        // killed-run tests rely on that. waitForFinished() reaps the child.
        process.kill();
        process.waitForFinished();
    }
};

// Runs keep() on a thread of its own.
struct KeepBeside
{
    QString path;
    QString why;
    std::atomic<bool> done{ false };
    // Declared last, so path, why and done are constructed before the thread starts writing them.
    std::thread thread;

    KeepBeside(const QString& temp, const QString& folder, PackageStore::Keeping* keeping, const QAtomicInt* stop)
        : thread([=] {
            path = PackageStore::keep(temp, folder, "keep.zip", &why, keeping, stop);
            // The atomic store comes after the writes to path and why, so a reader that sees done
            // true also sees them.
            done = true;
        })
    {
    }
    // Joining here keeps the thread from outliving the strings, the Keeping or the stop flag it
    // was given.
    ~KeepBeside() { thread.join(); }
};

} // namespace

void TestPackageStore::takenNamesStay_data()
{
    QTest::addColumn<QString>("name");
    // The suffixes only mark how the test builds each entry; they are not part of the name.
    QTest::addColumn<QStringList>("taken"); // files there already ("/" at the end: a folder, "@": a dangling link)
    QTest::addColumn<QString>("stored");
    QTest::newRow("free") << "keep.zip" << QStringList() << "keep.zip";
    QTest::newRow("taken") << "keep.zip" << QStringList{ "keep.zip" } << "keep (2).zip";
    QTest::newRow("taken twice") << "keep.zip" << QStringList{ "keep.zip", "keep (2).zip" } << "keep (3).zip";
    QTest::newRow("no extension") << "runner" << QStringList{ "runner" } << "runner (2)";
    // The number goes before the last extension only, so ".tar" stays part of the stem.
    QTest::newRow("two dots") << "pkg.tar.gz" << QStringList{ "pkg.tar.gz" } << "pkg.tar (2).gz";
    QTest::newRow("a folder") << "keep.zip" << QStringList{ "keep.zip/" } << "keep (2).zip";
    // A dangling link takes the name even though QFile::exists() reports false for it. keep()
    // therefore has to look at the name itself, not at what the name leads to.
    QTest::newRow("a dangling link") << "keep.zip" << QStringList{ "keep.zip@" } << "keep (2).zip";
}

void TestPackageStore::takenNamesStay()
{
    QFETCH(QString, name);
    QFETCH(QStringList, taken);
    QFETCH(QString, stored);
    QTemporaryDir dir;
    const QString folder = dir.path();
    for (const QString& t : taken) {
        if (t.endsWith('/'))
            QVERIFY(QDir().mkpath(folder + '/' + t));
        else if (t.endsWith('@'))
            QVERIFY(QFile::link(folder + "/nowhere", folder + '/' + t.chopped(1)));
        else
            QVERIFY(write(folder + '/' + t, "earlier " + t.toUtf8()));
    }
    const QString temp = folder + "/.tavro-download-abc";
    QVERIFY(write(temp, "new"));
    QString why;
    const QString path = PackageStore::keep(temp, folder, name, &why);
    QVERIFY2(!path.isEmpty(), qPrintable(why));
    QCOMPARE(path, folder + '/' + stored);
    QCOMPARE(Environment::read(path), QByteArray("new"));
    // The temporary is gone, so the download was moved into place and not copied.
    QVERIFY(!QFile::exists(temp));
    // What was there stays as it was.
    for (const QString& t : taken) {
        if (t.endsWith('/'))
            QVERIFY(QFileInfo(folder + '/' + t).isDir());
        else if (t.endsWith('@'))
            QVERIFY(QFileInfo(folder + '/' + t.chopped(1)).isSymLink() && !QFile::exists(folder + "/nowhere"));
        else
            QCOMPARE(Environment::read(folder + '/' + t), "earlier " + t.toUtf8());
    }
}

void TestPackageStore::namesFitTheRecord_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("n");
    // Counted in UTF-8 bytes. For example, "/u/abcdefghij.zip" is 3 + 14 = 17 bytes, so it fits at
    // 17.
    QTest::addColumn<int>("maxBytes"); // for the whole path "/u/<name>"
    QTest::addColumn<QString>("candidate");
    QTest::newRow("fits") << "abcdefghij.zip" << 1 << 17 << "abcdefghij.zip";
    // 12 bytes leave 9 for the name. ".zip" takes 4 of those, leaving a five-byte stem:
    // "abcde.zip".
    QTest::newRow("shortened") << "abcdefghij.zip" << 1 << 12 << "abcde.zip";
    // " (2)" costs 4 more bytes, so 9 - 4 - 4 leaves a one-byte stem: "a (2).zip".
    QTest::newRow("numbered and shortened") << "abcdefghij.zip" << 2 << 12 << "a (2).zip";
    // Each of these characters is 3 bytes in UTF-8. 14 - 3 - 4 = 7 bytes hold two whole characters
    // (6 bytes) and never part of a third.
    QTest::newRow("whole characters") << "宝马宝马.zip" << 1 << 14 << "宝马.zip";
    // Each emoji is 4 UTF-8 bytes and a surrogate pair in QString. 18 - 3 - 4 = 11 bytes hold two
    // emoji, and a pair is never split.
    QTest::newRow("whole surrogate pairs") << "😀😀😀.zip" << 1 << 18 << "😀😀.zip";
    // 7 - 3 = 4 bytes hold only ".zip" with no stem at all, so the name is returned unchanged.
    QTest::newRow("cannot fit: kept") << "abcdefghij.zip" << 1 << 7 << "abcdefghij.zip";
    // The 11-byte extension alone is longer than the 9 bytes left for the name, so nothing is cut.
    QTest::newRow("extension too long: kept") << "a.abcdefghij" << 1 << 12 << "a.abcdefghij";
}

void TestPackageStore::namesFitTheRecord()
{
    QFETCH(QString, name);
    QFETCH(int, n);
    QFETCH(int, maxBytes);
    QTEST(PackageStore::candidate("/u", name, n, maxBytes), "candidate");
}

void TestPackageStore::longServerNameIsKeptWhole()
{
    QTemporaryDir dir;
    const QString temp = dir.filePath(".tavro-download-abc");
    QVERIFY(write(temp, "long"));
    QString why;
    const QString path = PackageStore::keep(temp, dir.path(), longPackageName(), &why);
    QVERIFY2(!path.isEmpty(), qPrintable(why));
    // The stored path is shortened to exactly maxPathBytes() UTF-8 bytes, and its end, "LLL.zip",
    // is still there.
    QCOMPARE(path.toUtf8().size(), PackageStore::maxPathBytes());
    QVERIFY(path.endsWith("LLL.zip"));
    QCOMPARE(Environment::read(path), QByteArray("long"));
}

void TestPackageStore::racingProgramsKeepEveryPackage_data()
{
    // How the file system fails the calls it lacks (0: it has the call).
    QTest::addColumn<int>("renameNoReplaceErrno");
    QTest::addColumn<int>("linkErrno");
    QTest::addColumn<int>("folderLockErrno");
    QTest::newRow("every call there") << 0 << 0 << 0;
    QTest::newRow("no rename without replacing, no links (vfat)") << EINVAL << EPERM << 0;
    QTest::newRow("neither call known to the kernel") << ENOSYS << ENOSYS << 0;
    // No rename without replacing, no hard links and no folder lock either: the hardest fallback
    // path.
    QTest::newRow("no folder lock either") << EINVAL << EOPNOTSUPP << ENOLCK;
}

void TestPackageStore::racingProgramsKeepEveryPackage()
{
    QFETCH(int, renameNoReplaceErrno);
    QFETCH(int, linkErrno);
    QFETCH(int, folderLockErrno);
    const int programs = 6;
    const int each = 20;
    QTemporaryDir dir;
    const QString folder = dir.path();
    // This file was there before the race and must never be replaced.
    QVERIFY(write(folder + "/keep.zip", "kept by an earlier run"));
    // Six programs keep twenty packages each under the same name at once.
    std::vector<std::unique_ptr<QProcess>> keepers;
    for (int p = 0; p < programs; ++p) {
        keepers.emplace_back(new QProcess);
        // Arguments: the scenario, folder, name, package count, a content prefix, then the three
        // errno values to inject.
        keepers.back()->start(QStringLiteral(PACKAGE_KEEPER),
                              { "race", folder, "keep.zip", QString::number(each), QStringLiteral("p%1").arg(p),
                                QString::number(renameNoReplaceErrno), QString::number(linkErrno),
                                QString::number(folderLockErrno) });
        QVERIFY2(keepers.back()->waitForStarted(), qPrintable(keepers.back()->errorString()));
    }
    for (auto& keeper : keepers) {
        // canReadLine() comes first because "ready" may already be buffered by the time this runs.
        QVERIFY(keeper->canReadLine() || keeper->waitForReadyRead(30000));
        QCOMPARE(keeper->readLine(), QByteArray("ready\n"));
    }
    for (auto& keeper : keepers) {
        // Every child has said "ready" before any gets "go", so all of them start keeping at once.
        keeper->write("go\n");
        QVERIFY(keeper->waitForBytesWritten(30000));
    }
    QSet<QString> paths;
    for (auto& keeper : keepers) {
        QVERIFY(keeper->waitForFinished(120000));
        const QString said = QString::fromLocal8Bit(keeper->readAllStandardOutput());
        QVERIFY2(keeper->exitStatus() == QProcess::NormalExit && keeper->exitCode() == 0,
                 qPrintable(said + QString::fromLocal8Bit(keeper->readAllStandardError())));
        // Each child prints one path per kept package; SkipEmptyParts drops the empty piece after
        // the final newline.
        for (const QString& path : said.split('\n', Qt::SkipEmptyParts))
            paths.insert(path);
    }
    // Every package under a name of its own, the earlier one as it was,
    // nothing else left.
    QCOMPARE(paths.size(), programs * each);
    QSet<QByteArray> contents;
    for (const QString& path : qAsConst(paths)) {
        // "keep.zip" was taken from the start, so every package gets a numbered name.
        QVERIFY2(QFileInfo(path).fileName().startsWith("keep ("), qPrintable(path));
        contents.insert(Environment::read(path));
    }
    QSet<QByteArray> expected;
    for (int p = 0; p < programs; ++p)
        for (int k = 1; k <= each; ++k)
            expected.insert(QStringLiteral("p%1-%2").arg(p).arg(k).toUtf8());
    QCOMPARE(contents, expected);
    QCOMPARE(Environment::read(folder + "/keep.zip"), QByteArray("kept by an earlier run"));
    // 120 packages plus the earlier file, with hidden files counted, so no temporary, placeholder
    // or marker is left behind.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
             programs * each + 1);
}

void TestPackageStore::killedRunsLeaveNoPackageUnnamed()
{
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QString update = InstallRoot::updateFolder();
    const QString waitList = InstallRoot::waitSetupListPath();
    // A file no run of ours kept: not ours to judge.
    QVERIFY(write(update + "/mine.zip", "nobody's package"));
    // Three other programs keep "keep.zip": the first stands still before
    // its record, the second after it, the third lives on.
    PackageHolder first(update, "first");
    // The third argument makes this holder record its package in the wait list.
    PackageHolder second(update, "second", true);
    PackageHolder third(update, "third");
    QCOMPARE(first.path, update + "/keep.zip");
    QCOMPARE(second.path, update + "/keep (2).zip");
    QVERIFY(second.recorded);
    QCOMPARE(third.path, update + "/keep (3).zip");
    // Each live keep holds one marker of its own.
    QCOMPARE(markers(update).size(), 3);

    // While they live, nothing goes.
    QCOMPARE(PackageStore::reclaim(update, waitList), QStringList());
    QCOMPARE(markers(update).size(), 3);

    // Killed, the first leaves a package nothing names: it goes; the
    // recorded one stays.
    first.kill();
    second.kill();
    {
        LogCapture log(QtInfoMsg);
        // reclaim() returns the paths it removed; here that is only the unrecorded package.
        QCOMPARE(PackageStore::reclaim(update, waitList), QStringList{ update + "/keep.zip" });
        QVERIFY2(log.contains("A package a killed run kept and never recorded, removed:"),
                 qPrintable(log.messages().join('\n')));
    }
    QCOMPARE(Environment::read(update + "/keep (2).zip"), QByteArray("second"));
    // The recorded package stays, and the wait list still names it.
    QCOMPARE(waitingPackage(Environment::read(waitList), 900), update + "/keep (2).zip");
    QCOMPARE(Environment::read(update + "/keep (3).zip"), QByteArray("third"));
    QCOMPARE(Environment::read(update + "/mine.zip"), QByteArray("nobody's package"));
    // Both killed runs' markers went, whether their package went or stayed; the one left belongs
    // to the third, live run.
    QCOMPARE(markers(update).size(), 1);

    // The name is free again.
    QVERIFY(write(update + "/.tavro-download-next", "next"));
    QString why;
    // The reclaim freed "keep.zip" and no marker claims it any more, so keep() takes the plain
    // name again.
    QCOMPARE(PackageStore::keep(update + "/.tavro-download-next", update, "keep.zip", &why), update + "/keep.zip");

    third.kill();
    // Once killed, the third run's unrecorded package goes like the first one did.
    QCOMPARE(PackageStore::reclaim(update, waitList), QStringList{ update + "/keep (3).zip" });
    QCOMPARE(markers(update), QStringList());
    // This keep() got no Keeping, so it left no marker, and reclaim() never judges its file.
    QCOMPARE(Environment::read(update + "/keep.zip"), QByteArray("next"));
    QCOMPARE(Environment::read(update + "/mine.zip"), QByteArray("nobody's package"));
}

void TestPackageStore::fileThatTookTheNameStays()
{
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QString update = InstallRoot::updateFolder();
    // Killed after its package went, before its marker did.
    {
        PackageHolder killed(update, "installed");
        QCOMPARE(killed.path, update + "/keep.zip");
        QVERIFY(QFile::remove(killed.path));
        killed.kill();
    }
    // The killed run's marker still names "keep.zip" after its package was removed.
    QCOMPARE(markedNames(update), QStringList{ "keep.zip" });
    // The user puts a file of that name there: not the package marked.
    QVERIFY(write(update + "/keep.zip", "the user's own"));
    // The new file is not the one the marker recorded, so it stays and nothing is reported; only
    // the stale marker goes.
    QCOMPARE(PackageStore::reclaim(update, InstallRoot::waitSetupListPath()), QStringList());
    QCOMPARE(Environment::read(update + "/keep.zip"), QByteArray("the user's own"));
    QCOMPARE(markers(update), QStringList());
    QCOMPARE(QDir(update).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{ "keep.zip" });
}

void TestPackageStore::killedWhileSettling_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<int>("step"); // killed after it
    // When false, the helper is told to fail marker writes with EIO.
    QTest::addColumn<bool>("markable"); // the marker takes writes while settling
    QTest::addColumn<bool>("listReadable"); // "Setup.xml", when the next batch begins
    QTest::newRow("installed, killed once recorded") << true << 1 << true << true;
    QTest::newRow("installed, killed between the record and the marker's line") << true << 0 << true << true;
    QTest::newRow("installed, killed between the record and the marker's line, the list unreadable")
        << true << 0 << true << false;
    QTest::newRow("installed, the marker unwritable, killed once recorded") << true << 1 << false << true;
    QTest::newRow("installed, killed once the package went") << true << 2 << true << true;
    QTest::newRow("not installed, killed once recorded") << false << 1 << true << true;
    QTest::newRow("not installed, killed before the marker went") << false << 2 << true << true;
}

void TestPackageStore::killedWhileSettling()
{
    QFETCH(bool, installed);
    QFETCH(int, step);
    QFETCH(bool, markable);
    QFETCH(bool, listReadable);
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QString update = InstallRoot::updateFolder();
    const QString package = update + "/keep.zip";
    // Arguments: the scenario, folder, name, content, installed flag, the step to stop after, and
    // the errno for marker writes.
    Keeper keeper({ "settle", update, "keep.zip", "kept", installed ? "1" : "0", QString::number(step),
                    markable ? "0" : QString::number(EIO) });
    QCOMPARE(keeper.line(), package);
    QCOMPARE(keeper.line(), QStringLiteral("step %1").arg(step));
    keeper.kill();
    const QString keeperSaid = QString::fromLocal8Bit(keeper.process.readAllStandardError());
    // The helper says this on its standard error exactly when it cannot write the marker.
    QVERIFY2(keeperSaid.contains("The marker of an installed package cannot say that it is being recorded") == !markable,
             qPrintable(keeperSaid));
    // Whatever the kill cut short, the installation is recorded as it ended.
    const QByteArray setup = Environment::read(InstallRoot::setupListPath());
    const QByteArray waiting = Environment::read(InstallRoot::waitSetupListPath());
    // An installed package's record lands in Setup.xml and a pending one in WaitSetup.xml,
    // whichever step the kill came after.
    QCOMPARE(setup.contains("Held"), installed);
    QCOMPARE(waitingPackage(waiting, 900), installed ? QString() : package);
    // A package that went leaves its name free: the user puts a file of
    // their own there before the next batch. An installed one goes before
    // its record where its marker could not say which record that is.
    const bool gone = installed && (step == 2 || !markable);
    QCOMPARE(QFile::exists(package), !gone);
    if (gone)
        QVERIFY(write(package, "the user's own"));
    // A cut-off tag, so Setup.xml cannot be parsed by the next batch.
    const QByteArray unreadable = "<setup><soft softId=";
    if (!listReadable)
        QVERIFY(write(InstallRoot::setupListPath(), unreadable));
    // The next batch removes the installed package, and only that, saying
    // that it was installed and recorded: the record is there to read.
    LogCapture log(QtInfoMsg);
    const QStringList reclaimed = PackageStore::reclaim(update, InstallRoot::waitSetupListPath());
    QCOMPARE(markers(update), QStringList());
    // Only an installed package still lying there is removed; a pending one stays, since the wait
    // list names it.
    QCOMPARE(reclaimed, installed && !gone ? QStringList{ package } : QStringList());
    QVERIFY2(!log.contains("never recorded"), qPrintable(log.messages().join('\n')));
    const bool saidInstalled = log.contains("A package a killed run installed and recorded as installed, removed:");
    // The installed-and-recorded message needs a Setup.xml the reclaim can read.
    QVERIFY2(saidInstalled == (installed && !gone && listReadable), qPrintable(log.messages().join('\n')));
    // A list it cannot read leaves it unsaid, and the list as it was.
    const bool saidUnknown = log.contains("A package a killed run installed, removed; whether it was recorded is unknown");
    QVERIFY2(saidUnknown == !listReadable, qPrintable(log.messages().join('\n')));
    // The reclaim reads Setup.xml but never rewrites it, whether or not it could parse it.
    QCOMPARE(Environment::read(InstallRoot::setupListPath()), listReadable ? setup : unreadable);
    if (gone)
        QCOMPARE(Environment::read(package), QByteArray("the user's own"));
    else
        QCOMPARE(QFile::exists(package), !installed);
    if (!installed)
        QCOMPARE(Environment::read(package), QByteArray("kept"));
}

namespace {

// The same key the helper uses, so encipheredForm() matches what it stores.
const QByteArray KeeperKey = QByteArrayLiteral("packagekeeper's key");

// content as the download service enciphers it (packagekeeper's key).
QByteArray encipheredForm(const QByteArray& content)
{
    QByteArray bytes = content;
    CRC4 rc4;
    rc4.setKey(KeeperKey);
    rc4.process(bytes.data(), bytes.size());
    // Enciphers a copy with CRC4 under KeeperKey and appends CPackageCipher::Trailer.
    return bytes + CPackageCipher::Trailer;
}

} // namespace

void TestPackageStore::killedWhileDeciphering_data()
{
    QTest::addColumn<int>("step"); // of deciphering, killed after it
    QTest::addColumn<bool>("usersFile"); // the user puts a file in the package's place before the next batch
    QTest::newRow("killed once the plain archive's file was made") << 1 << false;
    QTest::newRow("killed once it was written whole") << 2 << false;
    QTest::newRow("killed once the marker named it") << 3 << false;
    QTest::newRow("killed once it took the package's place (installing)") << 4 << false;
    QTest::newRow("deciphered, then the user's file in its place") << 4 << true;
}

void TestPackageStore::killedWhileDeciphering()
{
    QFETCH(int, step);
    QFETCH(bool, usersFile);
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QString update = InstallRoot::updateFolder();
    const QString package = update + "/keep.zip";
    // Large enough to be read and written in several steps.
    QByteArray content = "PK the plain archive ";
    // Two full buffers and 77 bytes more, so deciphering takes at least three read and write
    // rounds.
    const int size = int(CPackageCipher::BufferSize) * 2 + 77;
    content.append(size - content.size(), 'z');
    {
        // The helper builds the same content as this test: the prefix padded with 'z' to size.
        Keeper keeper({ "decipher", update, "keep.zip", "PK the plain archive ", QString::number(size),
                        QString::number(step) });
        QCOMPARE(keeper.line(), package);
        QCOMPARE(keeper.line(), QStringLiteral("step %1").arg(step));
        keeper.kill();
    }
    // The package is one form or the other, whole.
    QCOMPARE(Environment::read(package), step == 4 ? content : encipheredForm(content));
    if (usersFile) {
        QVERIFY(QFile::remove(package));
        QVERIFY(write(package, "the user's own"));
    }
    const QStringList reclaimed = PackageStore::reclaim(update, InstallRoot::waitSetupListPath());
    // Either form is recognised as the killed run's package; the user's file is recognised as
    // neither.
    QCOMPARE(reclaimed, usersFile ? QStringList() : QStringList{ package });
    // Nothing of the killed run is left, neither form nor its temporary.
    QCOMPARE(markers(update), QStringList());
    // The plain archive's temporary goes too, so nothing but the user's file can remain.
    QCOMPARE(entriesButMarkers(update), usersFile ? QStringList{ "keep.zip" } : QStringList());
    if (usersFile)
        QCOMPARE(Environment::read(package), QByteArray("the user's own"));
}

void TestPackageStore::plainNameOfAnotherKindStays_data()
{
    // At the plain archive's name: "dir", "dir/" (with a file), "link",
    // "dirlink", "dangling".
    QTest::addColumn<QString>("entry");
    QTest::newRow("an empty folder") << "dir";
    QTest::newRow("a folder with a file") << "dir/";
    QTest::newRow("a link to a file") << "link";
    QTest::newRow("a link to a folder") << "dirlink";
    QTest::newRow("a link that leads nowhere") << "dangling";
}

// A killed run was deciphering its package; what lies under the name of its
// plain archive when the next batch comes is not a file it wrote: it stays,
// as does whatever it leads to, and the package goes.
void TestPackageStore::plainNameOfAnotherKindStays()
{
    QFETCH(QString, entry);
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QString update = InstallRoot::updateFolder();
    const QString package = update + "/keep.zip";
    {
        Keeper keeper({ "decipher", update, "keep.zip", "PK the plain archive ", "300", "1" });
        QCOMPARE(keeper.line(), package);
        QCOMPARE(keeper.line(), QStringLiteral("step 1"));
        keeper.kill();
    }
    const QStringList marker = markers(update);
    QCOMPARE(marker.size(), 1);
    // The plain archive's name shares the marker's suffix. For example, ".tavro-keeping-Ab12"
    // gives ".tavro-plain-Ab12"; qstrlen(".tavro-keeping-") is 15.
    const QString plainName = ".tavro-plain-" + marker.first().mid(int(qstrlen(".tavro-keeping-")));
    const QString plain = update + '/' + plainName;
    // After step 1 the plain archive exists as a regular file; the test swaps it for another kind
    // of entry.
    QVERIFY(QFileInfo(plain).isFile());
    QVERIFY(QFile::remove(plain));
    QTemporaryDir elsewhere;
    QVERIFY(write(elsewhere.filePath("theirs"), "theirs"));
    const bool folder = entry == "dir" || entry == "dir/";
    if (folder) {
        QVERIFY(QDir().mkdir(plain));
        if (entry.endsWith('/'))
            QVERIFY(write(plain + "/mine", "mine"));
    } else if (entry == "link") {
        QVERIFY(QFile::link(elsewhere.filePath("theirs"), plain));
    } else if (entry == "dirlink") {
        QVERIFY(QFile::link(elsewhere.path(), plain));
    } else {
        QVERIFY(QFile::link(elsewhere.filePath("nowhere"), plain));
    }
    QCOMPARE(PackageStore::reclaim(update, InstallRoot::waitSetupListPath()), QStringList{ package });
    QCOMPARE(markers(update), QStringList());
    // Only the swapped-in entry is left, under the plain archive's name.
    QCOMPARE(entriesButMarkers(update), QStringList{ plainName });
    const QFileInfo left(plain);
    // Links stay links and are not followed; folders stay folders with their contents.
    QCOMPARE(left.isSymLink(), !folder);
    if (folder)
        QVERIFY(left.isDir());
    if (entry == "dir/")
        QCOMPARE(Environment::read(plain + "/mine"), QByteArray("mine"));
    QCOMPARE(Environment::read(elsewhere.filePath("theirs")), QByteArray("theirs"));
}

void TestPackageStore::decipheredInPlaceAsTheCipherDoes_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<int>("outcome");
    const QByteArray plain = "PK plain archive bytes";
    QTest::newRow("enciphered, marked") << encipheredForm(plain) << true << int(CPackageCipher::Deciphered);
    QTest::newRow("enciphered, kept without a marker") << encipheredForm(plain) << false
                                                        << int(CPackageCipher::Deciphered);
    QTest::newRow("plain, marked") << plain << true << int(CPackageCipher::NotEnciphered);
    QTest::newRow("the trailer alone") << QByteArray(CPackageCipher::Trailer) << true << int(CPackageCipher::Deciphered);
}

void TestPackageStore::decipheredInPlaceAsTheCipherDoes()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, marked);
    QFETCH(int, outcome);
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QString update = InstallRoot::updateFolder();
    // The same bytes deciphered by the cipher itself, elsewhere.
    QTemporaryDir elsewhere;
    const QString reference = elsewhere.filePath("keep.zip");
    QVERIFY(write(reference, stored));
    // Read-only permissions, so the test also shows that deciphering keeps the same permissions
    // the cipher gives its output.
    QFile::setPermissions(reference, QFile::ReadOwner | QFile::ReadUser);
    QString why;
    // CPackageCipher deciphering a separate copy gives the outcome and bytes
    // PackageStore::decipher() must match.
    QCOMPARE(int(CPackageCipher::decryptPackage(reference, KeeperKey, &why)), outcome);

    QVERIFY(write(update + "/.tavro-download-Abc123", stored));
    QFile::setPermissions(update + "/.tavro-download-Abc123", QFile::ReadOwner | QFile::ReadUser);
    PackageStore::Keeping keeping;
    const QString path = PackageStore::keep(update + "/.tavro-download-Abc123", update, "keep.zip", &why,
                                            marked ? &keeping : nullptr);
    QCOMPARE(path, update + "/keep.zip");
    QList<int> steps;
    PackageStore::Limits limits;
    // The hook records the step numbers decipher() reaches.
    limits.deciphering = [&](int done) { steps << done; };
    PackageStore::setLimits(limits);
    QCOMPARE(int(PackageStore::decipher(path, &keeping, &why, &KeeperKey)), outcome);
    QCOMPARE(Environment::read(path), Environment::read(reference));
    QCOMPARE(QFile::permissions(path), QFile::permissions(reference));
    const bool deciphered = outcome == CPackageCipher::Deciphered;
    // Steps are reported only while a marker is held and the file is actually deciphered.
    QCOMPARE(steps, marked && deciphered ? QList<int>({ 1, 2, 3, 4 }) : QList<int>());
    // The marker names both forms; nothing else is left beside the package.
    QCOMPARE(entriesButMarkers(update), QStringList{ "keep.zip" });
    if (marked) {
        PackageStore::Mark mark;
        QVERIFY(PackageStore::readMark(Environment::read(update + '/' + markers(update).value(0)), &mark));
        QCOMPARE(mark.leaf, QString("keep.zip"));
        // The marker records the size and MD5 of the bytes as they were kept, before deciphering.
        QCOMPARE(mark.file.size, qint64(stored.size()));
        QCOMPARE(mark.file.md5, QCryptographicHash::hash(stored, QCryptographicHash::Md5));
        const QByteArray plain = Environment::read(path);
        // -1 marks that no plain form was recorded.
        QCOMPARE(mark.plain.size, deciphered ? qint64(plain.size()) : qint64(-1));
        if (deciphered)
            QCOMPARE(mark.plain.md5, QCryptographicHash::hash(plain, QCryptographicHash::Md5));
        // Read back as written.
        PackageStore::Mark again;
        // markText() and readMark() must round-trip the plain form's size and digest.
        QVERIFY(PackageStore::readMark(PackageStore::markText(mark), &again));
        QCOMPARE(again.plain, mark.plain);
    }
    // Releasing the Keeping removes its marker.
    keeping.release();
    QCOMPARE(markers(update), QStringList());
}

void TestPackageStore::unrecordedPackageGoes()
{
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QString update = InstallRoot::updateFolder();
    QVERIFY(write(update + "/.tavro-download-Abc123", "kept"));
    QString why;
    PackageStore::Keeping keeping;
    const QString path = PackageStore::keep(update + "/.tavro-download-Abc123", update, "keep.zip", &why, &keeping);
    QCOMPARE(path, update + "/keep.zip");
    // Not installed, and its record cannot be written: nothing would ever
    // name it, now or after the program ends.
    QVERIFY(!PackageStore::settle(path, false, QByteArray(), &keeping, [] { return false; }));
    QCOMPARE(markers(update), QStringList());
    QCOMPARE(entriesButMarkers(update), QStringList());
    QCOMPARE(PackageStore::reclaim(update, InstallRoot::waitSetupListPath()), QStringList());
}

void TestPackageStore::fileTakingTheNameMidReclaimStays_data()
{
    QTest::addColumn<QByteArray>("users");
    // "mine" has the same 4 bytes as "kept", so size alone cannot tell it from the package.
    QTest::newRow("of the package's size") << QByteArray("mine");
    QTest::newRow("of another size") << QByteArray("the user's own");
}

// A file that takes the package's name after the reclaim judged the
// package and before it moves it aside is not the package: it stays.
void TestPackageStore::fileTakingTheNameMidReclaimStays()
{
    QFETCH(QByteArray, users);
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QString update = InstallRoot::updateFolder();
    const QString package = update + "/keep.zip";
    {
        PackageHolder killed(update, "kept");
        QCOMPARE(killed.path, package);
    }
    PackageStore::Limits limits;
    // Step 1 comes after the reclaim judged the package and before it moves it aside. rename()
    // replaces the package in one step with another file.
    limits.reclaiming = [&](int step) {
        if (step != 1)
            return;
        QVERIFY(write(update + "/mine.tmp", users));
        QCOMPARE(::rename(QFile::encodeName(update + "/mine.tmp").constData(), QFile::encodeName(package).constData()),
                 0);
    };
    PackageStore::setLimits(limits);
    // Nothing is reported as reclaimed, and the replacing file is still there with its own bytes.
    QCOMPARE(PackageStore::reclaim(update, InstallRoot::waitSetupListPath()), QStringList());
    QCOMPARE(entriesButMarkers(update), QStringList{ "keep.zip" });
    QCOMPARE(Environment::read(package), users);
    QCOMPARE(markers(update), QStringList());
}

void TestPackageStore::changedPackageStays_data()
{
    QTest::addColumn<bool>("whileRead"); // else once read whole
    QTest::newRow("changed while its digest is read") << true;
    QTest::newRow("changed after its digest is read") << false;
}

// A killed run's package that someone changes while or after the reclaim
// reads its digest is no longer the package marked: it stays as changed.
void TestPackageStore::changedPackageStays()
{
    QFETCH(bool, whileRead);
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QString update = InstallRoot::updateFolder();
    const QString package = update + "/keep.zip";
    // More than one piece of the digest's reading.
    const int size = 3 << 19;
    {
        // Stopped after step 4, so "keep.zip" holds the plain archive of this size.
        Keeper keeper({ "decipher", update, "keep.zip", "PK plain", QString::number(size), "4" });
        QCOMPARE(keeper.line(), package);
        QCOMPARE(keeper.line(), QString("step 4"));
        keeper.kill();
    }
    QByteArray changed = Environment::read(package);
    QCOMPARE(changed.size(), size);
    changed[0] = 'X';
    bool done = false;
    PackageStore::Limits limits;
    // The hook gets the bytes read so far, and -1 once the whole file is read.
    limits.digesting = [&](qint64 read) {
        // Acts once only: while reading, at the first call strictly between 0 and size; after
        // reading, only at -1.
        if (done || (whileRead ? read <= 0 || read >= size : read != -1))
            return;
        done = true;
        QFile f(package);
        // ReadWrite does not truncate, so this overwrites just the first byte, matching changed.
        QVERIFY(f.open(QIODevice::ReadWrite) && f.write("X", 1) == 1);
    };
    PackageStore::setLimits(limits);
    // The changed file no longer matches the marker's digest, so it stays.
    QCOMPARE(PackageStore::reclaim(update, InstallRoot::waitSetupListPath()), QStringList());
    QVERIFY(done);
    QCOMPARE(Environment::read(package), changed);
    // Read again, it is a file that took the name: it stays, and its
    // marker goes.
    PackageStore::setLimits(PackageStore::Limits());
    // The second reclaim sees only a file that took the name, so it removes the marker and leaves
    // the file.
    QCOMPARE(PackageStore::reclaim(update, InstallRoot::waitSetupListPath()), QStringList());
    QCOMPARE(Environment::read(package), changed);
    QCOMPARE(entriesButMarkers(update), QStringList{ "keep.zip" });
    QCOMPARE(markers(update), QStringList());
}

void TestPackageStore::killedWhileReclaiming_data()
{
    QTest::addColumn<int>("step"); // of removing the package, killed after it
    QTest::addColumn<bool>("usersFile"); // a user's file took the name before the package was moved aside
    // Empty: the name stays free before the next reclaim.
    QTest::addColumn<QString>("takenAgain"); // before the next reclaim: "user" (a file), "live" (a live run's package)
    QTest::newRow("killed once the package was moved aside") << 2 << false << "";
    QTest::newRow("moved aside, the name kept again by a live run") << 2 << false << "live";
    QTest::newRow("killed once the package was removed") << 3 << false << "";
    QTest::newRow("a user's file moved aside in its place") << 2 << true << "";
    QTest::newRow("a user's file moved aside, its name taken again") << 2 << true << "user";
    QTest::newRow("a user's file moved aside, its name kept by a live run") << 2 << true << "live";
}

void TestPackageStore::killedWhileReclaiming()
{
    QFETCH(int, step);
    QFETCH(bool, usersFile);
    QFETCH(QString, takenAgain);
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QString update = InstallRoot::updateFolder();
    const QString waitList = InstallRoot::waitSetupListPath();
    const QString package = update + "/keep.zip";
    {
        PackageHolder killed(update, "kept");
        QCOMPARE(killed.path, package);
    }
    // Another program's reclaim, killed halfway through removing it.
    Keeper reclaimer({ "reclaim", update, waitList });
    QCOMPARE(reclaimer.line(), QString("step 1"));
    if (usersFile) {
        // The user's file takes the name before the package is moved aside.
        QVERIFY(write(update + "/mine.tmp", "the user's own"));
        QCOMPARE(::rename(QFile::encodeName(update + "/mine.tmp").constData(), QFile::encodeName(package).constData()),
                 0);
    }
    for (int s = 2; s <= step; ++s) {
        reclaimer.process.write("go\n");
        QCOMPARE(reclaimer.line(), QStringLiteral("step %1").arg(s));
    }
    reclaimer.kill();
    // From step 2 on, the package has been moved aside and its name is free.
    QCOMPARE(QFile::exists(package), false);
    std::unique_ptr<PackageHolder> live;
    if (takenAgain == "user")
        QVERIFY(write(package, "a newer one"));
    else if (takenAgain == "live")
        live.reset(new PackageHolder(update, "live"));
    if (live)
        QCOMPARE(live->path, package);

    // The next reclaim finishes what the killed one began: the package
    // goes, a user's file comes back where it can be seen.
    const QStringList reclaimed = PackageStore::reclaim(update, waitList);
    // A package is reported only when it was moved aside and not yet removed. After step 3 it is
    // already gone; a user's file is never reported.
    QCOMPARE(reclaimed, !usersFile && step == 2 ? QStringList{ package } : QStringList());
    // A user's file moved aside comes back under its name, or under the next free number if the
    // name was taken again.
    const QString usersName = takenAgain.isEmpty() ? "keep.zip" : "keep (2).zip";
    QStringList expected;
    if (!takenAgain.isEmpty())
        expected << "keep.zip";
    if (usersFile)
        expected << usersName;
    expected.sort();
    QCOMPARE(entriesButMarkers(update), expected);
    // Only a live run keeps a marker past the reclaim.
    QCOMPARE(markers(update).size(), live ? 1 : 0);
    if (usersFile)
        QCOMPARE(Environment::read(update + '/' + usersName), QByteArray("the user's own"));
    if (takenAgain == "user")
        QCOMPARE(Environment::read(package), QByteArray("a newer one"));
    if (live)
        QCOMPARE(Environment::read(package), QByteArray("live"));
    // Nothing is left for a later reclaim to find.
    live.reset();
    const QStringList later = PackageStore::reclaim(update, waitList);
    // Once the live holder goes, its package is left to this later reclaim.
    QCOMPARE(later, takenAgain == "live" ? QStringList{ package } : QStringList());
}

void TestPackageStore::foreignMarkersStay_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("a user's notes") << QByteArray("my notes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("naming a package in the earlier form")
        << QByteArray("keep.zip\n259 1 1835011 14 1765790000 123456789\n");
    // Our heading followed by other text is still not a marker of ours.
    QTest::newRow("our heading, then the user's text")
        << QByteArray("TavroDiag: the marker of a package kept in this folder (2)\nmy notes\n");
}

// A file of a marker's name that is not a marker of ours is never removed,
// nor is what it seems to name.
void TestPackageStore::foreignMarkersStay()
{
    QFETCH(QByteArray, content);
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QString update = InstallRoot::updateFolder();
    QVERIFY(write(update + "/.tavro-keeping-notes", content));
    QVERIFY(write(update + "/keep.zip", "the user's own"));
    // Beside a killed run's marker, which the reclaim does act on.
    {
        PackageHolder killed(update, "killed");
        QCOMPARE(killed.path, update + "/keep (2).zip");
    }
    // Only the killed run's package goes; the foreign marker and the user's file stay.
    QCOMPARE(PackageStore::reclaim(update, InstallRoot::waitSetupListPath()), QStringList{ update + "/keep (2).zip" });
    QCOMPARE(QDir(update).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             (QStringList{ ".tavro-keeping-notes", "keep.zip" }));
    QCOMPARE(Environment::read(update + "/.tavro-keeping-notes"), content);
    QCOMPARE(Environment::read(update + "/keep.zip"), QByteArray("the user's own"));
}

void TestPackageStore::packageFoundAgainAfterARemount_data()
{
    QTest::addColumn<QString>("change"); // what lies under the package's name at the next reclaim
    QTest::addColumn<bool>("reclaimed");
    // A FAT file system mounted again numbers the file afresh, and some
    // give it the time of its last rename.
    QTest::newRow("the package, numbered afresh") << "copy" << true;
    QTest::newRow("the package, numbered afresh, another time") << "copy, time" << true;
    QTest::newRow("the same size, one byte in the middle other") << "byte" << false;
    QTest::newRow("one byte more") << "longer" << false;
    QTest::newRow("an empty file") << "empty" << false;
}

// A killed run's package is told by its size and digest, not by where it
// lies on the disk or when it was renamed.
void TestPackageStore::packageFoundAgainAfterARemount()
{
    QFETCH(QString, change);
    QFETCH(bool, reclaimed);
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QString update = InstallRoot::updateFolder();
    const QString package = update + "/keep.zip";
    QByteArray content;
    // About 100000 bytes of numbers, so a one-byte change falls inside the file, not at its edges.
    for (int i = 0; content.size() < 100000; ++i)
        content += QByteArray::number(i * 7919) + ' ';
    {
        PackageHolder killed(update, QString::fromLatin1(content));
        QCOMPARE(killed.path, package);
    }
    QCOMPARE(Environment::read(package), content);
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(package).constData(), &before), 0);
    QByteArray now = content;
    if (change == "byte")
        now[int(content.size() / 2)] = 'x';
    else if (change == "longer")
        now += 'x';
    else if (change == "empty")
        now.clear();
    // Written anew beside it and renamed over it: another inode.
    QVERIFY(write(update + "/new.tmp", now));
    // "copy" carries over the package's old modification time; "copy, time" keeps the new one.
    // Both are reclaimed.
    if (change == "copy")
        QVERIFY(setTime(update + "/new.tmp", before.st_mtim.tv_sec));
    QCOMPARE(::rename(QFile::encodeName(update + "/new.tmp").constData(), QFile::encodeName(package).constData()), 0);
    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(package).constData(), &after), 0);
    // The rename gives the name another inode, as a remount would.
    QVERIFY(after.st_ino != before.st_ino);

    const QStringList removed = PackageStore::reclaim(update, InstallRoot::waitSetupListPath());
    QCOMPARE(removed, reclaimed ? QStringList{ package } : QStringList());
    QCOMPARE(markers(update), QStringList());
    QCOMPARE(entriesButMarkers(update), reclaimed ? QStringList() : QStringList{ "keep.zip" });
    if (!reclaimed)
        QCOMPARE(Environment::read(package), now);
}

void TestPackageStore::placeholderOfAKilledKeep_data()
{
    QTest::addColumn<bool>("written"); // killed once the placeholder held what it says
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("then"); // what the user does before the next reclaim
    QTest::addColumn<QByteArray>("left"); // what stays under the package's name ("-": nothing)
    QTest::newRow("killed once the placeholder was made") << false << true << "" << QByteArray("-");
    QTest::newRow("killed once it said what it is") << true << true << "" << QByteArray("-");
    QTest::newRow("killed once it said what it is, no marker") << true << false << "" << QByteArray("-");
    QTest::newRow("a user's empty file in its place, made later")
        << false << true << "empty, later" << QByteArray();
    QTest::newRow("a user's empty file in its place, made earlier")
        << false << true << "empty, earlier" << QByteArray();
    QTest::newRow("a user's file in its place") << true << true << "own" << QByteArray("the user's own");
    QTest::newRow("a user's file of that size in its place")
        << true << true << "own, that size" << QByteArray(PackageStore::placeholderText().size(), 'u');
}

// Where a name is reserved by a placeholder (vfat, exFAT), a kill before
// the package replaced it leaves nothing under the package's name for good,
// and a user's file there, empty or not, stays.
void TestPackageStore::placeholderOfAKilledKeep()
{
    QFETCH(bool, written);
    QFETCH(bool, marked);
    QFETCH(QString, then);
    QFETCH(QByteArray, left);
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QString update = InstallRoot::updateFolder();
    const QString package = update + "/keep.zip";
    const qint64 started = qint64(::time(nullptr));
    // Arguments: the scenario, folder, name, content, whether the placeholder text is written, and
    // whether a marker is made.
    Keeper keeper({ "placing", update, "keep.zip", "kept", written ? "1" : "0", marked ? "1" : "0" });
    QCOMPARE(keeper.line(), QString("placeholder"));
    keeper.kill();
    // The kill leaves the placeholder either empty or holding placeholderText().
    QCOMPARE(Environment::read(package), written ? PackageStore::placeholderText() : QByteArray());
    QCOMPARE(markedNames(update), marked ? QStringList{ "keep.zip" } : QStringList());
    if (then.startsWith("empty")) {
        QVERIFY(QFile::remove(package));
        QVERIFY(write(package, QByteArray()));
        // Its time is an hour after or a minute before the helper started, and the file stays
        // either way.
        QVERIFY(setTime(package, then.endsWith("later") ? started + 3600 : started - 60));
    } else if (!then.isEmpty()) {
        QVERIFY(QFile::remove(package));
        QVERIFY(write(package, left));
    }
    // The next batch: what the killed run left goes.
    StaleTemporaries::sweep(update, StaleTemporaries::updateFolderPatterns());
    QCOMPARE(PackageStore::reclaim(update, InstallRoot::waitSetupListPath()), QStringList());
    QCOMPARE(markers(update), QStringList());
    QCOMPARE(entriesButMarkers(update), left == "-" ? QStringList() : QStringList{ "keep.zip" });
    if (left != "-")
        QCOMPARE(Environment::read(package), left);
    // The name serves again.
    QVERIFY(write(update + "/.tavro-download-next", "next"));
    QString why;
    QCOMPARE(PackageStore::keep(update + "/.tavro-download-next", update, "keep.zip", &why),
             left == "-" ? package : update + "/keep (2).zip");
}

void TestPackageStore::liveMarkerSparesItsName()
{
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QString update = InstallRoot::updateFolder();
    PackageHolder live(update, "live");
    QCOMPARE(live.path, update + "/keep.zip");
    // A killed run's marker that says what the live run's says: the same
    // name, and a file it cannot tell apart (inode numbers come again,
    // times may be coarse).
    const QStringList liveMarkers = markers(update);
    QCOMPARE(liveMarkers.size(), 1);
    // A second marker with the live marker's exact bytes, under another name.
    QVERIFY(write(update + "/.tavro-keeping-killed", Environment::read(update + '/' + liveMarkers.first())));
    QCOMPARE(PackageStore::reclaim(update, InstallRoot::waitSetupListPath()), QStringList());
    QCOMPARE(Environment::read(live.path), QByteArray("live"));
    // The copy goes, but the package it names stays, because a live marker names the same file.
    QCOMPARE(markers(update), liveMarkers);
}

void TestPackageStore::markerInTheMakingIsNotReclaimed()
{
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QString update = InstallRoot::updateFolder();
    // Another program's marker exists and is not locked yet.
    Keeper keeper({ "slowmark", update, "keep.zip", "kept" });
    QCOMPARE(keeper.line(), QString("marker made"));
    QCOMPARE(markers(update).size(), 1);
    // A reclaim meanwhile must not take it for a killed run's.
    PackageStore::Limits limits;
    // A short wait, so this reclaim gives up quickly while the marker is still being made.
    limits.folderLockWaitMs = 100;
    PackageStore::setLimits(limits);
    QCOMPARE(PackageStore::reclaim(update, InstallRoot::waitSetupListPath()), QStringList());
    keeper.process.write("go\n");
    QCOMPARE(keeper.line(), update + "/keep.zip");
    // Its package is marked, so a kill now still leaves nothing unnamed.
    QCOMPARE(markedNames(update), QStringList{ "keep.zip" });
    keeper.kill();
    PackageStore::setLimits(PackageStore::Limits());
    // Once the run is killed with its marker filled, the package is reclaimed as usual.
    QCOMPARE(PackageStore::reclaim(update, InstallRoot::waitSetupListPath()), QStringList{ update + "/keep.zip" });
}

void TestPackageStore::emptyMarkerOfAKilledRunGoes()
{
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QString update = InstallRoot::updateFolder();
    // A user's files of a marker's exact shape: one with content, and an
    // empty one that another program holds.
    QVERIFY(write(update + "/.tavro-keeping-Mine01", "my notes"));
    QVERIFY(write(update + "/.tavro-keeping-Held01", ""));
    // TemporaryLock holds this file the way a live program holds its marker.
    const TemporaryLock held(update + "/.tavro-keeping-Held01");
    QVERIFY(held.isHeld());
    {
        // Killed once its marker exists, before anything is in it.
        Keeper keeper({ "slowmark", update, "keep.zip", "kept" });
        QCOMPARE(keeper.line(), QString("marker made"));
        keeper.kill();
    }
    QCOMPARE(markers(update).size(), 3);
    QCOMPARE(PackageStore::reclaim(update, InstallRoot::waitSetupListPath()), QStringList());
    // Only the killed run's empty, unheld marker goes; the held empty file and the file with text
    // stay.
    QCOMPARE(markers(update), (QStringList{ ".tavro-keeping-Held01", ".tavro-keeping-Mine01" }));
    QCOMPARE(Environment::read(update + "/.tavro-keeping-Mine01"), QByteArray("my notes"));
}

void TestPackageStore::heldFolderFailsTheKeep_data()
{
    QTest::addColumn<bool>("stopped"); // the holder is stopped (SIGSTOP)
    QTest::addColumn<bool>("letsGo");  // the holder ends while keep() waits
    QTest::newRow("held") << false << false;
    QTest::newRow("held by a stopped program") << true << false;
    QTest::newRow("let go while waited for") << false << true;
}

void TestPackageStore::heldFolderFailsTheKeep()
{
    QFETCH(bool, stopped);
    QFETCH(bool, letsGo);
    QTemporaryDir dir;
    const QString folder = dir.path();
    Keeper holder({ "lock", folder });
    // The helper locks the folder and reports "locked" before the test goes on.
    QCOMPARE(holder.line(), QString("locked"));
    if (stopped)
        holder.signal(SIGSTOP);
    PackageStore::Limits limits;
    // Ten minutes when the holder will be killed, 200 ms when keep() is meant to give up.
    limits.folderLockWaitMs = letsGo ? 600000 : 200;
    PackageStore::setLimits(limits);
    const QString temp = folder + "/.tavro-download-abc";
    QVERIFY(write(temp, "new"));
    PackageStore::Keeping keeping;
    const quint64 naps = DownloadTiming::slicesSlept();
    KeepBeside keep(temp, folder, &keeping, nullptr);
    // Let go before the keep is waited for, however the case ends.
    const auto letGo = qScopeGuard([&] { holder.kill(); });
    if (letsGo) {
        // The sleep counter rising shows keep() is already waiting when the lock is freed.
        QTRY_VERIFY(DownloadTiming::slicesSlept() > naps);
        holder.kill();
        QTRY_VERIFY_WITH_TIMEOUT(keep.done, 30000);
        QCOMPARE(keep.path, folder + "/keep.zip");
        QVERIFY(keeping.isHeld());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(keep.done, 30000);
    QCOMPARE(keep.path, QString());
    // The reason ends a batch, so it is in the user's language.
    QVERIFY2(keep.why.contains(folder) && keep.why.contains(QString::fromUtf8("一直被其他程序锁定（已等待 0.2 秒）")),
             qPrintable(keep.why));
    // Nor does a reclaim wait for ever; it gives the caller that reason
    // (here in English).
    QTranslator english;
    QVERIFY(english.load(QCoreApplication::applicationDirPath() + "/languages/TavroMekorupdate_en.qm"));
    QCoreApplication::installTranslator(&english);
    QString held;
    // The fourth argument receives why the reclaim gave up.
    QCOMPARE(PackageStore::reclaim(folder, folder + "/WaitSetup.xml", nullptr, &held), QStringList());
    QCoreApplication::removeTranslator(&english);
    QCOMPARE(held, "the folder " + folder + " stays locked by another program (waited 0.2 s)");
    // Nothing kept, nothing marked: the download is the caller's to remove.
    QVERIFY(!keeping.isHeld());
    // Only the downloaded temporary is left, for the caller to remove.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{ ".tavro-download-abc" });
}

void TestPackageStore::stopEndsTheWaitForTheFolder()
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    Keeper holder({ "lock", folder });
    QCOMPARE(holder.line(), QString("locked"));
    holder.signal(SIGSTOP);
    // Far longer than the test may take.
    PackageStore::Limits limits;
    limits.folderLockWaitMs = 3600000;
    PackageStore::setLimits(limits);
    const QString temp = folder + "/.tavro-download-abc";
    QVERIFY(write(temp, "new"));
    PackageStore::Keeping keeping;
    QAtomicInt stop(0);
    const quint64 naps = DownloadTiming::slicesSlept();
    KeepBeside keep(temp, folder, &keeping, &stop);
    const auto letGo = qScopeGuard([&] { holder.kill(); });
    QTRY_VERIFY(DownloadTiming::slicesSlept() > naps);
    QVERIFY(!keep.done);
    // The release store pairs with keep()'s read of the flag, so the wait ends long before the
    // hour.
    stop.storeRelease(1);
    QTRY_VERIFY(keep.done);
    QCOMPARE(keep.path, QString());
    // A stop gives a reason that begins with "stopped" and names the folder.
    QVERIFY2(keep.why.contains(folder) && keep.why.startsWith("stopped"), qPrintable(keep.why));
    QVERIFY(!keeping.isHeld());
    QCOMPARE(markers(folder), QStringList());
}

void TestPackageStore::markersNameOnePackage_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ours");
    QTest::addColumn<QString>("name"); // empty: names nothing
    // A marker is heading, leaf, file (size and 32 lowercase hex digits), then optionally plain,
    // placing, recording and installed, in that order. It is padded with NUL bytes to exactly
    // MarkerBytes.
    const QByteArray heading = "TavroDiag: the marker of a package kept in this folder (2)\n";
    const QByteArray file = "file 4096 0123456789abcdef0123456789abcdef\n";
    const auto padded = [](const QByteArray& text) {
        return text + QByteArray(PackageStore::MarkerBytes - text.size(), '\0');
    };
    QTest::newRow("whole") << padded(heading + "leaf keep (2).zip\n" + file) << true << "keep (2).zip";
    QTest::newRow("placing") << padded(heading + "leaf keep.zip\n" + file + "placing keep.zip 1765790000\n") << true
                             << "keep.zip";
    QTest::newRow("placing another name") << padded(heading + "leaf keep.zip\n" + file + "placing keep (2).zip 7\n")
                                          << true << "keep.zip";
    QTest::newRow("UTF-8") << padded(heading + "leaf \xe5\xae\x9d\xe9\xa9\xac.zip\n" + file) << true << "宝马.zip";
    // The heading alone is ours but names nothing yet, as a marker looks before it is filled.
    QTest::newRow("naming nothing yet") << padded(heading) << true << "";
    QTest::newRow("a user's notes") << QByteArray("my notes") << false << "";
    QTest::newRow("a user's notes, padded") << padded("my notes\n") << false << "";
    QTest::newRow("the earlier form") << QByteArray("keep.zip\n259 1 1835011 4096 1765790000 123456789\n") << false
                                      << "";
    // Without the padding to MarkerBytes the content is not ours.
    QTest::newRow("not padded") << heading + "leaf keep.zip\n" + file << false << "";
    QTest::newRow("cut short") << padded(heading + "leaf keep.zip\n" + file).left(500) << false << "";
    QTest::newRow("a byte too many") << padded(heading + "leaf keep.zip\n" + file) + '\0' << false << "";
    QTest::newRow("more after the padding") << padded(heading + "leaf keep.zip\n" + file).replace(1000, 1, "x")
                                            << false << "";
    QTest::newRow("padded with spaces") << heading + "leaf keep.zip\n" + file
                                                  + QByteArray(PackageStore::MarkerBytes - heading.size() - 14
                                                                   - file.size(),
                                                               ' ')
                                        << false << "";
    QTest::newRow("another heading") << padded("TavroDiag: the marker of a package kept in this folder (1)\n")
                                     << false << "";
    // A leaf without its file line names nothing.
    QTest::newRow("a name only") << padded(heading + "leaf keep.zip\n") << false << "";
    QTest::newRow("two names") << padded(heading + "leaf a.zip\nleaf b.zip\n" + file) << false << "";
    // The leaf must be a plain name, not a temporary's or a list's.
    QTest::newRow("a path") << padded(heading + "leaf ../a.zip\n" + file) << false << "";
    QTest::newRow("a temporary's name") << padded(heading + "leaf .tavro-download-x\n" + file) << false << "";
    QTest::newRow("a list's name") << padded(heading + "leaf WaitSetup.xml\n" + file) << false << "";
    QTest::newRow("not UTF-8") << padded(heading + "leaf \xff.zip\n" + file) << false << "";
    // Sizes are refused with leading zeros or a sign.
    QTest::newRow("a size written otherwise") << padded(heading + "leaf keep.zip\nfile 04096 "
                                                        + file.mid(10)) << false << "";
    QTest::newRow("a negative size") << padded(heading + "leaf keep.zip\nfile -1 " + file.mid(10)) << false << "";
    QTest::newRow("a digest in capitals") << padded(heading + "leaf keep.zip\nfile 4096 "
                                                    + file.mid(10).toUpper())
                                          << false << "";
    QTest::newRow("a short digest") << padded(heading + "leaf keep.zip\nfile 4096 0123\n") << false << "";
    QTest::newRow("placing without a time") << padded(heading + "leaf keep.zip\n" + file + "placing keep.zip\n")
                                            << false << "";
    QTest::newRow("placing a path") << padded(heading + "leaf keep.zip\n" + file + "placing ../keep.zip 1\n")
                                    << false << "";
    QTest::newRow("installation recorded") << padded(heading + "leaf keep.zip\n" + file + "installed\n") << true
                                           << "keep.zip";
    QTest::newRow("installation recorded, after the other lines")
        << padded(heading + "leaf keep.zip\n" + file + "plain 4090 fedcba9876543210fedcba9876543210\n"
                  + "placing keep.zip 7\ninstalled\n")
        << true << "keep.zip";
    // Each line must come in its place; "installed" ends the marker.
    QTest::newRow("installation recorded, before the others")
        << padded(heading + "leaf keep.zip\n" + file + "installed\nplacing keep.zip 7\n") << false << "";
    QTest::newRow("installation recorded twice")
        << padded(heading + "leaf keep.zip\n" + file + "installed\ninstalled\n") << false << "";
    QTest::newRow("installation recorded, naming nothing") << padded(heading + "installed\n") << false << "";
    const QByteArray recording = "recording 00112233445566778899aabbccddeeff\n";
    QTest::newRow("being recorded") << padded(heading + "leaf keep.zip\n" + file + recording) << true << "keep.zip";
    QTest::newRow("being recorded, after the other lines, then recorded")
        << padded(heading + "leaf keep.zip\n" + file + "plain 4090 fedcba9876543210fedcba9876543210\n"
                  + "placing keep.zip 7\n" + recording + "installed\n")
        << true << "keep.zip";
    QTest::newRow("being recorded, before placing")
        << padded(heading + "leaf keep.zip\n" + file + recording + "placing keep.zip 7\n") << false << "";
    QTest::newRow("being recorded, after recorded")
        << padded(heading + "leaf keep.zip\n" + file + "installed\n" + recording) << false << "";
    QTest::newRow("being recorded, a digest in capitals")
        << padded(heading + "leaf keep.zip\n" + file + recording.toUpper().replace("RECORDING", "recording")) << false
        << "";
    QTest::newRow("being recorded, a short digest")
        << padded(heading + "leaf keep.zip\n" + file + "recording 0011\n") << false << "";
    QTest::newRow("empty") << QByteArray() << false << "";
}

void TestPackageStore::markersNameOnePackage()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, ours);
    QFETCH(QString, name);
    // isMarker() and readMark() differ: a marker can be ours while naming nothing.
    QCOMPARE(PackageStore::isMarker(content), ours);
    PackageStore::Mark mark;
    const bool names = PackageStore::readMark(content, &mark);
    QCOMPARE(names, !name.isEmpty());
    if (names) {
        QCOMPARE(mark.leaf, name);
        // markText() rebuilds the exact bytes, padding included.
        QCOMPARE(PackageStore::markText(mark), content);
    }
}

void TestPackageStore::recordIsNeverCut_data()
{
    QTest::addColumn<int>("packageNameLength");
    QTest::addColumn<int>("folderNameLength");
    QTest::addColumn<QString>("refusal"); // empty: recorded
    QTest::newRow("both fit") << 20 << 20 << "";
    QTest::newRow("package path too long") << 300 << 20 << "package";
    QTest::newRow("install folder too long") << 20 << 300 << "install folder";
}

void TestPackageStore::recordIsNeverCut()
{
    QFETCH(int, packageNameLength);
    QFETCH(int, folderNameLength);
    QFETCH(QString, refusal);
    TempInstallRoot root;
    const QString package = InstallRoot::updateFile(QString(packageNameLength, 'p'));
    // 300 characters push either path past what a record holds.
    const QString folder = "/media/usb/" + QString(folderNameLength, 'f');
    QString why;
    const bool recorded = InstallRecord::record(broken(), false, package, folder, &why);
    const QByteArray list = Environment::read(InstallRoot::waitSetupListPath());
    if (refusal.isEmpty()) {
        QVERIFY2(recorded, qPrintable(why));
        QVERIFY(list.contains("<srcPath>" + package.toUtf8() + "</srcPath>"));
        QVERIFY(list.contains("<installPath>" + folder.toUtf8() + "</installPath>"));
        return;
    }
    QVERIFY(!recorded);
    // The reason says which path is too long and that a record holds 259.
    QVERIFY2(why.contains("its " + refusal) && why.contains("the record holds 259"), qPrintable(why));
    // A refused record leaves no wait list behind, not even an empty one.
    QVERIFY(!QFile::exists(InstallRoot::waitSetupListPath()));
}

void TestPackageStore::replacedRecordTakesItsCopy()
{
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QString first = InstallRoot::updateFile("keep.zip");
    const QString second = InstallRoot::updateFile("keep (2).zip");
    const QString third = InstallRoot::updateFile("keep (3).zip");
    for (const QString& p : { first, second, third })
        QVERIFY(write(p, p.toUtf8()));
    // KeepA waits with the first copy; KeepB's record names the same file.
    QVERIFY(InstallRecord::record(keepA(), false, first, "/media/usb"));
    QVERIFY(InstallRecord::record(keepB(), false, first, "/media/usb"));
    // KeepA fails again: its new record names the second copy; the first
    // stays, KeepB still waits with it.
    QVERIFY(InstallRecord::record(keepA(), false, second, "/media/usb"));
    // KeepB's record still names the first copy, so it stays.
    QVERIFY(QFile::exists(first));
    // KeepB fails again: nothing names the first copy any more.
    QVERIFY(InstallRecord::record(keepB(), false, third, "/media/usb"));
    // Once no record names the first copy, recording keepB's third copy removes it.
    QVERIFY(!QFile::exists(first));
    QVERIFY(QFile::exists(second) && QFile::exists(third));
    // Another version's record replaces nothing.
    SoftItem newer = keepA();
    FixedText::set(newer.upgradeVersion, QStringLiteral("V2.0"));
    // The first copy is rewritten and then recorded for the newer version.
    QVERIFY(write(first, "V2.0"));
    QVERIFY(InstallRecord::record(newer, false, first, "/media/usb"));
    // A record for another version replaces no older record, so the second copy stays.
    QVERIFY(QFile::exists(second));
    const QByteArray list = Environment::read(InstallRoot::waitSetupListPath());
    // KeepB's record is the one naming the third copy.
    QCOMPARE(waitingPackage(list, 223), third);
    // KeepA's two versions each have a record.
    QCOMPARE(list.count("<soft softId=\"222\">"), 2);
}

// A kill after a waiting record replaced an earlier one and before that
// one's copy went leaves the copy to the next reclaim.
void TestPackageStore::killedBeforeTheReplacedCopyWent()
{
    TempInstallRoot root;
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QString update = InstallRoot::updateFolder();
    // The helper keeps "first", records it, then keeps and records "second" in its place, and
    // prints "recorded" before removing the first copy.
    Keeper keeper({ "replace", update, "keep.zip", "first", "second" });
    QCOMPARE(keeper.line(), update + "/keep.zip");
    QCOMPARE(keeper.line(), update + "/keep (2).zip");
    QCOMPARE(keeper.line(), QString("recorded"));
    keeper.kill();
    QCOMPARE(waitingPackage(Environment::read(InstallRoot::waitSetupListPath()), 900), update + "/keep (2).zip");
    QCOMPARE(Environment::read(update + "/keep.zip"), QByteArray("first"));
    // The wait list names only the second copy, so the reclaim removes the first.
    QCOMPARE(PackageStore::reclaim(update, InstallRoot::waitSetupListPath()), QStringList{ update + "/keep.zip" });
    // The wait list itself lies in the update folder and stays.
    QCOMPARE(entriesButMarkers(update), (QStringList{ "WaitSetup.xml", "keep (2).zip" }));
    QCOMPARE(markers(update), QStringList());
    QCOMPARE(Environment::read(update + "/keep (2).zip"), QByteArray("second"));
}

void TestPackageStore::linkedUpdateFolder_data()
{
    QTest::addColumn<int>("kind"); // UpdateLink::Kind
    QTest::addColumn<QString>("refusal"); // what the reason says after "symbolic link"; empty: followed
    QTest::newRow("own link to an owner-only folder") << int(UpdateLink::OwnFolder) << "";
    QTest::newRow("to a folder others can write") << int(UpdateLink::FolderOthersWrite) << "to a folder others can write";
    QTest::newRow("to a folder its group can write") << int(UpdateLink::FolderGroupWrites)
                                                     << "to a folder its group";
    QTest::newRow("another user's link") << int(UpdateLink::LinkOfAnotherUser) << "owned by another user";
    QTest::newRow("to another user's folder") << int(UpdateLink::FolderOfAnotherUser)
                                              << "to a folder owned by another user";
    QTest::newRow("to a file") << int(UpdateLink::NotAFolder) << "to something that is not a folder";
    QTest::newRow("to nothing") << int(UpdateLink::Nowhere) << "that leads nowhere";
}

void TestPackageStore::linkedUpdateFolder()
{
    QFETCH(int, kind);
    QFETCH(QString, refusal);
    TempInstallRoot root;
    // UpdateLink makes "Update" a symbolic link of the given kind.
    const UpdateLink link(UpdateLink::Kind(kind), InstallRoot::updateFolder());
    // The test is skipped where this machine cannot build that kind of link.
    if (!link.failure().isEmpty())
        TAVRO_MACHINE_SKIP(link.failure());
    // The reasons read in English; the folder's group is shared.
    QTranslator english;
    QVERIFY(english.load(QCoreApplication::applicationDirPath() + "/languages/TavroMekorupdate_en.qm"));
    QCoreApplication::installTranslator(&english);
    // The stub lookup makes the effective user the group's primary and uid 4242 a member, so the
    // group is shared with another user.
    InstallRootTrust::setGroupLookup([](quint32, QVector<quint32>* members, QVector<quint32>* primaryOf) {
        primaryOf->append(quint32(::geteuid()));
        members->append(4242);
        return true;
    });
    // A null shared_ptr with a deleter acts as a guard: the deleter runs on scope exit and
    // restores the default lookup even if a check fails.
    const std::shared_ptr<void> restore(nullptr, [](void*) { InstallRootTrust::setGroupLookup({}); });
    const QStringList before = link.entries();
    QString why;
    const bool followed = InstallRoot::ensureUpdateFolder(&why);
    if (!refusal.isEmpty()) {
        QVERIFY(!followed);
        QVERIFY2(why.contains("symbolic link " + refusal), qPrintable(why));
        // Every user of the folder says so.
        QVERIFY(!InstallRecord::record(toolBox(), true, QString(), "/media/usb", &why));
        QVERIFY2(why.contains("symbolic link " + refusal), qPrintable(why));
        QVERIFY(!InstallRecord::record(broken(), false, InstallRoot::updateFile("broken.zip"), "/media/usb", &why));
        QVERIFY2(why.contains("symbolic link " + refusal), qPrintable(why));
        // A refused folder gives no path for a reply file either.
        QVERIFY(CMyQHttp::replyFilePath("serials.xml").isEmpty());
        // Where it points stays as it was.
        QCOMPARE(link.entries(), before);
        QVERIFY(QFileInfo(InstallRoot::updateFolder()).isSymLink());
        return;
    }
    // The user's own folder elsewhere serves as "Update" itself.
    QVERIFY2(followed, qPrintable(why));
    QVERIFY(InstallRecord::record(toolBox(), true, QString(), "/media/usb", &why));
    QVERIFY(write(InstallRoot::updateFile(".tavro-download-x"), "broken"));
    QCOMPARE(PackageStore::keep(InstallRoot::updateFile(".tavro-download-x"), InstallRoot::updateFolder(), "broken.zip", &why),
             InstallRoot::updateFile("broken.zip"));
    QVERIFY(InstallRecord::record(broken(), false, InstallRoot::updateFile("broken.zip"), "/media/usb", &why));
    QCOMPARE(CMyQHttp::replyFilePath("serials.xml"), InstallRoot::updateFile("serials.xml"));
    // Everything this test did landed in the link's target folder.
    QCOMPARE(link.entries(), (QStringList{ "Setup.xml", "WaitSetup.xml", "broken.zip" }));
    // 0x0077 covers every group and other bit; none of them may be set on the target.
    QCOMPARE(QFile::permissions(link.target()) & 0x0077, QFile::Permissions());
    QVERIFY(QFileInfo(InstallRoot::updateFolder()).isSymLink());
}

QTEST_GUILESS_MAIN(TestPackageStore)
#include "tst_packagestore.moc"
