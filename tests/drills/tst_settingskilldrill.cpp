// Kill drill for the settings store: a helper process (this test binary
// started with --settings-writer) writes values to "settings.dat" and
// reports each write once SetCustomValue has returned (committed); the
// test kills it with SIGKILL at varying moments, many times. Afterwards the
// file passes SQLite's integrity check and holds every value reported
// committed (a killed process, unlike a power loss, loses no commit in WAL
// mode with synchronous=NORMAL).
#include "installroottrust.h"
#include "qrxsettings.h"
#include "qrxsettings_p.h"
#include "qrxsettingsmove_p.h"
#include "settingsfilemodes.h"

#include "filemode.h"
#include "heldfile.h"
#include "storedsettings.h"
#include "tempinstallroot.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int Keys = 20;

QList<QRXSettingsPrivate::Row> fixtureRows()
{
    return { { "OrbelLanguage", "en" }, { "OrbelProductSite", "127.0.0.1:8080" }, { "OrbelHotkey", "diagnostic" } };
}

QString keyOf(int i) { return QStringLiteral("Drill%1").arg(i % Keys); }

// Write i's value: its number first, then a filler of varying size, so
// some rows spill onto overflow pages and the log reaches checkpoints.
QString valueOf(int i)
{
    const int size = int((quint32(i) * 2654435761u) % 6000u);
    return QStringLiteral("%1:").arg(i) + QString(size, QChar(QLatin1Char('a' + i % 26)));
}

// Helper mode: writes i = first, first+1, ... forever, each reported after
// its commit.
int runSettingsWriter(int first)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QRXSettingsPrivate::SetDefaultRowsSource(&fixtureRows);
    std::printf("ready\n");
    QRXSettings store;
    if (!store.OpenSettingFile()) {
        std::printf("failed open\n");
        return 2;
    }
    for (int i = first;; ++i) {
        if (!store.SetCustomValue(keyOf(i), valueOf(i))) {
            std::printf("failed %d\n", i);
            return 3;
        }
        std::printf("%d\n", i);
    }
}

// Helper mode: opens the store, killed as the move to a fresh file has
// done the given step.
int g_killAt = 0;

void killAtStep(int step)
{
    if (step == g_killAt)
        ::raise(SIGKILL);
}

// Helper mode: writes count values, each committed, and is killed: its log
// and index stay beside the store, the same each time.
int runWriteThenDie(int count)
{
    QRXSettingsPrivate::SetDefaultRowsSource(&fixtureRows);
    QRXSettings store;
    if (!store.OpenSettingFile())
        return 2;
    for (int i = 0; i < count; ++i) {
        if (!store.SetCustomValue(keyOf(i), valueOf(i)))
            return 3;
    }
    ::raise(SIGKILL);
    return 4;
}

// Helper mode: opens the store, killed before the given file-system call of
// its record, modes and move (counted from 1); says how many there were
// when it was not killed.
int runMoveKilledBeforeCall(int call)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QRXSettingsPrivate::SetDefaultRowsSource(&fixtureRows);
    int calls = 0;
    SettingsFileModes::setFileCallHook([&calls, call](SettingsFileModes::FileCall, const QString&) {
        if (++calls == call)
            ::raise(SIGKILL);
        return 0;
    });
    QRXSettings store;
    const bool opened = store.OpenSettingFile();
    SettingsFileModes::setFileCallHook({});
    std::printf(opened ? "calls %d\n" : "failed open\n", calls);
    return 3;
}

// Step 0: once the last of the modes to change has changed, before the
// opening goes on (a move owed is recorded before the first change).
int runMoveKilledAt(int step)
{
    QRXSettingsPrivate::SetDefaultRowsSource(&fixtureRows);
    if (step == 0) {
        const QString file = QString::fromLocal8Bit(qgetenv("ORBEL_ROOT")) + QStringLiteral("/settings.dat");
        int readable = 0;
        for (const char* suffix : { "", "-journal", "-wal", "-shm" }) {
            struct stat st;
            if (::lstat(QFile::encodeName(file + QLatin1String(suffix)).constData(), &st) == 0
                && (st.st_mode & 044))
                ++readable;
        }
        InstallRootTrust::setModeChange([readable](int fd, mode_t mode) {
            static int changed = 0;
            const int done = ::chmod(("/proc/self/fd/" + QByteArray::number(fd)).constData(), mode);
            if (++changed == readable)
                ::raise(SIGKILL);
            return done;
        });
    }
    g_killAt = step;
    QRXSettingsMove::setStepHook(&killAtStep);
    QRXSettings store;
    std::printf(store.OpenSettingFile() ? "opened\n" : "failed open\n");
    return 3; // not killed: the step never came
}

struct StoreCheck
{
    QString integrity;
    QString journalMode;
    QMap<QString, QString> rows;
};

StoreCheck checkStore(const QString& file)
{
    StoreCheck check;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "drill");
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec("PRAGMA integrity_check") && q.next())
                check.integrity = q.value(0).toString();
            if (q.exec("PRAGMA journal_mode") && q.next())
                check.journalMode = q.value(0).toString();
            if (q.exec("SELECT item, dataValue FROM setting_table"))
                while (q.next())
                    check.rows.insert(q.value(0).toString(), q.value(1).toString());
        } else {
            check.integrity = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase("drill");
    return check;
}

// Starts the writer, kills it delayUs after it said it is ready (before it
// opens the store) or, when asked, after its first reported write; returns
// what it reported.
QList<QByteArray> killWriterAfter(int first, int delayUs, bool afterFirstWrite, QString* error)
{
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QCoreApplication::applicationFilePath(), { "--settings-writer", QString::number(first) });
    if (!writer.waitForStarted(30000)) {
        *error = writer.errorString();
        return {};
    }
    QByteArray seen;
    for (int lines = afterFirstWrite ? 2 : 1; seen.count('\n') < lines;) {
        if (!writer.waitForReadyRead(30000)) {
            *error = QStringLiteral("the writer did not start: ") + QString::fromLatin1(seen);
            return {};
        }
        seen += writer.readAll();
    }
    QThread::usleep(ulong(delayUs));
    writer.kill();
    if (!writer.waitForFinished(30000) || writer.exitStatus() != QProcess::CrashExit) {
        *error = QStringLiteral("the writer was not killed");
        return {};
    }
    QList<QByteArray> lines = (seen + writer.readAllStandardOutput()).split('\n');
    lines.removeAll(QByteArray());
    lines.removeFirst(); // "ready"
    return lines;
}

} // namespace

class TestSettingsKillDrill : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void killedWritesKeepEveryCommittedValue();
    void killedCreationLeavesNoHalfStore();
    void killedMoveLeavesOneWholeStore_data();
    void killedMoveLeavesOneWholeStore();
    void killedBetweenAnyTwoCallsLeavesOneWholeStore();

private:
    QRandomGenerator m_random;
};

void TestSettingsKillDrill::initTestCase()
{
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("drill seed %u", seed);
    m_random.seed(seed);
    QRXSettingsPrivate::SetDefaultRowsSource(&fixtureRows);
}

void TestSettingsKillDrill::cleanupTestCase()
{
    QRXSettingsPrivate::SetDefaultRowsSource(nullptr);
}

void TestSettingsKillDrill::killedWritesKeepEveryCommittedValue()
{
    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    {
        QRXSettings store;
        QVERIFY(store.OpenSettingFile());
    }

    // The newest write of each key known to be committed; -1 none yet.
    QVector<int> committed(Keys, -1);
    int next = 0;
    int inFlightLanded = 0;
    // Many short runs; a slow machine (a sanitizer build, a loaded CI)
    // does fewer, never fewer than the minimum.
    const int MinIterations = 15;
    const int MaxIterations = 50;
    QElapsedTimer budget;
    budget.start();
    int iteration = 0;
    for (; iteration < MaxIterations && (iteration < MinIterations || !budget.hasExpired(12000)); ++iteration) {
        QString error;
        const QList<QByteArray> lines = killWriterAfter(next, int(m_random.bounded(20000)), iteration % 3 != 0, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        int last = next - 1;
        for (const QByteArray& line : lines) {
            QVERIFY2(!line.startsWith("failed"), line.constData());
            bool ok = false;
            const int i = line.toInt(&ok);
            if (!ok)
                continue; // the line the kill cut off
            QCOMPARE(i, last + 1);
            last = i;
            committed[i % Keys] = i;
        }

        const StoreCheck check = checkStore(file);
        QCOMPARE(check.integrity, QString("ok"));
        QCOMPARE(check.journalMode, QString("wal"));
        for (const auto& row : fixtureRows())
            QCOMPARE(check.rows.value(row.first), row.second);
        // Every reported write is there; a key may only be ahead by the
        // write in flight, which committed before its report.
        const int inFlight = last + 1;
        for (int k = 0; k < Keys; ++k) {
            const QString stored = check.rows.value(keyOf(k));
            if (inFlight % Keys == k && stored == valueOf(inFlight)) {
                ++inFlightLanded;
                committed[k] = inFlight;
                last = inFlight;
                continue;
            }
            const QString expected = committed[k] < 0 ? QString() : valueOf(committed[k]);
            QVERIFY2(stored == expected,
                     qPrintable(QStringLiteral("kill %1: %2 holds write %3, the last committed is %4")
                                    .arg(iteration).arg(keyOf(k)).arg(stored.section(QLatin1Char(':'), 0, 0))
                                    .arg(committed[k])));
        }
        next = last + 1;
    }
    qInfo("%d kills, %d writes, %d kills between a commit and its report", iteration, next, inFlightLanded);
    QVERIFY(next > 0);

    // The store goes on working through the library.
    QRXSettings store;
    QVERIFY(store.OpenSettingFile());
    QVERIFY(store.SetCustomValue(QStringLiteral("AfterDrill"), QStringLiteral("1")));
    QCOMPARE(store.GetCustomValue(QStringLiteral("AfterDrill")).toString(), QString("1"));
}

void TestSettingsKillDrill::killedCreationLeavesNoHalfStore()
{
    // Kills around the first opening: the store is not there yet, or there
    // with its table and every default row (seeded in one transaction).
    int created = 0;
    const int MinIterations = 8;
    const int MaxIterations = 25;
    QElapsedTimer budget;
    budget.start();
    int iteration = 0;
    for (; iteration < MaxIterations && (iteration < MinIterations || !budget.hasExpired(6000)); ++iteration) {
        TempInstallRoot root;
        const QString file = root.filePath("settings.dat");
        QString error;
        killWriterAfter(0, int(m_random.bounded(30000)), false, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        if (QFile::exists(file)) {
            const StoreCheck check = checkStore(file);
            QCOMPARE(check.integrity, QString("ok"));
            if (!check.rows.isEmpty()) {
                ++created;
                for (const auto& row : fixtureRows())
                    QCOMPARE(check.rows.value(row.first), row.second);
            }
        }
        QRXSettings store;
        QVERIFY(store.OpenSettingFile());
        for (const auto& row : fixtureRows())
            QCOMPARE(store.GetCustomValue(row.first).toString(), row.second);
    }
    qInfo("%d kills, %d left a created store", iteration, created);
}

namespace {

// The store and the files SQLite reads beside it, copied as they lie to a
// folder of their own, so a check reads what a kill left without changing
// it.
QString copyOfStore(const QString& file, const QTemporaryDir& scratch)
{
    const QString copy = scratch.filePath(QStringLiteral("settings.dat"));
    for (const char* suffix : { "", "-wal", "-journal" }) {
        if (QFile::exists(file + QLatin1String(suffix)) && !QFile::copy(file + QLatin1String(suffix), copy + QLatin1String(suffix)))
            return QString();
    }
    return copy;
}

} // namespace

void TestSettingsKillDrill::killedMoveLeavesOneWholeStore_data()
{
    QTest::addColumn<int>("step");
    const char* const names[] = { "its modes changed", "gated", "leftovers gone", "fresh file made", "copied",
                                  "recovered", "synced", "renamed", "old side files gone", "record gone" };
    for (int step = 0; step <= QRXSettingsMove::RecordGone; ++step)
        QTest::addRow("killed once %s", names[step]) << step;
}

// A store others could read, with writes a killed writer left in its log,
// moves to a fresh file at the next opening; that opening is killed once
// its files' modes changed, and at each step of the move in turn. The store is there after each kill, whole, with
// every committed value; the opening after it ends the move: the store a
// fresh file, the same values, its log as before, nothing of the move left.
void TestSettingsKillDrill::killedMoveLeavesOneWholeStore()
{
    QFETCH(int, step);
    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    {
        QRXSettings store;
        QVERIFY(store.OpenSettingFile());
    }
    QString error;
    const QList<QByteArray> lines = killWriterAfter(0, int(m_random.bounded(5000)), true, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // What the store holds, committed writes in its log among them.
    QTemporaryDir before;
    const StoreCheck committed = checkStore(copyOfStore(file, before));
    QCOMPARE(committed.integrity, QString("ok"));
    for (const QByteArray& line : lines) {
        bool ok = false;
        const int i = line.toInt(&ok);
        if (ok)
            QCOMPARE(committed.rows.value(keyOf(i)).section(QLatin1Char(':'), 0, 0).toInt() >= i, true);
    }
    // The killed writer's log holds writes the store does not yet.
    QVERIFY(QFileInfo(file + QStringLiteral("-wal")).size() > 0);
    for (const char* suffix : { "", "-wal", "-shm" }) {
        if (QFile::exists(file + QLatin1String(suffix)))
            QVERIFY(::chmod(QFile::encodeName(file + QLatin1String(suffix)).constData(), 0644) == 0);
    }
    const HeldFile original(file);
    QVERIFY(original.isValid());

    QProcess opening;
    opening.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    opening.start(QCoreApplication::applicationFilePath(), { "--move-killed-at", QString::number(step) });
    QVERIFY(opening.waitForFinished(60000));
    QVERIFY2(opening.exitStatus() == QProcess::CrashExit, opening.readAllStandardOutput().constData());

    // One store under the name, whole, every committed value in it.
    QVERIFY(QFile::exists(file));
    QTemporaryDir after;
    const StoreCheck left = checkStore(copyOfStore(file, after));
    QCOMPARE(left.integrity, QString("ok"));
    QCOMPARE(left.rows, committed.rows);
    QCOMPARE(!original.isAt(file), step >= QRXSettingsMove::Renamed);

    {
        QRXSettings store;
        QVERIFY(store.OpenSettingFile());
        QCOMPARE(StoredSettings::moveFilesIn(root.path()), QStringList());
        for (auto it = committed.rows.constBegin(); it != committed.rows.constEnd(); ++it)
            QCOMPARE(store.GetCustomValue(it.key()).toString(), it.value());
        QVERIFY(store.SetCustomValue(QStringLiteral("AfterMove"), QStringLiteral("1")));
    }
    QVERIFY(!original.isAt(file));
    QCOMPARE(modeOf(file), mode_t(0600));
    const StoreCheck moved = checkStore(file);
    QCOMPARE(moved.integrity, QString("ok"));
    QCOMPARE(moved.journalMode, QString("wal"));
    QCOMPARE(moved.rows.value(QStringLiteral("AfterMove")), QString("1"));
    QCOMPARE(moved.rows.size(), committed.rows.size() + 1);
}

// A store others could read, with a killed writer's log beside it (the
// same each round), moves at the next opening; that opening is killed
// before its first file-system call, then before its second, and so on
// until one makes them all: between any two calls of the record, the modes
// and the move. After each kill the store under the name is whole with
// every committed value, and the next opening ends the move.
void TestSettingsKillDrill::killedBetweenAnyTwoCallsLeavesOneWholeStore()
{
    int calls = 0;
    for (int call = 1; calls == 0; ++call) {
        QVERIFY2(call < 200, "the move makes no end of calls");
        TempInstallRoot root;
        const QString file = root.filePath("settings.dat");
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedChannels);
        writer.start(QCoreApplication::applicationFilePath(), { "--write-then-die", "30" });
        QVERIFY(writer.waitForFinished(60000) && writer.exitStatus() == QProcess::CrashExit);
        QTemporaryDir before;
        const StoreCheck committed = checkStore(copyOfStore(file, before));
        QCOMPARE(committed.integrity, QString("ok"));
        QCOMPARE(committed.rows.value(keyOf(29)), valueOf(29));
        for (const char* suffix : { "", "-wal", "-shm" })
            QVERIFY(::chmod(QFile::encodeName(file + QLatin1String(suffix)).constData(), 0644) == 0);
        const HeldFile original(file);
        QVERIFY(original.isValid());

        QProcess opening;
        opening.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        opening.start(QCoreApplication::applicationFilePath(), { "--move-killed-before-call", QString::number(call) });
        QVERIFY(opening.waitForFinished(60000));
        const QByteArray said = opening.readAllStandardOutput();
        if (opening.exitStatus() == QProcess::NormalExit) {
            // Not killed: the opening made fewer calls than that.
            QCOMPARE(said, QByteArray("calls ") + QByteArray::number(call - 1) + '\n');
            calls = call - 1;
        }

        QTemporaryDir after;
        const StoreCheck left = checkStore(copyOfStore(file, after));
        QVERIFY2(left.integrity == QLatin1String("ok"), qPrintable(QStringLiteral("killed before call %1: %2").arg(call).arg(left.integrity)));
        QVERIFY2(left.rows == committed.rows, qPrintable(QStringLiteral("killed before call %1: the values differ").arg(call)));
        {
            QRXSettings store;
            QVERIFY(store.OpenSettingFile());
            QVERIFY(store.SetCustomValue(QStringLiteral("AfterMove"), QStringLiteral("1")));
        }
        QCOMPARE(StoredSettings::moveFilesIn(root.path()), QStringList());
        QVERIFY2(!original.isAt(file), qPrintable(QStringLiteral("killed before call %1: not moved").arg(call)));
        QCOMPARE(modeOf(file), mode_t(0600));
        const StoreCheck moved = checkStore(file);
        QCOMPARE(moved.integrity, QString("ok"));
        QCOMPARE(moved.rows.size(), committed.rows.size() + 1);
    }
    qInfo("killed before each of %d calls", calls);
    // The record, the modes and every step of the move: far more than one.
    QVERIFY(calls >= 15);
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--settings-writer") == 0)
        return runSettingsWriter(atoi(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--move-killed-at") == 0)
        return runMoveKilledAt(atoi(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--write-then-die") == 0)
        return runWriteThenDie(atoi(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--move-killed-before-call") == 0)
        return runMoveKilledBeforeCall(atoi(argv[2]));
    TestSettingsKillDrill test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingskilldrill.moc"
