// The move of a store others could read to a fresh file, where it cannot
// see everything or cannot finish: a connection of the user's that the
// mover does not see (another pid namespace) follows the move, and a write
// it commits while the store is copied ends in the new store; a process of
// the user's whose descriptors cannot be read counts as holding the store;
// a move that cannot be made (no room, a failed sync, a mover killed while
// an opening waits) writes nothing into the old files, which another
// user's descriptor may read: the opening takes the move over, or the store
// opens for reading only and a write fails saying why, until an opening can
// move it. The move's file-system calls come in the order that keeps the
// store through a power loss, its fresh file owner-only throughout.
#include "filemode.h"
#include "heldfile.h"
#include "installroottrust.h"
#include "qrxsettings.h"
#include "qrxsettings_p.h"
#include "qrxsettingsmove_p.h"
#include "settingsfilemodes.h"

#include "anotheruser.h"
#include "logcapture.h"
#include "machineskip.h"
#include "storedsettings.h"
#include "tempinstallroot.h"
#include "usernamespace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QList<QRXSettingsPrivate::Row> fixtureRows()
{
    return { { "OrbelLanguage", "en" }, { "OrbelHotkey", "diagnostic" } };
}

const QString Key = QStringLiteral("OrbelUserToken");
const QString Before = QStringLiteral("token-before-4e17");
const QString Logged = QStringLiteral("token-logged-b2c9");
const QString After = QStringLiteral("token-SECRET-after-7f30");

using StoredSettings::valueIn;

// Every file under folder whose bytes hold text.
QStringList filesHolding(const QString& folder, const QString& text)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            found.append(file.fileName());
    }
    return found;
}

// Makes the store's files (those there) readable by others, as a store of
// an earlier build or one the user opened up is.
bool openToOthers(const QString& store)
{
    for (const char* suffix : { "", "-wal", "-shm", "-journal" }) {
        const QByteArray path = QFile::encodeName(store + QLatin1String(suffix));
        if (::access(path.constData(), F_OK) == 0 && ::chmod(path.constData(), 0644) != 0)
            return false;
    }
    return true;
}

// Starts this program in a helper mode; its first line of output once it
// has said it.
bool startHelper(QProcess* helper, const QStringList& arguments, QByteArray* said, const QString& program = QString(),
                 const QStringList& before = QStringList())
{
    helper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper->start(program.isEmpty() ? QCoreApplication::applicationFilePath() : program,
                  before + (program.isEmpty() ? QStringList() : QStringList{ QCoreApplication::applicationFilePath() })
                      + arguments);
    while (!said->contains('\n') && helper->waitForReadyRead(60000))
        *said += helper->readAll();
    return said->contains('\n');
}

// Helper mode: opens the store, writes key=value, and says whether both
// went through. hideParent: the look for the user's connections does not see
// the process that started it (a seam, where no pid namespace can be made).
int runOpenAndWrite(const QString& key, const QString& value, bool hideParent)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QRXSettingsPrivate::SetDefaultRowsSource(&fixtureRows);
    const qint64 parent = ::getppid();
    if (hideParent)
        SettingsFileModes::setProcessFilter([parent](qint64 pid) { return pid != parent; });
    QRXSettings store;
    const bool wrote = store.OpenSettingFile() && store.SetCustomValue(key, value);
    std::printf(wrote ? "wrote\n" : "failed\n");
    return wrote ? 0 : 1;
}

// Helper mode: opens the store and stops as its move has done step:
// says so, and waits to be killed.
int g_stopAt = 0;

void stopAtStep(int step)
{
    if (step != g_stopAt)
        return;
    std::printf("stopped\n");
    char line[16];
    (void)std::fgets(line, sizeof line, stdin);
    ::raise(SIGKILL);
}

// How many times SQLite was asked to open the store.
QAtomicInt g_openings;

void countOpening(int step)
{
    if (step == QRXSettingsMove::StoreOpening)
        g_openings.ref();
}

int runStopAt(int step)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QRXSettingsPrivate::SetDefaultRowsSource(&fixtureRows);
    g_stopAt = step;
    QRXSettingsMove::setStepHook(&stopAtStep);
    QRXSettings store;
    std::printf(store.OpenSettingFile() ? "opened\n" : "failed\n");
    return 3; // the step never came
}

// Helper mode: a plain connection to the store in a process whose
// descriptors other processes of the user's cannot read (not dumpable), kept
// until a line on its input.
int runKeepOpenUndumpable(const QString& file)
{
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        return 2;
    return StoredSettings::keepOpenUntilLine(file);
}

// Helper mode: in a process whose descriptors cannot be read, opens the
// store and reads key, says what it read, and idles until a line on its
// input.
int runReadUndumpable(const QString& key)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        return 2;
    QRXSettingsPrivate::SetDefaultRowsSource(&fixtureRows);
    QRXSettings store;
    if (!store.OpenSettingFile())
        return 3;
    std::printf("read %s\n", qPrintable(store.GetCustomValue(key).toString()));
    char line[16];
    (void)std::fgets(line, sizeof line, stdin);
    return 0;
}

// Helper mode: writes key=value and is killed, leaving its log and index.
int runWriteAndCrash(const QString& key, const QString& value)
{
    QRXSettingsPrivate::SetDefaultRowsSource(&fixtureRows);
    QRXSettings store;
    if (!store.OpenSettingFile() || !store.SetCustomValue(key, value))
        return 2;
    ::raise(SIGKILL);
    return 3;
}

// The file-system calls of an opening, as the seam announces them.
struct Calls
{
    QStringList seen;          // "Call name", a run of one kind on one file once
    QStringList openToOthers;  // fresh files found readable by others while copied or recovered
    QString store;
    // A fault: the call, on the file ending so, fails with error (after a
    // rename, where asked) until error is 0 again.
    SettingsFileModes::FileCall failing = SettingsFileModes::FileCall::Create;
    QString failingFile;
    int error = 0;
    bool afterRename = false;
    bool touch = false;  // in place of failing: the store's times change, as a write changes them
    int touches = 0;
    bool renamed = false;
    bool failed = false; // it failed at least once
};

const char* callName(SettingsFileModes::FileCall call)
{
    switch (call) {
    case SettingsFileModes::FileCall::Create: return "Create";
    case SettingsFileModes::FileCall::Write: return "Write";
    case SettingsFileModes::FileCall::Sync: return "Sync";
    case SettingsFileModes::FileCall::SyncFolder: return "SyncFolder";
    case SettingsFileModes::FileCall::Mode: return "Mode";
    case SettingsFileModes::FileCall::Rename: return "Rename";
    case SettingsFileModes::FileCall::Remove: return "Remove";
    case SettingsFileModes::FileCall::Recover: return "Recover";
    }
    return "?";
}

// Watches the calls: records them, checks the fresh files' modes while the
// copy is made and made whole, and fails the one asked for.
void watchCalls(Calls* calls)
{
    SettingsFileModes::setFileCallHook([calls](SettingsFileModes::FileCall call, const QString& path) {
        const QString name = QFileInfo(path).fileName();
        const QString line = QStringLiteral("%1 %2").arg(QLatin1String(callName(call)), name);
        if (calls->seen.isEmpty() || calls->seen.last() != line)
            calls->seen.append(line);
        const QString fresh = calls->store + QStringLiteral("-fresh");
        if (call == SettingsFileModes::FileCall::Write || call == SettingsFileModes::FileCall::Recover) {
            for (const QString& file : { fresh, fresh + "-wal", fresh + "-journal" }) {
                const mode_t mode = modeOf(file);
                if (mode != 0 && mode != 0600)
                    calls->openToOthers.append(QStringLiteral("%1 %2 at %3").arg(QFileInfo(file).fileName(),
                                                                                QString::number(mode, 8), line));
            }
        }
        if (call == SettingsFileModes::FileCall::Rename)
            calls->renamed = true;
        if ((calls->error != 0 || calls->touch) && call == calls->failing && path.endsWith(calls->failingFile)
            && (!calls->afterRename || calls->renamed)) {
            calls->failed = true;
            if (!calls->touch)
                return calls->error;
            const struct timespec times[2] = { { 1000000000 + ++calls->touches, 0 },
                                               { 1000000000 + calls->touches, 0 } };
            ::utimensat(AT_FDCWD, QFile::encodeName(calls->store).constData(), times, 0);
        }
        return 0;
    });
}

// An opening's steps, for the cases that stop or look at one.
struct Race
{
    QThread* writer = nullptr;   // the connection the mover does not see
    QSemaphore opened;           // it has the store open
    bool wrote = false;          // its write said it went through
    QString readBack;            // what it read after
    bool writeAtCopied = false;  // it writes once the mover copied the store
    QSemaphore writeNow;         // the mover has copied the store
    QSemaphore waitingToWrite;   // the writer waits for the move before it writes
    bool writerWaited = false;
    QAtomicInt moveEnded;        // the mover removed its record
    bool committedAfterMove = false;
    QSemaphore committed;        // the writer's write committed
    bool holdFirstCommit = false; // the writer stops once its first write committed
    bool holdFirstWrite = false; // the writer stops as it is about to write the first time
    QSemaphore readyToWrite;
    QSemaphore beginning;        // the writer is about to wait for SQLite's write lock
    QSemaphore goOn;             // until this
    QThread* waiter = nullptr;   // an opening that waits for a mover
    QSemaphore waiting;          // it waits
    QThread* mover = nullptr;    // an opening that moves the store
    bool copiedAfterCommit = false;
};
Race* g_race = nullptr;

void raceStep(int step)
{
    Race& race = *g_race;
    const bool writer = QThread::currentThread() == race.writer;
    if (writer && step == QRXSettingsMove::WriteCommitted) {
        race.committedAfterMove = race.moveEnded.loadAcquire() != 0;
        race.committed.release();
        if (race.holdFirstCommit) {
            race.holdFirstCommit = false;
            race.goOn.tryAcquire(1, 60000);
        }
    } else if (writer && step == QRXSettingsMove::WriteReady && race.holdFirstWrite) {
        race.holdFirstWrite = false;
        race.readyToWrite.release();
        race.goOn.tryAcquire(1, 60000);
    } else if (writer && step == QRXSettingsMove::WriteBeginning) {
        race.beginning.release();
    } else if (writer && step == QRXSettingsMove::WaitingToWrite) {
        race.waitingToWrite.release();
    } else if (QThread::currentThread() == race.waiter && step == QRXSettingsMove::WaitingForAMove) {
        race.waiting.release();
    } else if (race.writeAtCopied && !writer && step == QRXSettingsMove::Copied) {
        race.writeNow.release();
        race.writerWaited = race.waitingToWrite.tryAcquire(1, 20000);
    } else if (!writer && step == QRXSettingsMove::RecordGone) {
        race.moveEnded.storeRelease(1);
    }
    if (race.mover && QThread::currentThread() == race.mover) {
        // The mover waits for the record, which the writer holds: the
        // writer may go on. Once it copies, has the write committed?
        if (step == QRXSettingsMove::WaitingForAMove)
            race.goOn.release();
        if (step == QRXSettingsMove::Copied) {
            race.copiedAfterCommit = race.committed.available() > 0;
            race.goOn.release();
        }
    }
}

// The connection the mover does not see (this process is hidden from the
// look for the user's connections): opened in a thread of its own, it
// writes Key=value once race.writeNow is released, then reads the key
// back. False where it did not open.
bool startWriter(Race& race, const QString& value)
{
    g_race = &race;
    QRXSettingsMove::setStepHook(&raceStep);
    const qint64 self = QCoreApplication::applicationPid();
    SettingsFileModes::setProcessFilter([self](qint64 pid) { return pid != self; });
    race.writer = QThread::create([&race, value] {
        QRXSettings settings;
        if (!settings.OpenSettingFile())
            return;
        race.opened.release();
        race.writeNow.tryAcquire(1, 60000);
        race.wrote = settings.SetCustomValue(Key, value);
        race.readBack = settings.GetCustomValue(Key).toString();
    });
    race.writer->start();
    return race.opened.tryAcquire(1, 60000);
}

// The writer's end; false where it did not come.
bool joinWriter(Race& race)
{
    const bool ended = race.writer->wait(60000);
    if (ended) {
        delete race.writer;
        race.writer = nullptr;
    }
    return ended;
}

} // namespace

// Root reads any process's descriptors, and a user namespace owns an
// undumpable process as its creator: where this runs as root, another user
// of the machine runs the case (or row) again, and that run's result is the
// case's.
#define RUN_AS_ANOTHER_HOST_USER()                                                                               \
    do {                                                                                                       \
        if (::geteuid() == 0) {                                                                                \
            const QString refused = UserNamespace::refusal(UserNamespace::Role::HostUser);                     \
            if (!refused.isEmpty())                                                                            \
                TAVRO_MACHINE_SKIP(refused);                                                                   \
            const QString function = QLatin1String(QTest::currentTestFunction());                              \
            const char* const tag = QTest::currentDataTag();                                                   \
            QString output;                                                                                    \
            QVERIFY2(UserNamespace::runTestFunction(UserNamespace::Role::HostUser,                             \
                                                    tag ? QStringLiteral("%1:%2").arg(function, QLatin1String(tag)) \
                                                        : function,                                            \
                                                    &output),                                                  \
                     qPrintable(output));                                                                      \
            return;                                                                                            \
        }                                                                                                      \
    } while (0)

class TestSettingsMoveFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void unseenConnectionFollowsTheMove_data();
    void unseenConnectionFollowsTheMove();
    void writeWhileTheStoreIsCopiedWaitsForTheMove();
    void writeUnderWayHoldsTheMoveOff();
    void writeUnderAMoveBegunMeanwhileIsMadeAgain_data();
    void writeUnderAMoveBegunMeanwhileIsMadeAgain();
    void writeWaitingForSQLiteLetsTheMoveGoOn();
    void remadeWriteKeepsALaterWrite();
    void readerHoldsTheMoveOffAndTheOpeningReads();
    void keptReadingOpeningFollowsALaterMove();
    void holderWhoseDescriptorsCannotBeRead_data();
    void holderWhoseDescriptorsCannotBeRead();
    void idleReadingOpeningNotDumpableHoldsNothingOff();
    void moveThatCannotBeMadeOpensForReadingOnly_data();
    void moveThatCannotBeMadeOpensForReadingOnly();
    void unsyncedRecordChangesNoMode();
    void moverKilledWhileAnOpeningWaits_data();
    void moverKilledWhileAnOpeningWaits();
    void fileCallsComeInTheOrderThatKeepsTheStore();
    void fullDiskWritesNothingOthersCanRead();
};

void TestSettingsMoveFaults::initTestCase()
{
    QRXSettingsPrivate::SetDefaultRowsSource(&fixtureRows);
}

void TestSettingsMoveFaults::cleanupTestCase()
{
    QRXSettingsPrivate::SetDefaultRowsSource(nullptr);
}

void TestSettingsMoveFaults::init()
{
    QRXSettingsPrivate::ForgetStore();
}

void TestSettingsMoveFaults::cleanup()
{
    QRXSettingsMove::WriteHold::setLetGoAtOnce(false);
    SettingsFileModes::setFileCallHook({});
    SettingsFileModes::setProcessFilter({});
    QRXSettingsMove::setStepHook(nullptr);
    g_race = nullptr;
}

void TestSettingsMoveFaults::unseenConnectionFollowsTheMove_data()
{
    QTest::addColumn<bool>("namespaced"); // else the seam hides the holder
    QTest::newRow("the mover in a pid namespace of its own") << true;
    QTest::newRow("the mover does not see the holder") << false;
}

// A connection of the user's lives in this process; the store turns
// readable by others, and a second program that cannot see this process
// (in a pid namespace of its own, as a sandbox starts a program) moves it.
// Every later write of the connection is in the store afterwards, and its
// reads come from there.
void TestSettingsMoveFaults::unseenConnectionFollowsTheMove()
{
    QFETCH(bool, namespaced);
    QStringList before;
    QString program;
    if (namespaced) {
        program = QStringLiteral("unshare");
        before = QStringList{ "--pid", "--fork", "--mount-proc" };
        if (::geteuid() != 0)
            before = QStringList{ "--user", "--map-current-user" } + before;
        QString said;
        if (!UserNamespace::runTool(program, before + QStringList{ "true" }, &said))
            TAVRO_SKIP_NAMESPACE_REFUSED(QStringLiteral("no pid namespace: ") + said);
    }
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    QRXSettings holder;
    QVERIFY(holder.OpenSettingFile());
    QVERIFY(holder.SetCustomValue(QStringLiteral("OrbelHolder"), QStringLiteral("h1")));
    QVERIFY(holder.SetCustomValue(Key, Before));
    QVERIFY(openToOthers(store));
    const HeldFile original(store);

    QProcess mover;
    QByteArray said;
    QVERIFY(startHelper(&mover,
                        { "--open-and-write", "OrbelMover", "m1", namespaced ? QString() : QStringLiteral("hide-parent") },
                        &said, program, before));
    QVERIFY(mover.waitForFinished(60000));
    QCOMPARE(said, QByteArray("wrote\n"));
    // It moved the store: this process went unseen.
    QVERIFY(!original.isAt(store));

    QVERIFY(holder.SetCustomValue(QStringLiteral("OrbelHolder"), QStringLiteral("h2")));
    QVERIFY(holder.SetCustomValue(Key, After));
    QCOMPARE(holder.GetCustomValue(QStringLiteral("OrbelMover")).toString(), QString("m1"));
    QCOMPARE(valueIn(store, QStringLiteral("OrbelHolder")), QString("h2"));
    QCOMPARE(valueIn(store, Key), After);
    QCOMPARE(valueIn(store, QStringLiteral("OrbelMover")), QString("m1"));
    QCOMPARE(modeOf(store), mode_t(0600));
    QCOMPARE(StoredSettings::moveFilesIn(root.path()), QStringList());
}

// A connection the mover does not see writes while the store is copied:
// the write waits for the move (the record held alone) and goes into the
// new store, never into the old files between the copy and the rename.
void TestSettingsMoveFaults::writeWhileTheStoreIsCopiedWaitsForTheMove()
{
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    StoredSettings::put(Key, Before);
    Race race;
    race.writeAtCopied = true;
    QVERIFY(startWriter(race, After));
    QVERIFY(openToOthers(store));
    const HeldFile original(store);
    {
        QRXSettings mover;
        QVERIFY(mover.OpenSettingFile());
    }
    QVERIFY(joinWriter(race));
    QVERIFY(race.writerWaited);
    QVERIFY(race.committedAfterMove);
    QVERIFY(race.wrote);
    QCOMPARE(race.readBack, After);
    QVERIFY(!original.isAt(store));
    QCOMPARE(valueIn(store, Key), After);
    QCOMPARE(StoredSettings::moveFilesIn(root.path()), QStringList());
}

// A write under way while a move is owed holds the record shared: a mover
// that did not see the connection waits for the write before it copies the
// store, so the write is in the copy.
void TestSettingsMoveFaults::writeUnderWayHoldsTheMoveOff()
{
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    StoredSettings::put(Key, Before);
    Race race;
    race.holdFirstWrite = true;
    race.mover = QThread::currentThread();
    QVERIFY(startWriter(race, After));
    QVERIFY(StoredSettings::oweMove(store));
    const HeldFile original(store);
    race.writeNow.release();
    QVERIFY(race.readyToWrite.tryAcquire(1, 60000));
    int gate = -1;
    QCOMPARE(int(QRXSettingsMove::ifOwed(store, 60000, &gate)), int(QRXSettingsMove::Outcome::Moved));
    QVERIFY(joinWriter(race));
    QVERIFY(race.wrote);
    QVERIFY(race.copiedAfterCommit);
    QVERIFY(!original.isAt(store));
    QCOMPARE(valueIn(store, Key), After);
}

// A write where a move is owed waits for SQLite's write lock (another
// connection's transaction) holding nothing: a mover that does not see the
// writer takes the record at once and moves the store; the write then goes
// into the new store.
void TestSettingsMoveFaults::writeWaitingForSQLiteLetsTheMoveGoOn()
{
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    StoredSettings::put(Key, Before);
    Race race;
    QVERIFY(startWriter(race, After));
    QVERIFY(StoredSettings::oweMove(store));
    const HeldFile original(store);
    const QString other = QStringLiteral("other-transaction");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
        db.setDatabaseName(store);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
    }
    race.writeNow.release();
    QVERIFY(race.beginning.tryAcquire(1, 60000));
    int gate = -1;
    QCOMPARE(int(QRXSettingsMove::ifOwed(store, 0, &gate)), int(QRXSettingsMove::Outcome::Moved));
    QVERIFY(!original.isAt(store));
    {
        QSqlDatabase db = QSqlDatabase::database(other);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        db.close();
    }
    QSqlDatabase::removeDatabase(other);
    QVERIFY(joinWriter(race));
    QVERIFY(race.wrote);
    QCOMPARE(valueIn(store, Key), After);
}

// A move whose record was made while a write was under way (the connection
// found none as it began, and the mover did not see the connection) copies
// the store before the write goes into the old files: the connection finds
// the store moved once the write committed, and makes it again there.
void TestSettingsMoveFaults::writeUnderAMoveBegunMeanwhileIsMadeAgain_data()
{
    QTest::addColumn<bool>("holdLost");
    QTest::newRow("no move was owed as the write began") << false;
    QTest::newRow("the write's hold was let go, as NFS's emulation of flock lets it go") << true;
}

void TestSettingsMoveFaults::writeUnderAMoveBegunMeanwhileIsMadeAgain()
{
    QFETCH(bool, holdLost);
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    StoredSettings::put(Key, Before);
    Race race;
    race.holdFirstWrite = true;
    QVERIFY(startWriter(race, After));
    if (holdLost) {
        // A move owed as the write begins: the write holds the record, and
        // the hold is let go under it.
        QRXSettingsMove::WriteHold::setLetGoAtOnce(true);
        QVERIFY(StoredSettings::oweMove(store));
    }
    race.writeNow.release();
    QVERIFY(race.readyToWrite.tryAcquire(1, 60000));
    QVERIFY(openToOthers(store));
    const HeldFile original(store);
    {
        QRXSettings mover;
        QVERIFY(mover.OpenSettingFile());
        QVERIFY(!original.isAt(store));
        QCOMPARE(mover.GetCustomValue(Key).toString(), Before);
    }
    race.goOn.release();
    QVERIFY(joinWriter(race));
    QVERIFY(race.wrote);
    QCOMPARE(valueIn(store, Key), After);
    QCOMPARE(StoredSettings::moveFilesIn(root.path()), QStringList());
}

// A connection the mover does not see commits a write; the store moves
// (its copy holds that write), and another program writes the key anew
// there before the connection looks: the connection finds the store moved,
// and the later write stays, the earlier not made again over it.
void TestSettingsMoveFaults::remadeWriteKeepsALaterWrite()
{
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    StoredSettings::put(Key, Before);
    Race race;
    race.holdFirstCommit = true;
    QVERIFY(startWriter(race, QStringLiteral("older")));
    QVERIFY(openToOthers(store));
    const HeldFile original(store);
    race.writeNow.release();
    QVERIFY(race.committed.tryAcquire(1, 60000));
    LogCapture log(QtWarningMsg);
    {
        QRXSettings other;
        QVERIFY(other.OpenSettingFile());
        QVERIFY(!original.isAt(store));
        QCOMPARE(other.GetCustomValue(Key).toString(), QString("older"));
        QVERIFY(other.SetCustomValue(Key, QStringLiteral("newer")));
    }
    race.goOn.release();
    QVERIFY(joinWriter(race));
    QVERIFY(race.wrote);
    QCOMPARE(valueIn(store, Key), QString("newer"));
    QCOMPARE(race.readBack, QString("newer"));
    const QString text = log.messages().join('\n');
    QVERIFY2(text.contains(QStringLiteral("settings.dat: %1 moved to a fresh file under a connection that did not "
                                          "see the move; its write of \"%2\" made at ")
                               .arg(store, Key)),
             qPrintable(text));
}

// Another program of the user's only reads the store (through a library
// that does not follow a move): the store does not move under it, and the
// opening beside it only reads, for that program writes nothing into the
// old files. Once it ends, the next opening moves the store.
void TestSettingsMoveFaults::readerHoldsTheMoveOffAndTheOpeningReads()
{
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    StoredSettings::put(Key, Before);
    QVERIFY(openToOthers(store));
    const HeldFile original(store);
    QProcess reader;
    QByteArray said;
    QVERIFY(startHelper(&reader, { "--keep-open-readonly", store }, &said));
    QCOMPARE(said, QByteArray("open\n"));
    {
        LogCapture log(QtWarningMsg);
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
        QCOMPARE(settings.GetCustomValue(Key).toString(), Before);
        QVERIFY(!settings.SetCustomValue(Key, After));
        const QString text = log.messages().join('\n');
        QVERIFY2(text.contains(QStringLiteral("until then the store opens for reading only, as the move could not be "
                                              "made: a connection of the user's holds it: process %1 has %2 open for "
                                              "reading")
                                   .arg(QString::number(reader.processId()), store)),
                 qPrintable(text));
    }
    QVERIFY(original.isAt(store));
    QCOMPARE(filesHolding(root.path(), After), QStringList());
    reader.write("end\n");
    QVERIFY(reader.waitForFinished(60000) && reader.exitCode() == 0);
    StoredSettings::put(Key, After);
    QVERIFY(!original.isAt(store));
    QCOMPARE(valueIn(store, Key), After);
}

// An opening of this library that only reads while the move cannot be made
// keeps its connection, and keeps the record open: it holds no later move
// off, and once another opening made the move, it writes there.
void TestSettingsMoveFaults::keptReadingOpeningFollowsALaterMove()
{
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    StoredSettings::put(Key, Before);
    const QString blocker = root.filePath(QStringLiteral("settings.dat-fresh"));
    QVERIFY(QDir().mkdir(blocker)); // every move fails while it is there
    QVERIFY(openToOthers(store));
    const HeldFile original(store);
    QRXSettings kept;
    QVERIFY(kept.OpenSettingFile());
    QCOMPARE(kept.GetCustomValue(Key).toString(), Before);
    QVERIFY(!kept.SetCustomValue(Key, After));
    QVERIFY(QDir().rmdir(blocker));
    {
        QRXSettings other;
        QVERIFY(other.OpenSettingFile());
        QVERIFY(other.SetCustomValue(QStringLiteral("OrbelOther"), QStringLiteral("other")));
    }
    QVERIFY(!original.isAt(store));
    QVERIFY(kept.SetCustomValue(Key, After));
    QCOMPARE(kept.GetCustomValue(QStringLiteral("OrbelOther")).toString(), QString("other"));
    QCOMPARE(valueIn(store, Key), After);
    QCOMPARE(StoredSettings::moveFilesIn(root.path()), QStringList());
}

void TestSettingsMoveFaults::holderWhoseDescriptorsCannotBeRead_data()
{
    QTest::addColumn<bool>("repair"); // else the move
    QTest::newRow("the move waits") << false;
    QTest::newRow("the repair of an unwritable index waits") << true;
}

// A process of the user's whose descriptors cannot be read (not dumpable)
// holds a connection to the store: its lock on the index tells, and it
// counts as holding the store. The move waits for it, and so does the
// repair of an index the store cannot write; both are made once it ends.
void TestSettingsMoveFaults::holderWhoseDescriptorsCannotBeRead()
{
    QFETCH(bool, repair);
    RUN_AS_ANOTHER_HOST_USER();
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    const QString index = store + QStringLiteral("-shm");
    StoredSettings::put(Key, Before);
    QProcess holder;
    QByteArray said;
    QVERIFY(startHelper(&holder, { "--keep-open-undumpable", store }, &said));
    QCOMPARE(said, QByteArray("open\n"));
    const auto end = qScopeGuard([&holder] {
        holder.write("end\n");
        holder.waitForFinished(60000);
    });
    const QString pid = QString::number(holder.processId());
    QVERIFY2(!QDir(QStringLiteral("/proc/%1/fd").arg(pid)).isReadable(), "the holder's descriptors can be read");
    if (repair)
        QVERIFY(::chmod(QFile::encodeName(index).constData(), 0400) == 0);
    else
        QVERIFY(openToOthers(store));
    const HeldFile original(store);
    {
        LogCapture log(QtWarningMsg);
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
        QCOMPARE(settings.GetCustomValue(Key).toString(), Before);
        const QString text = log.messages().join('\n');
        if (repair) {
            QCOMPARE(modeOf(index), mode_t(0400));
            QVERIFY2(text.contains(QStringLiteral("settings.dat: %1 (mode 0400) cannot be written, and another "
                                                  "connection may hold the store (process %2 of the user's holds a "
                                                  "lock numbered as %1, and what it has open cannot be read)")
                                       .arg(index, pid)),
                     qPrintable(text));
        } else {
            // Whether it writes cannot be told: the opening only reads.
            QVERIFY(original.isAt(store));
            QVERIFY(!settings.SetCustomValue(Key, After));
            const QString said = log.messages().join('\n');
            QVERIFY2(said.contains(QStringLiteral("until then the store opens for reading only, as the move could not "
                                                  "be made: a connection of the user's holds it: process %1 of the "
                                                  "user's holds a lock on %2, and what it has open cannot be read")
                                       .arg(pid, index)),
                     qPrintable(said));
        }
    }
    holder.write("end\n");
    QVERIFY(holder.waitForFinished(60000) && holder.exitCode() == 0);
    {
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
        QVERIFY(settings.SetCustomValue(Key, After));
    }
    QCOMPARE(valueIn(store, Key), After);
    if (!repair)
        QVERIFY(!original.isAt(store));
}

// A program of the user's whose descriptors cannot be read opened the store
// while its move could not be made (it read, and now idles): it keeps no
// connection between its accesses, so nothing of it holds a later move off
// or leaves the next opening reading only.
void TestSettingsMoveFaults::idleReadingOpeningNotDumpableHoldsNothingOff()
{
    RUN_AS_ANOTHER_HOST_USER();
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    StoredSettings::put(Key, Before);
    const QString blocker = root.filePath(QStringLiteral("settings.dat-fresh"));
    QVERIFY(QDir().mkdir(blocker)); // every move fails while it is there
    QVERIFY(openToOthers(store));
    const HeldFile original(store);
    QProcess reader;
    QByteArray said;
    QVERIFY(startHelper(&reader, { "--read-undumpable", Key }, &said));
    QCOMPARE(said, QByteArray("read ") + Before.toUtf8() + '\n');
    const auto end = qScopeGuard([&reader] {
        reader.write("end\n");
        reader.waitForFinished(60000);
    });
    QVERIFY(QDir().rmdir(blocker));
    {
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
        QVERIFY(settings.SetCustomValue(Key, After));
    }
    QVERIFY(!original.isAt(store));
    QCOMPARE(valueIn(store, Key), After);
}

void TestSettingsMoveFaults::moveThatCannotBeMadeOpensForReadingOnly_data()
{
    QTest::addColumn<int>("call");       // SettingsFileModes::FileCall that fails
    QTest::addColumn<QString>("file");   // on the file whose name ends so
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("afterRename");
    QTest::addColumn<bool>("touch");     // in place of an error, the store's times change at the call
    QTest::addColumn<QString>("why");    // what the log says stopped the move ({store}, {folder})
    using C = SettingsFileModes::FileCall;
    QTest::newRow("no room for the copy of the log")
        << int(C::Write) << "settings.dat-fresh-wal" << ENOSPC << false << false << "{store}-fresh-wal: No space left on device";
    QTest::newRow("no room for the copy of the store")
        << int(C::Write) << "settings.dat-fresh" << ENOSPC << false << false << "{store}-fresh: No space left on device";
    QTest::newRow("SQLite cannot make the copy whole")
        << int(C::Recover) << "settings.dat-fresh" << EIO << false << false << "{store}-fresh: Input/output error";
    QTest::newRow("the copy cannot be synced")
        << int(C::Sync) << "settings.dat-fresh" << EIO << false << false << "{store}-fresh: Input/output error";
    QTest::newRow("the rename cannot be made")
        << int(C::Rename) << "settings.dat" << EIO << false << false << "{store}: Input/output error";
    QTest::newRow("the folder cannot be synced after the rename")
        << int(C::SyncFolder) << "" << EIO << true << false << "{folder}: Input/output error";
    // Something writes it while it is copied, each time (another user's
    // descriptor that writes, opened while the store let others write):
    // nothing goes into the files it shares.
    QTest::newRow("the store changes each time it is copied")
        << int(C::Write) << "settings.dat-fresh" << 0 << false << true << "{store} changed each time it was copied";
}

// A store others could read, a crash's log beside it, is owed a move that
// fails at one of its calls. Nothing goes into the old files: the store
// opens for reading only (every value reads, the log's too), a write fails
// and the log says why; another opening's descriptor of the old files reads
// nothing written. Once the fault is gone, the next opening moves the store
// and the write lands.
void TestSettingsMoveFaults::moveThatCannotBeMadeOpensForReadingOnly()
{
    QFETCH(int, call);
    QFETCH(QString, file);
    QFETCH(int, error);
    QFETCH(bool, afterRename);
    QFETCH(bool, touch);
    QFETCH(QString, why);
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    StoredSettings::put(Key, Before);
    QVERIFY(StoredSettings::leaveCrashedLog(store, QStringLiteral("OrbelLogged"), Logged));
    QVERIFY(openToOthers(store));
    const HeldFile original(store);
    Calls calls;
    calls.store = store;
    calls.failing = SettingsFileModes::FileCall(call);
    calls.failingFile = file;
    calls.error = error;
    calls.afterRename = afterRename;
    calls.touch = touch;
    watchCalls(&calls);
    const QString reason = QString(why).replace(QLatin1String("{store}"), store).replace(QLatin1String("{folder}"), root.path());
    {
        LogCapture log(QtWarningMsg);
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
        QVERIFY(calls.failed);
        // A connection that only reads is let go after each access: each
        // read opens the store once, and no more while the record stays.
        g_openings.storeRelease(0);
        QRXSettingsMove::setStepHook(&countOpening);
        QCOMPARE(settings.GetCustomValue(Key).toString(), Before);
        QCOMPARE(settings.GetCustomValue(QStringLiteral("OrbelLogged")).toString(), Logged);
        QRXSettingsMove::setStepHook(nullptr);
        QCOMPARE(g_openings.loadAcquire(), 2);
        QVERIFY(!settings.SetCustomValue(Key, After));
        QCOMPARE(settings.GetCustomValue(Key).toString(), Before);
        const QString text = log.messages().join('\n');
        QVERIFY2(text.contains(QStringLiteral("settings.dat: %1 could be read by other users, and a descriptor one "
                                              "of them opened then still reads what is written to it: it moves to a "
                                              "fresh file at the next opening that no connection of the user's "
                                              "holds; until then the store opens for reading only, as the move could "
                                              "not be made: %2")
                                   .arg(store, reason)),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("settings.dat: the write of \"%1\" failed: %2 could be read by other "
                                              "users, and must first move to a fresh file, which could not be made: %3")
                                   .arg(Key, store, reason)),
                 qPrintable(text));
    }
    QCOMPARE(filesHolding(root.path(), After), QStringList());
    QCOMPARE(!original.isAt(store), afterRename);
    QVERIFY(QFileInfo::exists(SettingsFileModes::moveRecord(store)));

    calls.error = 0;
    calls.touch = false;
    {
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
        QVERIFY(settings.SetCustomValue(Key, After));
    }
    QVERIFY(!original.isAt(store));
    QCOMPARE(valueIn(store, Key), After);
    QCOMPARE(valueIn(store, QStringLiteral("OrbelLogged")), Logged);
    QCOMPARE(StoredSettings::moveFilesIn(root.path()), QStringList());
    QVERIFY(!QFileInfo::exists(store + QStringLiteral("-journal")));
    QCOMPARE(calls.openToOthers, QStringList());
}

// The record of the move cannot be synced to disk: it goes, no mode
// changes (a power loss could keep the change and lose the record), and
// the store, still readable by others, takes no write until it can be made.
void TestSettingsMoveFaults::unsyncedRecordChangesNoMode()
{
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    const QString record = SettingsFileModes::moveRecord(store);
    StoredSettings::put(Key, Before);
    QVERIFY(openToOthers(store));
    Calls calls;
    calls.store = store;
    calls.failing = SettingsFileModes::FileCall::Sync;
    calls.failingFile = QStringLiteral("settings.dat-move");
    calls.error = EIO;
    watchCalls(&calls);
    {
        LogCapture log(QtWarningMsg);
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
        QVERIFY(calls.failed);
        QCOMPARE(modeOf(store), mode_t(0644));
        QVERIFY(!QFileInfo::exists(record));
        QCOMPARE(settings.GetCustomValue(Key).toString(), Before);
        QVERIFY(!settings.SetCustomValue(Key, After));
        const QString text = log.messages().join('\n');
        QVERIFY2(text.contains(QStringLiteral("settings.dat: the write of \"%1\" failed: %2 could be read by other "
                                              "users, and must first move to a fresh file, which could not be made: "
                                              "%3 cannot be synced to disk (Input/output error)")
                                   .arg(Key, store, record)),
                 qPrintable(text));
    }
    QCOMPARE(filesHolding(root.path(), After), QStringList());
    calls.error = 0;
    StoredSettings::put(Key, After);
    QCOMPARE(modeOf(store), mode_t(0600));
    QCOMPARE(valueIn(store, Key), After);
    QCOMPARE(StoredSettings::moveFilesIn(root.path()), QStringList());
}

void TestSettingsMoveFaults::moverKilledWhileAnOpeningWaits_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("killed once gated") << int(QRXSettingsMove::Gated);
    QTest::newRow("killed once copied") << int(QRXSettingsMove::Copied);
    QTest::newRow("killed once recovered") << int(QRXSettingsMove::Recovered);
    QTest::newRow("killed once synced") << int(QRXSettingsMove::Synced);
    QTest::newRow("killed once renamed") << int(QRXSettingsMove::Renamed);
    QTest::newRow("killed once the old side files are gone") << int(QRXSettingsMove::OldSidesGone);
}

// A mover stops at a step of its move and is killed while a second opening
// waits for it: the second takes the move over and makes it, and another
// user's descriptors, opened while the store could be read, read nothing
// written after.
void TestSettingsMoveFaults::moverKilledWhileAnOpeningWaits()
{
    QFETCH(int, step);
    if (::geteuid() != 0)
        TAVRO_MACHINE_SKIP("only root can run a process as another user");
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    StoredSettings::put(Key, Before);
    QVERIFY(StoredSettings::leaveCrashedLog(store, QStringLiteral("OrbelLogged"), Logged));
    QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   | QFile::ReadOther | QFile::ExeOther));
    QVERIFY(openToOthers(store));
    AnotherUser::Descriptors other;
    bool refused = false;
    const QString failure = other.open({ store, store + QStringLiteral("-wal") }, &refused);
    if (refused)
        TAVRO_MACHINE_SKIP(failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QProcess mover;
    QByteArray said;
    QVERIFY(startHelper(&mover, { "--stop-at", QString::number(step) }, &said));
    QCOMPARE(said, QByteArray("stopped\n"));

    Race race;
    g_race = &race;
    QRXSettingsMove::setStepHook(&raceStep);
    bool wrote = false;
    QString read;
    race.waiter = QThread::create([&] {
        QRXSettings settings;
        if (!settings.OpenSettingFile())
            return;
        read = settings.GetCustomValue(QStringLiteral("OrbelLogged")).toString();
        wrote = settings.SetCustomValue(Key, After);
    });
    race.waiter->start();
    QVERIFY(race.waiting.tryAcquire(1, 60000));
    mover.kill();
    QVERIFY(mover.waitForFinished(60000));
    QVERIFY(race.waiter->wait(60000));
    delete race.waiter;
    race.waiter = nullptr;
    QVERIFY(wrote);
    QCOMPARE(read, Logged);
    QCOMPARE(valueIn(store, Key), After);
    QCOMPARE(valueIn(store, QStringLiteral("OrbelLogged")), Logged);
    QCOMPARE(StoredSettings::moveFilesIn(root.path()), QStringList());
    QString unread;
    const QByteArray seen = other.read(&unread);
    QVERIFY2(unread.isEmpty(), qPrintable(unread));
    QVERIFY2(!seen.contains(After.toUtf8()), "another user's descriptor read what was written after");
    QVERIFY(seen.contains(Logged.toUtf8()));
}

// The calls of an opening that records the move and makes it, in order: the
// record on disk before any mode changes; the fresh file owner-only while it
// is copied and made whole; the copy on disk before the rename; the rename
// on disk before the old log goes; the old files gone for good before the
// record goes. SQLite makes the copy whole without an index of shared
// memory (on a full disk, a mapped page it could not back would crash it).
void TestSettingsMoveFaults::fileCallsComeInTheOrderThatKeepsTheStore()
{
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    StoredSettings::put(Key, Before);
    QVERIFY(StoredSettings::leaveCrashedLog(store, QStringLiteral("OrbelLogged"), Logged));
    QVERIFY(openToOthers(store));
    Calls calls;
    calls.store = store;
    watchCalls(&calls);
    const int made = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(made >= 0);
    const auto closeWatch = qScopeGuard([made] { ::close(made); });
    QVERIFY(::inotify_add_watch(made, QFile::encodeName(root.path()).constData(), IN_CREATE) >= 0);
    {
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
    }
    SettingsFileModes::setFileCallHook({});
    QStringList created;
    alignas(struct inotify_event) char events[65536];
    for (ssize_t n; (n = ::read(made, events, sizeof events)) > 0;) {
        for (char* at = events; at < events + n;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(at);
            if (event->len > 0)
                created.append(QFile::decodeName(event->name));
            at += sizeof(struct inotify_event) + event->len;
        }
    }
    QVERIFY2(created.contains(QStringLiteral("settings.dat-fresh")), qPrintable(created.join(' ')));
    QVERIFY2(!created.contains(QStringLiteral("settings.dat-fresh-shm")), qPrintable(created.join(' ')));
    const QString folder = QFileInfo(root.path()).fileName();
    const QStringList expected = {
        "Create settings.dat-move",
        "Sync settings.dat-move",
        "SyncFolder " + folder,
        "Mode settings.dat",
        "Mode settings.dat-wal",
        "Create settings.dat-fresh",
        "Create settings.dat-fresh-wal",
        "Write settings.dat-fresh-wal",
        "Write settings.dat-fresh",
        "Recover settings.dat-fresh",
        "Sync settings.dat-fresh",
        "Rename settings.dat",
        "SyncFolder " + folder,
        "Remove settings.dat-wal",
        "SyncFolder " + folder,
        "Remove settings.dat-move",
        "SyncFolder " + folder,
    };
    QCOMPARE(calls.seen, expected);
    QCOMPARE(calls.openToOthers, QStringList());
    QCOMPARE(valueIn(store, QStringLiteral("OrbelLogged")), Logged);
}

// A killed run's log beside a store others could read, and another user's
// descriptors on them; the disk (a tmpfs) has 16 KiB left, too little for
// the move's copy. The store opens for reading only: every value reads, the
// token's write fails saying why, and the other user reads nothing of it.
// Once room returns, the next opening moves the store and the write lands.
void TestSettingsMoveFaults::fullDiskWritesNothingOthersCanRead()
{
    if (!qEnvironmentVariableIsSet(UserNamespace::InnerVariable)) {
        // Mounting and another user need root's powers, in a mount
        // namespace of the case's own.
        if (::geteuid() != 0)
            TAVRO_MACHINE_SKIP("only root can mount a small disk and run a process as another user");
        const QString refused = UserNamespace::refusal(UserNamespace::Role::HostRoot);
        if (!refused.isEmpty())
            TAVRO_SKIP_NAMESPACE_REFUSED(refused);
        QString output;
        QVERIFY2(UserNamespace::runTestFunction(UserNamespace::Role::HostRoot, QLatin1String(QTest::currentTestFunction()),
                                                &output),
                 qPrintable(output));
        return;
    }
    QTemporaryDir mountPoint;
    const QString folder = mountPoint.filePath(QStringLiteral("root"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY2(::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "mode=0755,size=512k") == 0,
             std::strerror(errno));
    const auto unmount = qScopeGuard([&folder] { ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH); });
    QVERIFY(::chmod(QFile::encodeName(mountPoint.path()).constData(), 0755) == 0);
    const QByteArray previousRoot = qgetenv("ORBEL_ROOT");
    qputenv("ORBEL_ROOT", QFile::encodeName(folder));
    const auto restoreRoot = qScopeGuard([&previousRoot] { qputenv("ORBEL_ROOT", previousRoot); });
    const QString store = folder + QStringLiteral("/settings.dat");
    StoredSettings::put(Key, Before);
    for (int i = 0; i < 12; ++i)
        StoredSettings::put(QStringLiteral("OrbelFiller%1").arg(i), QString(1500, QLatin1Char('a' + i)));
    QProcess crash;
    crash.setProcessChannelMode(QProcess::ForwardedChannels);
    crash.start(QCoreApplication::applicationFilePath(), { "--write-and-crash", "OrbelLogged", Logged });
    QVERIFY(crash.waitForFinished(60000) && crash.exitStatus() == QProcess::CrashExit);
    QVERIFY(QFileInfo(store + QStringLiteral("-wal")).size() > 0);
    QVERIFY(openToOthers(store));
    AnotherUser::Descriptors other;
    bool refused = false;
    const QString failure = other.open({ store, store + QStringLiteral("-wal") }, &refused);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // The disk filled to 16 KiB left.
    const QString filler = mountPoint.filePath(QStringLiteral("root/filler"));
    {
        struct statvfs fs;
        QVERIFY(::statvfs(QFile::encodeName(folder).constData(), &fs) == 0);
        const qint64 left = qint64(fs.f_bavail) * qint64(fs.f_frsize);
        QFile fill(filler);
        QVERIFY(fill.open(QIODevice::WriteOnly));
        QVERIFY(fill.write(QByteArray(int(left - 16 * 1024), 'x')) == left - 16 * 1024);
        fill.close();
        QVERIFY(::statvfs(QFile::encodeName(folder).constData(), &fs) == 0);
        QCOMPARE(qint64(fs.f_bavail) * qint64(fs.f_frsize), qint64(16 * 1024));
    }
    {
        LogCapture log(QtWarningMsg);
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
        QCOMPARE(settings.GetCustomValue(Key).toString(), Before);
        QCOMPARE(settings.GetCustomValue(QStringLiteral("OrbelLogged")).toString(), Logged);
        QCOMPARE(settings.GetCustomValue(QStringLiteral("OrbelFiller11")).toString(), QString(1500, QLatin1Char('l')));
        QVERIFY(!settings.SetCustomValue(Key, After));
        const QString text = log.messages().join('\n');
        QVERIFY2(text.contains(QStringLiteral("settings.dat: the write of \"%1\" failed: %2 could be read by other "
                                              "users, and must first move to a fresh file, which could not be made: ")
                                   .arg(Key, store))
                     && text.contains(QLatin1String("No space left on device")),
                 qPrintable(text));
    }
    QCOMPARE(StoredSettings::moveFilesIn(folder), QStringList("settings.dat-move"));

    QVERIFY(QFile::remove(filler));
    StoredSettings::put(Key, After);
    QCOMPARE(valueIn(store, Key), After);
    QCOMPARE(valueIn(store, QStringLiteral("OrbelLogged")), Logged);
    QCOMPARE(StoredSettings::moveFilesIn(folder), QStringList());
    QString unread;
    const QByteArray seen = other.read(&unread);
    QVERIFY2(unread.isEmpty(), qPrintable(unread));
    QVERIFY2(!seen.contains(After.toUtf8()), "another user's descriptor read what was written after");
    QVERIFY(seen.contains(Logged.toUtf8()));
}

int main(int argc, char* argv[])
{
    if (argc >= 4 && qstrcmp(argv[1], "--open-and-write") == 0) {
        QCoreApplication app(argc, argv);
        return runOpenAndWrite(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                               argc > 4 && qstrcmp(argv[4], "hide-parent") == 0);
    }
    if (argc == 3 && qstrcmp(argv[1], "--stop-at") == 0) {
        QCoreApplication app(argc, argv);
        return runStopAt(std::atoi(argv[2]));
    }
    if (argc == 3 && qstrcmp(argv[1], "--keep-open-readonly") == 0) {
        QCoreApplication app(argc, argv);
        return StoredSettings::keepOpenUntilLine(QString::fromLocal8Bit(argv[2]), true);
    }
    if (argc == 3 && qstrcmp(argv[1], "--read-undumpable") == 0) {
        QCoreApplication app(argc, argv);
        return runReadUndumpable(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 3 && qstrcmp(argv[1], "--keep-open-undumpable") == 0) {
        QCoreApplication app(argc, argv);
        return runKeepOpenUndumpable(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 4 && qstrcmp(argv[1], "--write-and-crash") == 0) {
        QCoreApplication app(argc, argv);
        return runWriteAndCrash(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    TestSettingsMoveFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsmovefaults.moc"
