// A store of the user's that other users could read (its mode, or its
// log's) may be open in another user's process, and a change of mode keeps
// out only later openings: the store moves to a fresh file (a new inode,
// owner-only, its values whole) before anything more is written, once no
// connection of the user's own holds it. A descriptor opened before then
// reads nothing written afterwards; another user's locks on the old files
// hold nothing off; a connection of the user's defers the move, the log
// says which, and the next opening after it ends moves the store. The move
// is recorded before any mode changes, and no mode changes where it cannot
// be; the fresh file keeps the store's owner bits; an opening that held no
// gate opens again once a move began under it; where the mount decides who
// reads, nothing moves.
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

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QList<QRXSettingsPrivate::Row> fixtureRows()
{
    return { { "OrbelLanguage", "en" }, { "OrbelHotkey", "diagnostic" } };
}

const QString Key = QStringLiteral("OrbelUserToken");
const QString Before = QStringLiteral("token-before-7d41");
const QString After = QStringLiteral("token-after-93ce");
const QString Logged = QStringLiteral("token-logged-55a0");

using StoredSettings::onRawConnection;

QString storedValue(const QString& file, const QString& key)
{
    return StoredSettings::valueIn(file, key);
}

ino_t inodeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The log a connection leaves when it ends without closing (a crash),
// holding Key=Logged over the store as it is, put beside it.
bool leaveCrashedLog(const QString& store)
{
    return StoredSettings::leaveCrashedLog(store, Key, Logged);
}

// Helper mode: holds the record of an owed move locked, exclusively as a
// move does or shared as an opening does, until a line on its input.
int runLockRecord(const QString& record, bool exclusive)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const int fd = ::open(QFile::encodeName(record).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, exclusive ? LOCK_EX : LOCK_SH) != 0)
        return 2;
    std::printf("locked\n");
    char line[16];
    (void)std::fgets(line, sizeof line, stdin);
    return 0;
}


// An opening's steps as the move's seam reports them, for the cases that
// stop an opening or look at the record at a step.
struct Race
{
    QThread* opener = nullptr; // the opening that found no record
    bool stopped = false;
    bool said = false;
    QSemaphore atOpening;      // the opener is about to have SQLite open the store
    QSemaphore moverGated;     // the mover has the record locked for its move
    QSemaphore openerOpened;   // the opener has the store open
    bool untilMoved = false;   // the opener looks again only once the move ended
    QSemaphore moveEnded;
    bool earlier = false;      // the opener first waits for an earlier move
    QSemaphore atWaiting;      // the opener is about to wait for it
    QSemaphore earlierMoved;   // that move ended
};
Race* g_race = nullptr;

void raceStep(int step)
{
    Race& race = *g_race;
    if (QThread::currentThread() == race.opener) {
        if (step == QRXSettingsMove::WaitingForAMove && race.earlier) {
            race.earlier = false;
            race.atWaiting.release();
            race.earlierMoved.tryAcquire(1, 60000);
        } else if (step == QRXSettingsMove::StoreOpening && !race.stopped) {
            race.stopped = true;
            race.atOpening.release();
            race.moverGated.tryAcquire(1, 60000);
        } else if (step == QRXSettingsMove::StoreOpened && race.stopped && !race.said) {
            race.said = true;
            race.openerOpened.release();
            if (race.untilMoved)
                race.moveEnded.tryAcquire(1, 60000);
        }
    } else if (step == QRXSettingsMove::Gated) {
        race.moverGated.release();
        race.openerOpened.tryAcquire(1, 60000);
    } else if (step == QRXSettingsMove::RecordGone) {
        race.moveEnded.release();
    }
}

// Whether the record was held (another descriptor could not lock it alone)
// each time SQLite had the store open, before the opening let the gate go.
QString g_probedRecord;
int g_probes = 0;
int g_heldAtProbes = 0;

void probeStep(int step)
{
    if (step != QRXSettingsMove::StoreOpened)
        return;
    ++g_probes;
    const int fd = ::open(QFile::encodeName(g_probedRecord).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        ++g_heldAtProbes;
    if (fd >= 0)
        ::close(fd);
}

// What a change of a file's mode does where the mount decides who reads
// (FAT): says done and changes nothing, or is refused.
enum class FatChange { DoesNothing, Refused };

} // namespace

class TestSettingsMove : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void descriptorOpenedBeforeReadsNothingNew_data();
    void descriptorOpenedBeforeReadsNothingNew();
    void anotherUsersLockOnTheStoreHoldsNothingOff_data();
    void anotherUsersLockOnTheStoreHoldsNothingOff();
    void ownConnectionDefersTheMove();
    void heldWriteWhileAMoveWaitsSaysWhatMayHoldIt();
    void writeOnAStoreRenamedUnderItsConnectionLands();
    void openingsAndMovesTakeTheRecordInTurn_data();
    void openingsAndMovesTakeTheRecordInTurn();
    void unrecordedMoveChangesNoMode();
    void readOnlyStoreMovesReadOnly();
    void openingWithoutGateOpensAgainAfterAMove_data();
    void openingWithoutGateOpensAgainAfterAMove();
    void gateHeldUntilSQLiteHasTheStore_data();
    void gateHeldUntilSQLiteHasTheStore();
    void recordNotOursMovesNothing_data();
    void recordNotOursMovesNothing();
    // Last: the mount's word is remembered for the process.
    void nothingMovesWhereTheMountDecides_data();
    void nothingMovesWhereTheMountDecides();
};

void TestSettingsMove::initTestCase()
{
    QRXSettingsPrivate::SetDefaultRowsSource(&fixtureRows);
}

void TestSettingsMove::cleanupTestCase()
{
    QRXSettingsPrivate::SetDefaultRowsSource(nullptr);
}

void TestSettingsMove::init()
{
    QRXSettingsPrivate::ForgetStore();
}

void TestSettingsMove::descriptorOpenedBeforeReadsNothingNew_data()
{
    QTest::addColumn<bool>("log"); // a log a crash left beside it, readable too
    QTest::addColumn<bool>("storeReadable"); // else owner-only, the log alone readable
    QTest::newRow("the store others could read") << false << true;
    QTest::newRow("the store and the log a crash left, others could read both") << true << true;
    QTest::newRow("only the log a crash left, others could read it") << true << false;
}

// Another user opened the store (and its log) while others could read it,
// and keeps the descriptors. The next opening makes the files owner-only and
// moves the store; what is written afterwards, the sign-in token, is in none
// of the files that user's descriptors read.
void TestSettingsMove::descriptorOpenedBeforeReadsNothingNew()
{
    QFETCH(bool, log);
    QFETCH(bool, storeReadable);
    if (::geteuid() != 0)
        TAVRO_MACHINE_SKIP("only root can run a process as another user");
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    StoredSettings::put(Key, Before);
    if (log)
        QVERIFY(leaveCrashedLog(store));
    QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   | QFile::ReadOther | QFile::ExeOther));
    QStringList opened;
    if (storeReadable)
        opened.append(store);
    if (log)
        opened.append(store + QStringLiteral("-wal"));
    QVERIFY(::chmod(QFile::encodeName(store).constData(), 0600) == 0);
    for (const QString& file : qAsConst(opened))
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
    QVERIFY2(AnotherUser::canReach(store).isEmpty(), qPrintable(AnotherUser::canReach(store)));
    const HeldFile before(store);

    AnotherUser::Descriptors reader;
    bool refused = false;
    const QString failure = reader.open(opened, &refused);
    if (refused)
        TAVRO_MACHINE_SKIP(failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    LogCapture said(QtWarningMsg);
    {
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
        QCOMPARE(settings.GetCustomValue(Key).toString(), log ? Logged : Before);
        QVERIFY(settings.SetCustomValue(Key, After));
    }
    QCOMPARE(storedValue(store, Key), After);
    QString unread;
    const QByteArray read = reader.read(&unread);
    QVERIFY2(unread.isEmpty(), qPrintable(unread));
    // What the descriptors read is what was there before, and nothing after.
    QVERIFY2(!read.contains(After.toUtf8()), "another user's descriptor read what was written after the opening");
    QVERIFY(read.contains((log ? Logged : Before).toUtf8()));

    QVERIFY(!before.isAt(store));
    QCOMPARE(modeOf(store), mode_t(0600));
    QCOMPARE(StoredSettings::moveFilesIn(root.path()), QStringList());
    QVERIFY2(said.contains(QStringLiteral("settings.dat: %1 moved to a fresh file, owner-only (0600), its values "
                                          "whole: a descriptor another user opened while the store could be read "
                                          "reads nothing written from now on")
                               .arg(store)),
             qPrintable(said.messages().join('\n')));
    // The stamps came along, and the store keeps its log as before.
    QVERIFY(onRawConnection(store, [](QSqlQuery& q) {
        return q.exec("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('setting_stamp', 'setting_stamp_insert', "
                      "'setting_stamp_update')")
               && q.next() && q.value(0).toInt() == 3 && q.exec("PRAGMA journal_mode") && q.next()
               && q.value(0).toString() == QLatin1String("wal");
    }));
}

void TestSettingsMove::anotherUsersLockOnTheStoreHoldsNothingOff_data()
{
    QTest::addColumn<int>("command"); // F_SETLK or F_OFD_SETLK
    QTest::newRow("a process's lock") << int(F_SETLK);
    QTest::newRow("an open file description's lock") << int(F_OFD_SETLK);
}

// A run that could only read the store (0444) left its log and index so;
// another user, who could read them, holds a read lock on the index (where
// SQLite's connections keep theirs) and on the store. Neither holds off the
// repair: no connection of the user's holds the store. The log names no
// holder, the store moves away from the locked files, and the write lands.
void TestSettingsMove::anotherUsersLockOnTheStoreHoldsNothingOff()
{
    QFETCH(int, command);
    if (::geteuid() != 0)
        TAVRO_MACHINE_SKIP("only root can run a process as another user");
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    const QString index = store + QStringLiteral("-shm");
    StoredSettings::put(Key, Before);
    QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   | QFile::ReadOther | QFile::ExeOther));
    QVERIFY(::chmod(QFile::encodeName(store).constData(), 0444) == 0);
    // Root's run would take its files away as it ends: made as a run that
    // could only read leaves them.
    for (const QString& side : { store + "-wal", index }) {
        QFile made(side);
        QVERIFY(made.open(QIODevice::WriteOnly)
                && made.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    QVERIFY(::chmod(QFile::encodeName(store).constData(), 0644) == 0);

    AnotherUser::Process locker;
    bool refused = false;
    const QString failure = locker.start(
        [&] {
            for (const QString& file : { index, store }) {
                const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
                struct flock read = {};
                read.l_type = F_RDLCK;
                read.l_whence = SEEK_SET;
                read.l_start = 128;
                read.l_len = 1;
                if (fd < 0 || ::fcntl(fd, command, &read) != 0)
                    return false;
            }
            return true;
        },
        [] { return QByteArray(); }, &refused);
    if (refused)
        TAVRO_MACHINE_SKIP(failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    {
        QFile locks(QStringLiteral("/proc/locks"));
        QVERIFY(locks.open(QIODevice::ReadOnly));
        const QByteArray listed = locks.readAll();
        const QByteArray inode = ":" + QByteArray::number(quint64(inodeOf(index))) + " 128 128";
        QVERIFY2(listed.contains(inode), listed.constData());
    }

    LogCapture said(QtWarningMsg);
    {
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
        QVERIFY(settings.SetCustomValue(Key, After));
        QCOMPARE(modeOf(index), mode_t(0600));
    }
    QByteArray ignored;
    QVERIFY(locker.finish(&ignored).isEmpty());
    QCOMPARE(storedValue(store, Key), After);
    const QString text = said.messages().join('\n');
    QVERIFY2(!text.contains(QLatin1String("holds the store")), qPrintable(text));
    QVERIFY2(said.contains(QStringLiteral("settings.dat: %1 (mode 0444) could not be written, as a run that could only "
                                          "read the store leaves it; made owner-only and writable (0600)")
                               .arg(index)),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("settings.dat: %1 moved to a fresh file").arg(store)), qPrintable(text));
}

// While another program of the user's has the store open, it does not move
// (never a rename under a live connection): the log says which process
// holds it, and that a descriptor opened before may still read. Its files
// are made owner-only all the same. The next opening after that program
// ends moves the store, values whole.
void TestSettingsMove::ownConnectionDefersTheMove()
{
    TAVRO_RUN_UNPRIVILEGED();
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    StoredSettings::put(Key, Before);
    QVERIFY(::chmod(QFile::encodeName(store).constData(), 0644) == 0);
    const HeldFile before(store);

    QProcess window;
    window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    window.start(QCoreApplication::applicationFilePath(), { "--keep-open", store });
    QByteArray said;
    while (!said.contains('\n') && window.waitForReadyRead(60000))
        said += window.readAll();
    QCOMPARE(said, QByteArray("open\n"));

    {
        LogCapture log(QtWarningMsg);
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
        QVERIFY(settings.SetCustomValue(Key, After));
        QCOMPARE(modeOf(store), mode_t(0600));
        QVERIFY(before.isAt(store));
        QVERIFY(QFileInfo::exists(SettingsFileModes::moveRecord(store)));
        const QString text = log.messages().join('\n');
        QVERIFY2(log.contains(QStringLiteral("settings.dat: %1 could be read by other users, and a descriptor one of "
                                             "them opened then still reads what is written to it: it moves to a "
                                             "fresh file at the next opening that no connection of the user's "
                                             "holds; not now: a connection of the user's holds it: process %2 has "
                                             "%1 open")
                                  .arg(store, QString::number(window.processId()))),
                 qPrintable(text));
    }
    window.write("end\n");
    QVERIFY(window.waitForFinished(60000) && window.exitCode() == 0);

    LogCapture log(QtWarningMsg);
    {
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
        QCOMPARE(settings.GetCustomValue(Key).toString(), After);
    }
    QVERIFY(!before.isAt(store));
    QCOMPARE(StoredSettings::moveFilesIn(root.path()), QStringList());
    QCOMPARE(storedValue(store, Key), After);
    QCOMPARE(storedValue(store, QStringLiteral("OrbelHotkey")), QString("diagnostic"));
    QVERIFY2(log.contains(QStringLiteral("settings.dat: %1 moved to a fresh file, owner-only (0600), its values "
                                         "whole: a descriptor another user opened while the store could be read "
                                         "reads nothing written from now on")
                              .arg(store)),
             qPrintable(log.messages().join('\n')));
}

// While a move waits for a connection of the user's, the files are the old
// ones, which another user may have opened while they could be read, and may
// lock: a write the store holds off says so, and that the move ends it.
// (Here the user's own connection holds the write lock.)
void TestSettingsMove::heldWriteWhileAMoveWaitsSaysWhatMayHoldIt()
{
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    StoredSettings::put(Key, Before);
    QVERIFY(::chmod(QFile::encodeName(store).constData(), 0644) == 0);
    const QString name = QStringLiteral("writer");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(store);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
    }
    const auto release = qScopeGuard([&name] {
        {
            QSqlDatabase db = QSqlDatabase::database(name);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    LogCapture said(QtWarningMsg);
    {
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
        QVERIFY(QFileInfo::exists(SettingsFileModes::moveRecord(store)));
        settings.SetCustomValue(Key, After);
    }
    const QString text = said.messages().join('\n');
    QVERIFY2(text.contains(QStringLiteral("; its move to a fresh file is owed and waits for the user's own "
                                          "connections, so a process of another user may hold a lock on the store's "
                                          "old files: the move, at the next opening while no connection of the "
                                          "user's has the store open, ends that")),
             qPrintable(text));
}

// The user replaced the store under a live connection (a copy put in its
// place, or a program that does not know the store's move): SQLite refuses
// that connection's write (SQLITE_READONLY_DBMOVED), and the write goes to
// the file under the name through a new connection, not lost nor retried
// on the old one for good. A connection that keeps its rollback journal:
// one in WAL mode writes through the log both files share.
void TestSettingsMove::writeOnAStoreRenamedUnderItsConnectionLands()
{
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    QRXSettings settings;
    QVERIFY(settings.OpenSettingFile());
    QVERIFY(settings.SetCustomValue(Key, Before));
    const QStringList connections = QSqlDatabase::connectionNames();
    QCOMPARE(connections.size(), 1);
    {
        QSqlQuery q(QSqlDatabase::database(connections.first()));
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && q.next());
        QCOMPARE(q.value(0).toString(), QString("delete"));
    }
    QVERIFY(QFile::copy(store, store + QStringLiteral(".copy")));
    QVERIFY(::rename(QFile::encodeName(store + QStringLiteral(".copy")).constData(), QFile::encodeName(store).constData())
            == 0);

    QVERIFY(settings.SetCustomValue(Key, After));
    QCOMPARE(storedValue(store, Key), After);
    QVERIFY(settings.SetCustomValue(QStringLiteral("OrbelHotkey"), QStringLiteral("module")));
    QCOMPARE(storedValue(store, QStringLiteral("OrbelHotkey")), QString("module"));
}

void TestSettingsMove::openingsAndMovesTakeTheRecordInTurn_data()
{
    QTest::addColumn<bool>("exclusive");
    QTest::addColumn<bool>("letsGo"); // the other lets go while the opening waits
    QTest::newRow("another program moves the store") << true << false;
    QTest::newRow("another program opens the store beside a connection of the user's") << false << false;
    QTest::newRow("another program lets go while the opening waits") << false << true;
}

QProcess* g_letGo = nullptr;

void letGoStep(int step)
{
    if (step == QRXSettingsMove::WaitingForAMove && g_letGo) {
        g_letGo->write("end\n");
        g_letGo->waitForBytesWritten(60000);
        g_letGo = nullptr;
    }
}

// While a move is owed, an opening holds the record shared until SQLite has
// the store open (a connection's look or write for a moment), and a move
// holds it alone. An opening moves the store only holding it alone. Where
// another holds it alone, it waits (here not at all: the store counts as
// held). Where others hold it shared beside a connection of the user's that
// writes, it goes on beside that connection at once, holding the record
// shared; with none, it waits for them to let go, and moves the store.
void TestSettingsMove::openingsAndMovesTakeTheRecordInTurn()
{
    QFETCH(bool, exclusive);
    QFETCH(bool, letsGo);
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    StoredSettings::put(Key, Before);
    // A connection of the user's, made before the move was owed.
    QScopedPointer<QRXSettings> holder(new QRXSettings);
    if (!letsGo) {
        QVERIFY(holder->OpenSettingFile());
        QCOMPARE(holder->GetCustomValue(Key).toString(), Before);
    }
    QVERIFY(StoredSettings::oweMove(store));
    const QString record = SettingsFileModes::moveRecord(store);
    const HeldFile before(store);

    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QCoreApplication::applicationFilePath(),
                { "--lock-record", record, exclusive ? QStringLiteral("ex") : QStringLiteral("sh") });
    QByteArray said;
    while (!said.contains('\n') && other.waitForReadyRead(60000))
        said += other.readAll();
    QCOMPARE(said, QByteArray("locked\n"));

    int gate = -1;
    if (letsGo) {
        g_letGo = &other;
        QRXSettingsMove::setStepHook(&letGoStep);
        const auto restore = qScopeGuard([] {
            QRXSettingsMove::setStepHook(nullptr);
            g_letGo = nullptr;
        });
        QCOMPARE(int(QRXSettingsMove::ifOwed(store, 60000, &gate)), int(QRXSettingsMove::Outcome::Moved));
        QCOMPARE(gate, -1);
        QVERIFY(other.waitForFinished(60000) && other.exitCode() == 0);
        QVERIFY(!before.isAt(store));
        QCOMPARE(StoredSettings::moveFilesIn(root.path()), QStringList());
        QCOMPARE(storedValue(store, Key), Before);
        return;
    }
    if (exclusive) {
        QCOMPARE(int(QRXSettingsMove::ifOwed(store, 0, &gate)), int(QRXSettingsMove::Outcome::Busy));
        QCOMPARE(gate, -1);
        QVERIFY(before.isAt(store));
        QVERIFY(QFileInfo::exists(record));
        other.write("end\n");
        QVERIFY(other.waitForFinished(60000) && other.exitCode() == 0);
    }

    // A connection of the user's holds the store: the opening goes on beside
    // it, the record held shared.
    {
        QCOMPARE(int(QRXSettingsMove::ifOwed(store, 0, &gate)), int(QRXSettingsMove::Outcome::Deferred));
        QVERIFY(gate >= 0);
        // Held shared: no move can start meanwhile.
        const int probe = ::open(QFile::encodeName(record).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(probe >= 0);
        QVERIFY(::flock(probe, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK);
        ::close(probe);
        // Where flock is a byte-range lock underneath (NFS), the record's
        // descriptor takes a write lock for a move: it must be one that
        // writes (a read-only one is refused with EBADF).
        struct flock write = {};
        write.l_type = F_WRLCK;
        write.l_whence = SEEK_SET;
        write.l_start = 0;
        write.l_len = 1;
        QVERIFY2(::fcntl(gate, F_OFD_SETLK, &write) == 0, std::strerror(errno));
        ::close(gate);
    }
    QVERIFY(before.isAt(store));
    if (!exclusive) {
        other.write("end\n");
        QVERIFY(other.waitForFinished(60000) && other.exitCode() == 0);
    }
    holder.reset();
    QCOMPARE(int(QRXSettingsMove::ifOwed(store, 0, &gate)), int(QRXSettingsMove::Outcome::Moved));
    QCOMPARE(gate, -1);
    QVERIFY(!before.isAt(store));
    QCOMPARE(StoredSettings::moveFilesIn(root.path()), QStringList());
    QCOMPARE(storedValue(store, Key), Before);
}

// The record of the owed move cannot be made (here the user made the
// install root read-only): no mode changes, for a change without the
// record would leave every later opening nothing to move, and the log says
// that the store stays readable and why. Once the record can be made, the
// next opening makes it, then the modes change and the store moves.
void TestSettingsMove::unrecordedMoveChangesNoMode()
{
    TAVRO_RUN_UNPRIVILEGED();
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    const QString record = SettingsFileModes::moveRecord(store);
    StoredSettings::put(Key, Before);
    QVERIFY(::chmod(QFile::encodeName(store).constData(), 0644) == 0);
    const HeldFile before(store);
    QVERIFY(::chmod(QFile::encodeName(root.path()).constData(), 0500) == 0);
    const auto writable = qScopeGuard([&root] { ::chmod(QFile::encodeName(root.path()).constData(), 0700); });
    {
        LogCapture said(QtWarningMsg);
        {
            QRXSettings settings;
            settings.OpenSettingFile(); // SQLite cannot make its log there either
        }
        QCOMPARE(modeOf(store), mode_t(0644));
        QVERIFY(!QFileInfo::exists(record));
        const QString text = QStringLiteral("settings.dat: %1 (mode 0644) can be read by other users, and stays so "
                                            "for now: a descriptor one of them opens reads what is written to it, so "
                                            "its mode changes only once its move to a fresh file is recorded, and %2 "
                                            "cannot be made (")
                                 .arg(store, record);
        const QStringList messages = said.messages();
        QVERIFY2(std::any_of(messages.cbegin(), messages.cend(),
                             [&text](const QString& message) {
                                 return message.startsWith(text)
                                        && message.endsWith(QLatin1String("); the next opening tries again"));
                             }),
                 qPrintable(messages.join('\n')));
    }
    QVERIFY(::chmod(QFile::encodeName(root.path()).constData(), 0700) == 0);
    {
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
        QVERIFY(settings.SetCustomValue(Key, After));
    }
    QVERIFY(!before.isAt(store));
    QCOMPARE(modeOf(store), mode_t(0600));
    QCOMPARE(StoredSettings::moveFilesIn(root.path()), QStringList());
    QCOMPARE(storedValue(store, Key), After);
}

// A store the user made read-only (0444) that others could read is made
// owner-only (0400) and moves; the fresh file keeps the user's choice: it
// stays read-only, and a write is refused as before.
void TestSettingsMove::readOnlyStoreMovesReadOnly()
{
    TAVRO_RUN_UNPRIVILEGED();
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    StoredSettings::put(Key, Before);
    QVERIFY(::chmod(QFile::encodeName(store).constData(), 0444) == 0);
    const HeldFile before(store);
    LogCapture said(QtWarningMsg);
    {
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
        QCOMPARE(settings.GetCustomValue(Key).toString(), Before);
        QVERIFY(!settings.SetCustomValue(Key, After));
    }
    QVERIFY(!before.isAt(store));
    QCOMPARE(modeOf(store), mode_t(0400));
    QCOMPARE(StoredSettings::moveFilesIn(root.path()), QStringList());
    QCOMPARE(storedValue(store, Key), Before);
    QVERIFY2(said.contains(QStringLiteral("settings.dat: %1 moved to a fresh file, owner-only (0400), its values "
                                          "whole: a descriptor another user opened while the store could be read "
                                          "reads nothing written from now on")
                               .arg(store)),
             qPrintable(said.messages().join('\n')));
}

void TestSettingsMove::openingWithoutGateOpensAgainAfterAMove_data()
{
    QTest::addColumn<bool>("untilMoved"); // the first opening looks again only once the move ended
    QTest::addColumn<bool>("waited");     // the first opening found the record and waited for its move
    QTest::newRow("the first opening looks while the move is under way") << false << false;
    QTest::newRow("the first opening looks once the move ended") << true << false;
    QTest::newRow("the first opening waited for an earlier move, and looks while the next is under way")
        << false << true;
}

// An opening that found no record (the store then owner-only) holds no
// gate. Meanwhile the user makes the store readable again and another
// opening moves it: it has the record locked and has looked for the user's
// connections before the first has SQLite open the old file. The first
// opening then finds the record there, or the name leading to another
// file, and opens again (waiting for the move); each opening's write lands
// in the store under the name. So too for an opening that found a record
// and waited while another opening moved the store: the record it waited
// on is gone and gates no later move.
void TestSettingsMove::openingWithoutGateOpensAgainAfterAMove()
{
    QFETCH(bool, untilMoved);
    QFETCH(bool, waited);
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    StoredSettings::put(Key, Before);
    const HeldFile before(store);
    // The earlier move, as the first opening sees it: its record, held alone.
    const QByteArray record = QFile::encodeName(SettingsFileModes::moveRecord(store));
    int earlier = -1;
    if (waited) {
        earlier = ::open(record.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(earlier >= 0 && ::flock(earlier, LOCK_EX) == 0);
    }
    const auto closeEarlier = qScopeGuard([&earlier] {
        if (earlier >= 0)
            ::close(earlier);
    });
    Race race;
    race.untilMoved = untilMoved;
    race.earlier = waited;
    g_race = &race;
    QRXSettingsMove::setStepHook(&raceStep);
    const auto restore = qScopeGuard([] {
        QRXSettingsMove::setStepHook(nullptr);
        g_race = nullptr;
    });

    QSemaphore moved;
    bool firstOpened = false;
    bool firstWrote = false;
    QThread* first = QThread::create([&] {
        QRXSettings settings;
        firstOpened = settings.OpenSettingFile();
        moved.tryAcquire(1, 60000);
        firstWrote = firstOpened && settings.SetCustomValue(QStringLiteral("OrbelFirst"), QStringLiteral("first"));
    });
    race.opener = first;
    first->start();
    if (waited) {
        // That move ends: its record goes, then its lock.
        QVERIFY(race.atWaiting.tryAcquire(1, 60000));
        QVERIFY(::unlink(record.constData()) == 0);
        ::close(earlier);
        earlier = -1;
        race.earlierMoved.release();
    }
    QVERIFY(race.atOpening.tryAcquire(1, 60000));
    QVERIFY(::chmod(QFile::encodeName(store).constData(), 0644) == 0);
    {
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
        QVERIFY(settings.SetCustomValue(QStringLiteral("OrbelSecond"), QStringLiteral("second")));
    }
    moved.release();
    QVERIFY(first->wait(60000));
    delete first;
    QVERIFY(firstOpened && firstWrote);
    QVERIFY(race.said);

    QVERIFY(!before.isAt(store));
    QCOMPARE(storedValue(store, QStringLiteral("OrbelFirst")), QString("first"));
    QCOMPARE(storedValue(store, QStringLiteral("OrbelSecond")), QString("second"));
    QCOMPARE(storedValue(store, Key), Before);
    QVERIFY(onRawConnection(store, [](QSqlQuery& q) {
        return q.exec("PRAGMA integrity_check") && q.next() && q.value(0).toString() == QLatin1String("ok");
    }));
}

void TestSettingsMove::gateHeldUntilSQLiteHasTheStore_data()
{
    QTest::addColumn<bool>("ownConnection"); // else the move fails
    QTest::newRow("a connection of the user's holds the store") << true;
    QTest::newRow("the move fails: a folder where its fresh file goes") << false;
}

// While a move is owed and not made (a connection of the user's holds the
// store, or a step failed), the opening keeps the record locked until
// SQLite has the store open: no move can start under it.
void TestSettingsMove::gateHeldUntilSQLiteHasTheStore()
{
    QFETCH(bool, ownConnection);
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    StoredSettings::put(Key, Before);
    QScopedPointer<QRXSettings> holder;
    if (ownConnection) {
        holder.reset(new QRXSettings);
        QVERIFY(holder->OpenSettingFile());
        QCOMPARE(holder->GetCustomValue(Key).toString(), Before);
    } else {
        QVERIFY(QDir(root.path()).mkdir(QStringLiteral("settings.dat-fresh")));
    }
    QVERIFY(::chmod(QFile::encodeName(store).constData(), 0644) == 0);
    const HeldFile before(store);
    g_probedRecord = SettingsFileModes::moveRecord(store);
    g_probes = 0;
    g_heldAtProbes = 0;
    QRXSettingsMove::setStepHook(&probeStep);
    const auto restore = qScopeGuard([] { QRXSettingsMove::setStepHook(nullptr); });
    LogCapture said(QtWarningMsg);
    {
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
        // Beside the user's own connection the opening writes as it does;
        // where the move failed, it reads only.
        QCOMPARE(settings.SetCustomValue(Key, After), ownConnection);
        QCOMPARE(settings.GetCustomValue(Key).toString(), ownConnection ? After : Before);
    }
    QRXSettingsMove::setStepHook(nullptr);
    QVERIFY(g_probes > 0);
    // Where the move failed, only the opening that tried it holds the
    // record: the later ones (before the move is tried again) only read.
    QCOMPARE(g_heldAtProbes, ownConnection ? g_probes : 1);
    QVERIFY(before.isAt(store));
    QCOMPARE(modeOf(store), mode_t(0600));
    QVERIFY(QFileInfo::exists(g_probedRecord));
    const QString text = said.messages().join('\n');
    QVERIFY2(text.contains(QStringLiteral("settings.dat: %1 could be read by other users, and a descriptor one of "
                                          "them opened then still reads what is written to it: it moves to a fresh "
                                          "file at the next opening that no connection of the user's holds; %2")
                               .arg(store, ownConnection
                                               ? QStringLiteral("not now: a connection of the user's holds it: "
                                                                "process %1 has %2")
                                                     .arg(QString::number(QCoreApplication::applicationPid()), store)
                                               : QStringLiteral("until then the store opens for reading only, as the "
                                                                "move could not be made: %1-fresh is there, and is "
                                                                "not a file of the user's that the move left")
                                                     .arg(store))),
             qPrintable(text));
}

void TestSettingsMove::recordNotOursMovesNothing_data()
{
    QTest::addColumn<QString>("record"); // what lies under the record's name
    QTest::newRow("another user's file") << "another user's";
    QTest::newRow("a symbolic link to a file of the user's") << "symbolic link";
}

// A file under the record's name that is not one the program made
// (another user's, a link) asks for nothing: the store stays as it is, its
// mode too (a change without a record of ours would be forgotten), and the
// log says to remove that file. (One with another name too is refused with
// the store's files: tst_settingssidefiles.)
void TestSettingsMove::recordNotOursMovesNothing()
{
    QFETCH(QString, record);
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    const QString path = SettingsFileModes::moveRecord(store);
    const QString own = root.filePath(QStringLiteral("notes.txt"));
    StoredSettings::put(Key, Before);
    QFile made(own);
    QVERIFY(made.open(QIODevice::WriteOnly) && made.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    made.close();
    if (record == QLatin1String("another user's")) {
        if (::geteuid() != 0)
            TAVRO_MACHINE_SKIP("only root can give a file to another user");
        QVERIFY(QFile::copy(own, path));
        QVERIFY(::chown(QFile::encodeName(path).constData(), AnotherUser::Id, AnotherUser::Id) == 0);
    } else {
        QVERIFY(QFile::link(own, path));
    }
    QVERIFY(::chmod(QFile::encodeName(store).constData(), 0644) == 0);
    const HeldFile before(store);
    LogCapture said(QtWarningMsg);
    {
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
        QCOMPARE(settings.GetCustomValue(Key).toString(), Before);
    }
    QVERIFY(before.isAt(store));
    QCOMPARE(modeOf(store), mode_t(0644));
    QFileInfo left(path);
    QVERIFY(left.exists() || left.isSymLink());
    const QString text = said.messages().join('\n');
    QVERIFY2(said.contains(QStringLiteral("settings.dat: %1 is not a record of the program's (a regular file of the "
                                          "user's with one name); the store does not move, and a descriptor "
                                          "another user opened while the store could be read may still read it")
                               .arg(path)),
             qPrintable(text));
    QVERIFY2(said.contains(QStringLiteral("settings.dat: %1 (mode 0644) can be read by other users, and stays so for "
                                          "now: a descriptor one of them opens reads what is written to it, so its "
                                          "mode changes only once its move to a fresh file is recorded, and %2 is "
                                          "there, and is not a record of the program's (a regular file of the user's "
                                          "with one name): remove it; the next opening tries again")
                               .arg(store, path)),
             qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("moved to a fresh file")), qPrintable(text));

    // Once that file is gone, the next opening moves the store.
    QVERIFY(QFile::remove(path));
    QCOMPARE(StoredSettings::stored(Key), Before);
    QVERIFY(!before.isAt(store));
    QCOMPARE(modeOf(store), mode_t(0600));
}

void TestSettingsMove::nothingMovesWhereTheMountDecides_data()
{
    QTest::addColumn<int>("change"); // FatChange
    QTest::newRow("FAT, the mode fixed") << int(FatChange::Refused);
    QTest::newRow("FAT mounted quiet") << int(FatChange::DoesNothing);
}

// Where the mount decides who reads (FAT, exFAT; here a change of mode
// that does not take), a fresh file would change nothing: a record left
// there (the user's own, or a copy's) goes without a move, and the log
// says so truly; once this process has seen a change not take there, an
// opening makes no record at all.
void TestSettingsMove::nothingMovesWhereTheMountDecides()
{
    QFETCH(int, change);
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    const QString record = SettingsFileModes::moveRecord(store);
    StoredSettings::put(Key, Before);
    QVERIFY(::chmod(QFile::encodeName(store).constData(), 0644) == 0);
    QFile left(record);
    QVERIFY(left.open(QIODevice::WriteOnly));
    left.close();
    const HeldFile before(store);
    int asked = 0;
    int recordSeen = 0;
    InstallRootTrust::setModeChange([&](int, mode_t) {
        ++asked;
        if (QFileInfo::exists(record))
            ++recordSeen;
        if (FatChange(change) == FatChange::DoesNothing)
            return 0;
        errno = EPERM;
        return -1;
    });
    const auto restore = qScopeGuard([] { InstallRootTrust::setModeChange({}); });
    LogCapture said(QtWarningMsg);
    {
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
        QVERIFY(settings.SetCustomValue(Key, After));
    }
    QVERIFY(before.isAt(store));
    QVERIFY(!QFileInfo::exists(record));
    const QString text = said.messages().join('\n');
    QVERIFY2(said.contains(QStringLiteral("settings.dat: %1 lies where its file system's mount decides who may read "
                                          "it (a change of mode does not take there): it does not move, and %2 goes")
                               .arg(store, record)),
             qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("moved to a fresh file")), qPrintable(text));

    // The next opening asks for the change again, with no record made.
    QVERIFY(asked > 0);
    recordSeen = 0;
    const int first = asked;
    {
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
        QCOMPARE(settings.GetCustomValue(Key).toString(), After);
    }
    QVERIFY(asked > first);
    QCOMPARE(recordSeen, 0);
    QVERIFY(before.isAt(store));
    QCOMPARE(StoredSettings::moveFilesIn(root.path()), QStringList());
}

int main(int argc, char* argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--lock-record") == 0)
        return runLockRecord(QString::fromLocal8Bit(argv[2]), qstrcmp(argv[3], "ex") == 0);
    if (argc == 3 && qstrcmp(argv[1], "--keep-open") == 0) {
        QCoreApplication app(argc, argv);
        return StoredSettings::keepOpenUntilLine(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestSettingsMove test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsmove.moc"
