// The settings store while another program holds "settings.dat": a helper
// process (this test binary started with --hold) takes a lock on the file
// and keeps it until it reads a line (or, when given one, until its own time
// limit). The GUI thread meanwhile runs what a start-up does and must pay at
// most one short wait for it, whatever the number of openings and
// statements; values written meanwhile are kept and land once the store
// frees, unless another program wrote the same key after them; reads
// meanwhile give them and what the process last knew, and a worker thread's
// write lands too.
#include "filemode.h"
#include "qrxsettings.h"
#include "qrxsettings_p.h"
#include "settingsfilemodes.h"

#include "logcapture.h"
#include "tempinstallroot.h"
#include "usernamespace.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

QList<QRXSettingsPrivate::Row> fixtureRows()
{
    return { { "OrbelLanguage", "en" }, { "OrbelProductSite", "127.0.0.1:8080" }, { "OrbelHotkey", "diagnostic" } };
}

// The statements with which the helper takes the store, by kind of hold.
QStringList holdStatements(const QString& kind)
{
    const QString write = QStringLiteral("INSERT OR REPLACE INTO setting_table VALUES('OrbelHotkey', 'uncommitted')");
    if (kind == QLatin1String("exclusive locking mode"))
        return { "PRAGMA locking_mode=EXCLUSIVE", "BEGIN EXCLUSIVE", write };
    if (kind == QLatin1String("rollback journal"))
        return { "PRAGMA journal_mode=DELETE", "BEGIN EXCLUSIVE", write };
    if (kind == QLatin1String("exclusive transaction"))
        return { "BEGIN EXCLUSIVE", write };
    if (kind == QLatin1String("open")) // no hold: the store kept open, as a window keeps it
        return { "SELECT COUNT(*) FROM setting_table" };
    return { "BEGIN IMMEDIATE", write };
}

// Statements separated by ';', none empty.
QStringList statementsOf(const QString& text)
{
    QStringList statements;
    for (const QString& statement : text.split(QLatin1Char(';'))) {
        if (!statement.trimmed().isEmpty())
            statements.append(statement.trimmed());
    }
    return statements;
}

// Helper mode: holds the store until a line (or the end) on its input, or
// past limitMs when that is not negative, then rolls back and closes, which
// lets go of every lock; it says which of the two ended the hold. As another
// program of the suite would, it may write with plain SQL just before the
// hold and just after it (statements not empty). Lines it takes meanwhile:
// "write <ms> <statement>" runs the statement inside the hold that long
// after the line, saying "writing at <ms since 1970>" just before it and
// "wrote" once done; "wait <ms>" ends the hold that long after the line;
// "commit" ends it keeping what was written in it; any other line ends it.
int runHolder(const QString& file, const QString& kind, int limitMs, const QString& before, const QString& after)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        db.setDatabaseName(file);
        if (!db.open()) {
            std::printf("failed open\n");
            return 2;
        }
        QSqlQuery q(db);
        const auto runAll = [&q](const QStringList& statements) {
            for (const QString& statement : statements) {
                if (!q.exec(statement)) {
                    std::printf("failed %s: %s\n", qPrintable(statement), qPrintable(q.lastError().text()));
                    return false;
                }
            }
            q.finish();
            return true;
        };
        if (!runAll(statementsOf(before) + holdStatements(kind)))
            return 3;
        std::printf("held\n");
        bool commit = false;
        for (;;) {
            pollfd input = { 0, POLLIN, 0 };
            if (::poll(&input, 1, limitMs) == 0) {
                std::printf("released by itself\n");
                break;
            }
            char line[1024];
            const QByteArray command = std::fgets(line, sizeof line, stdin) ? QByteArray(line).trimmed() : QByteArray();
            if (command.startsWith("write ")) {
                const int space = command.indexOf(' ', 6);
                QThread::msleep(command.mid(6, space - 6).toULong());
                std::printf("writing at %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
                if (!runAll({ QString::fromUtf8(command.mid(space + 1)) }))
                    return 3;
                std::printf("wrote\n");
                continue;
            }
            if (command.startsWith("wait "))
                QThread::msleep(command.mid(5).toULong());
            commit = command == "commit";
            std::printf("released on request\n");
            break;
        }
        q.exec(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
        if (!runAll(statementsOf(after)))
            return 3;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    return 0;
}

class Holder
{
public:
    ~Holder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            m_process.waitForFinished(30000);
        }
    }

    bool hold(const QString& file, const QString& kind, QString* error, int limitMs = -1,
              const QString& before = QString(), const QString& after = QString())
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QCoreApplication::applicationFilePath(),
                        { "--hold", file, kind, QString::number(limitMs), before, after });
        QByteArray said;
        while (!said.contains('\n')) {
            if (!m_process.waitForReadyRead(60000)) {
                *error = QStringLiteral("the holder did not start: ") + QString::fromLocal8Bit(said);
                return false;
            }
            said += m_process.readAll();
        }
        if (said.startsWith("held\n")) {
            m_said = said.mid(5);
            return true;
        }
        *error = QString::fromLocal8Bit(said);
        return false;
    }

    void release() { m_process.write("release\n"); }
    // Ends the holder as a crash would: nothing rolled back or closed.
    bool kill()
    {
        m_process.kill();
        return m_process.waitForFinished(60000);
    }
    // Ends the hold delayMs after now, as a transaction of that length would.
    void releaseAfter(int delayMs) { tell(QByteArray("wait ") + QByteArray::number(delayMs)); }
    // Ends the hold keeping what was written in it.
    void commit() { tell("commit"); }
    // Runs statement inside the hold delayMs after now; wrote() waits for it.
    void writeDuringHold(int delayMs, const QString& statement)
    {
        tell("write " + QByteArray::number(delayMs) + ' ' + statement.toUtf8());
    }

    // Waits until the write asked for is done; *at is the time (ms since
    // 1970) just before it ran.
    bool wrote(qint64* at)
    {
        while (!m_said.contains("wrote\n")) {
            if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(60000))
                return false;
            m_said += m_process.readAll();
        }
        const int start = m_said.indexOf("writing at ");
        const int end = m_said.indexOf("wrote\n");
        if (start < 0 || start > end)
            return false;
        bool ok = false;
        *at = m_said.mid(start + 11, m_said.indexOf('\n', start) - start - 11).toLongLong(&ok);
        m_said.remove(start, end + 6 - start);
        return ok;
    }

    bool released()
    {
        m_process.closeWriteChannel();
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(60000))
            return false;
        m_said += m_process.readAll();
        return m_process.exitStatus() == QProcess::NormalExit
               && m_process.exitCode() == 0;
    }

    // What the holder said after "held": how its hold ended.
    QByteArray said() const { return m_said.trimmed(); }
    qint64 pid() const { return m_process.processId(); }

private:
    // Sends a line now: the caller may block before the event loop runs.
    void tell(const QByteArray& line)
    {
        m_process.write(line + '\n');
        m_process.waitForBytesWritten(30000);
    }

    QProcess m_process;
    QByteArray m_said;
};

// A write off the GUI thread: it waits for the store as long as a worker may.
class WorkerWrite : public QThread
{
    Q_OBJECT
public:
    explicit WorkerWrite(const QString& key = QStringLiteral("WorkerKey"), const QString& value = QStringLiteral("landed"))
        : m_key(key)
        , m_value(value)
    {
    }
    bool ok = false;
signals:
    void writing();

protected:
    void run() override
    {
        QRXSettings store;
        emit writing();
        ok = store.OpenSettingFile() && store.SetCustomValue(m_key, m_value);
    }

private:
    QString m_key;
    QString m_value;
};

// Helper mode: a window program that writes the hotkey while the store is
// held, says how many writes wait, and once it reads a line ends as told:
// "quit" quits the application's event loop; "dialog" runs a dialog's own
// loop to its end and returns from main, as a one-dialog tool does; "return"
// returns from main with no loop run since the write. Only "quit" ends the
// application's loop; in every case the application object goes.
int runWriteThenEnd(int argc, char* argv[])
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const QString value = QString::fromLocal8Bit(argv[2]);
    const QByteArray how = argv[3];
    QApplication app(argc, argv);
    QRXSettingsPrivate::SetDefaultRowsSource(&fixtureRows);
    if (!QRXSettings().SetOrbelHotkey(value))
        return 2;
    std::printf("pending %d\n", QRXSettingsPrivate::PendingWrites());
    char line[64];
    (void)std::fgets(line, sizeof line, stdin);
    if (how == "quit") {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        return app.exec();
    }
    if (how == "dialog") {
        QDialog dialog;
        QTimer::singleShot(0, &dialog, &QDialog::accept);
        return dialog.exec() == QDialog::Accepted ? 0 : 4;
    }
    return 0;
}

// Starts this binary as a window program in the given helper mode.
void startWindowProgram(QProcess* program, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program->setProcessEnvironment(environment);
    program->setProcessChannelMode(QProcess::MergedChannels);
    program->start(QCoreApplication::applicationFilePath(), arguments);
}

// Waits until the window program has said how many writes it keeps.
bool saidPending(QProcess* program, QByteArray* said)
{
    while (!said->contains("pending")) {
        if (!program->waitForReadyRead(60000))
            return false;
        *said += program->readAll();
    }
    return said->contains("pending 1\n");
}

// Reads a key through a connection of its own, past the process's store,
// waiting at most waitMs for a lock.
QString storedValue(const QString& file, const QString& key, int waitMs = 10000)
{
    QString result = QStringLiteral("<no row>");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(waitMs));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT dataValue FROM setting_table WHERE item=?"));
            q.addBindValue(key);
            if (q.exec() && q.next())
                result = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    return result;
}

} // namespace

class TestHeldSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void guiThreadWaitsOnceForAHeldStore_data();
    void guiThreadWaitsOnceForAHeldStore();
    void writesUnderAHoldLandAfterwards_data();
    void writesUnderAHoldLandAfterwards();
    void readsUnderAHoldGiveTheStoredValue_data();
    void readsUnderAHoldGiveTheStoredValue();
    void guiThreadGivesUpWhileTheHoldLasts();
    void pendingWriteAtExit_data();
    void pendingWriteAtExit();
    void delayedWriteYieldsToALaterOne_data();
    void delayedWriteYieldsToALaterOne();
    void stampsThatCannotBeNewerOrderNothing();
    void laterWriteWhileTheDelayedOneWaitsStands();
    void laterWriteDuringTheOpeningsWaitStands();
    void failedDelayedWriteSaysWhy();
    void storeLeftReadOnlyByARun_data();
    void storeLeftReadOnlyByARun();
    void repairJudgesALockByItsFile_data();
    void repairJudgesALockByItsFile();
    void readOnlyRunKeptCurrent_data();
    void readOnlyRunKeptCurrent();
};

void TestHeldSettings::initTestCase()
{
    QVERIFY(QThread::currentThread() == qApp->thread());
    QRXSettingsPrivate::SetDefaultRowsSource(&fixtureRows);
}

void TestHeldSettings::cleanupTestCase()
{
    QRXSettingsPrivate::SetDefaultRowsSource(nullptr);
}

void TestHeldSettings::init()
{
    QRXSettingsPrivate::ForgetStore();
}

void TestHeldSettings::cleanup()
{
    // Nothing may wait for a store of a root that is gone.
    QCOMPARE(QRXSettingsPrivate::PendingWrites(), 0);
    QRXSettingsPrivate::ForgetStore();
}

void TestHeldSettings::guiThreadWaitsOnceForAHeldStore_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("known");
    for (bool known : { true, false }) {
        const char* const process = known ? "opened before" : "never opened";
        QTest::addRow("exclusive locking mode, %s", process) << "exclusive locking mode" << false << known;
        QTest::addRow("exclusive transaction, rollback journal, %s", process) << "rollback journal" << false << known;
        QTest::addRow("write transaction, %s", process) << "write transaction" << true << known;
    }
}

void TestHeldSettings::guiThreadWaitsOnceForAHeldStore()
{
    QFETCH(QString, kind);
    QFETCH(bool, readable);
    QFETCH(bool, known);

    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    {
        QRXSettings store;
        QVERIFY(store.OpenSettingFile());
    }
    if (!known)
        QRXSettingsPrivate::ForgetStore();
    Holder holder;
    QString error;
    QVERIFY2(holder.hold(file, kind, &error), qPrintable(error));

    const int waitsBefore = QRXSettingsPrivate::BusyWaits();
    // A start-up: the account record, then the library's language and
    // sites, each through an object of its own. What the process read before
    // answers; a store it never read answers only when readable.
    const bool answers = known || readable;
    for (int i = 0; i < 3; ++i) {
        QRXSettings store;
        QCOMPARE(store.OpenSettingFile(), answers);
        if (answers)
            QCOMPARE(store.GetCustomValue(QStringLiteral("OrbelProductSite")).toString(), QString("127.0.0.1:8080"));
    }
    QRXSettings typed;
    QCOMPARE(typed.GetOrbelLanguage(), answers ? QString("en") : QString("zh_CN"));
    QCOMPARE(typed.GetOrbelHotkey(), QString("diagnostic"));
    // Values written meanwhile are kept for the store and read back.
    QVERIFY(typed.SetOrbelHotkey(QStringLiteral("module")));
    QVERIFY(QRXSettings().SetOrbelLanguage(QStringLiteral("de")));
    QCOMPARE(typed.GetOrbelHotkey(), QString("module"));
    QCOMPARE(QRXSettings().GetOrbelLanguage(), QString("de"));
    QCOMPARE(QRXSettingsPrivate::BusyWaits() - waitsBefore, 1);
    QCOMPARE(QRXSettingsPrivate::PendingWrites(), 2);

    // Off the GUI thread a write waits for the store and lands once it frees.
    WorkerWrite worker;
    connect(&worker, &WorkerWrite::writing, this, [&holder] { holder.release(); });
    worker.start();
    QTRY_VERIFY_WITH_TIMEOUT(worker.isFinished(), 120000);
    QVERIFY(worker.ok);
    QVERIFY(holder.released());
    QTRY_COMPARE_WITH_TIMEOUT(QRXSettingsPrivate::PendingWrites(), 0, 60000);

    // The GUI thread takes the freed store up again at once.
    QRXSettings after;
    QVERIFY(after.OpenSettingFile());
    QCOMPARE(after.GetCustomValue(QStringLiteral("WorkerKey")).toString(), QString("landed"));
    QCOMPARE(after.GetOrbelHotkey(), QString("module"));
    QCOMPARE(after.GetOrbelLanguage(), QString("de"));
    QCOMPARE(storedValue(file, QStringLiteral("OrbelHotkey")), QString("module"));
    QCOMPARE(storedValue(file, QStringLiteral("OrbelLanguage")), QString("de"));
    QVERIFY(after.SetOrbelHotkey(QStringLiteral("next")));
    QCOMPARE(QRXSettings().GetOrbelHotkey(), QString("next"));
    QCOMPARE(storedValue(file, QStringLiteral("OrbelHotkey")), QString("next"));
}

void TestHeldSettings::writesUnderAHoldLandAfterwards_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("exclusive transaction") << "exclusive transaction";
    QTest::newRow("exclusive locking mode") << "exclusive locking mode";
}

// A window that writes a value again and again while another program holds
// the store: every write is kept, read back meanwhile, and lands in order
// once the store frees; a worker's later write of the same key is not
// overwritten by the older kept one.
void TestHeldSettings::writesUnderAHoldLandAfterwards()
{
    QFETCH(QString, kind);
    const int writes = 40;

    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    QVERIFY(QRXSettings().OpenSettingFile());
    Holder holder;
    QString error;
    QVERIFY2(holder.hold(file, kind, &error), qPrintable(error));

    for (int i = 0; i < writes; ++i) {
        QRXSettings store;
        QVERIFY(store.OpenSettingFile());
        QVERIFY(store.SetCustomValue(QStringLiteral("Held%1").arg(i), QStringLiteral("value %1").arg(i)));
        QVERIFY(store.SetCustomValue(QStringLiteral("HeldLast"), i));
        QVERIFY(QRXSettings().SetOrbelHotkey(QStringLiteral("module %1").arg(i)));
        QRXSettings reader;
        QVERIFY(reader.OpenSettingFile());
        QCOMPARE(reader.GetCustomValue(QStringLiteral("Held%1").arg(i)).toString(), QStringLiteral("value %1").arg(i));
        QCOMPARE(reader.GetCustomValue(QStringLiteral("HeldLast")).toString(), QString::number(i));
        QCOMPARE(reader.GetOrbelHotkey(), QStringLiteral("module %1").arg(i));
        if (i % 10 == 9) {
            // Let the retries meet the hold between the writes.
            const int rounds = QRXSettingsPrivate::FlushRounds();
            QTRY_VERIFY_WITH_TIMEOUT(QRXSettingsPrivate::FlushRounds() > rounds, 60000);
        }
    }
    QCOMPARE(QRXSettingsPrivate::PendingWrites(), writes + 2);
    QCOMPARE(storedValue(file, QStringLiteral("Held0"), 0), QString("<no row>")); // not there, or not readable

    WorkerWrite worker(QStringLiteral("HeldLast"), QStringLiteral("worker"));
    connect(&worker, &WorkerWrite::writing, this, [&holder] { holder.release(); });
    worker.start();
    QTRY_VERIFY_WITH_TIMEOUT(worker.isFinished(), 120000);
    QVERIFY(worker.ok);
    QVERIFY(holder.released());
    QCOMPARE(holder.said(), QByteArray("released on request"));
    QTRY_COMPARE_WITH_TIMEOUT(QRXSettingsPrivate::PendingWrites(), 0, 60000);

    int landed = 0;
    for (int i = 0; i < writes; ++i)
        landed += storedValue(file, QStringLiteral("Held%1").arg(i)) == QStringLiteral("value %1").arg(i);
    QCOMPARE(landed, writes);
    QCOMPARE(storedValue(file, QStringLiteral("HeldLast")), QString("worker"));
    QCOMPARE(storedValue(file, QStringLiteral("OrbelHotkey")), QStringLiteral("module %1").arg(writes - 1));
    QRXSettings after;
    QVERIFY(after.OpenSettingFile());
    QCOMPARE(after.GetCustomValue(QStringLiteral("HeldLast")).toString(), QString("worker"));
}

void TestHeldSettings::readsUnderAHoldGiveTheStoredValue_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("exclusive locking mode") << "exclusive locking mode";
    QTest::newRow("exclusive transaction, rollback journal") << "rollback journal";
    QTest::newRow("exclusive transaction") << "exclusive transaction";
}

// What the process last knew answers a read the store cannot: never the
// default in place of a stored value, nor a key the store has no row for.
void TestHeldSettings::readsUnderAHoldGiveTheStoredValue()
{
    QFETCH(QString, kind);
    const int reads = 40;

    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    {
        QRXSettings store;
        QVERIFY(store.OpenSettingFile());
        QVERIFY(store.SetCustomValue(QStringLiteral("OrbelUserName"), QStringLiteral("someone")));
    }
    Holder holder;
    QString error;
    QVERIFY2(holder.hold(file, kind, &error), qPrintable(error));

    int wrong = 0;
    for (int i = 0; i < reads; ++i) {
        QRXSettings store;
        wrong += store.GetOrbelLanguage() != QLatin1String("en");
        wrong += store.GetOrbelProductSite() != QLatin1String("127.0.0.1:8080");
        wrong += store.GetOrbelHotkey() != QLatin1String("diagnostic");
        wrong += store.GetCustomValue(QStringLiteral("OrbelUserName")).toString() != QLatin1String("someone");
        wrong += store.GetCustomValue(QStringLiteral("NoSuchKey")).isValid();
    }
    QCOMPARE(wrong, 0);
    QVERIFY(holder.released());
}

// The GUI thread's own wait is short: a write there gives up, and is kept
// for later, while another program's hold is still in place. The holder lets
// go by itself well past that wait but before a worker's wait would end; it
// tells whether the test asked it to.
void TestHeldSettings::guiThreadGivesUpWhileTheHoldLasts()
{
    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    QVERIFY(QRXSettings().SetOrbelHotkey(QStringLiteral("before"))); // the store is known free
    Holder holder;
    QString error;
    QVERIFY2(holder.hold(file, QStringLiteral("write transaction"), &error, 8000), qPrintable(error));

    const int waitsBefore = QRXSettingsPrivate::BusyWaits();
    QVERIFY(QRXSettings().SetOrbelHotkey(QStringLiteral("during")));
    QCOMPARE(QRXSettingsPrivate::BusyWaits() - waitsBefore, 1);
    QCOMPARE(QRXSettingsPrivate::PendingWrites(), 1);
    holder.release();
    QVERIFY(holder.released());
    QCOMPARE(holder.said(), QByteArray("released on request"));
    QTRY_COMPARE_WITH_TIMEOUT(QRXSettingsPrivate::PendingWrites(), 0, 60000);
    QCOMPARE(storedValue(file, QStringLiteral("OrbelHotkey")), QString("during"));
}

void TestHeldSettings::pendingWriteAtExit_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("freed");
    for (const char* how : { "quit", "dialog", "return" }) {
        QTest::addRow("%s, store freed before the exit", how) << how << true;
        QTest::addRow("%s, store still held at exit", how) << how << false;
    }
}

// A program that ends with a write still waiting gives the store a bounded
// wait at its exit: the write lands when the store is free by then, and is
// otherwise reported lost, by key. That holds too when the application's
// event loop never ends by quit() (no aboutToQuit): a dialog's loop or none
// at all, then the application object goes.
void TestHeldSettings::pendingWriteAtExit()
{
    QFETCH(QString, how);
    QFETCH(bool, freed);

    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    QVERIFY(QRXSettings().OpenSettingFile());
    Holder holder;
    QString error;
    QVERIFY2(holder.hold(file, QStringLiteral("write transaction"), &error), qPrintable(error));

    QProcess program;
    startWindowProgram(&program, { "--write-then-end", "at exit", how });
    QByteArray said;
    QVERIFY2(saidPending(&program, &said), said.constData());
    if (freed) {
        holder.release();
        QVERIFY(holder.released());
    }
    program.write("end\n");
    QVERIFY(program.waitForFinished(120000));
    said += program.readAll();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    if (!freed)
        QVERIFY(holder.released());

    const QByteArray lost = "the value written under \"OrbelHotkey\" could not reach the store before the exit and is lost";
    QVERIFY2(said.contains(lost) == !freed, said.constData());
    QCOMPARE(storedValue(file, QStringLiteral("OrbelHotkey")), freed ? QString("at exit") : QString("diagnostic"));
}

void TestHeldSettings::delayedWriteYieldsToALaterOne_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("expected");
    const QString replace = QStringLiteral("INSERT OR REPLACE INTO setting_table (item, dataValue) VALUES('OrbelHotkey', 'later')");
    const QString update = QStringLiteral("UPDATE setting_table SET dataValue='later' WHERE item='OrbelHotkey'");
    QTest::newRow("a window of this library writes later, its write lands first")
        << "exclusive transaction" << "window first" << "later";
    QTest::newRow("a window of this library writes later, its write lands last")
        << "exclusive transaction" << "window last" << "later";
    QTest::newRow("a program replaces the row as the hold ends")
        << "exclusive transaction" << QString("after " + replace) << "later";
    QTest::newRow("a program updates the row as the hold ends")
        << "exclusive transaction" << QString("after " + update) << "later";
    QTest::newRow("a program replaces the row as a hold in exclusive locking mode ends")
        << "exclusive locking mode" << QString("after " + replace) << "later";
    QTest::newRow("a program wrote just before the hold")
        << "exclusive transaction" << QString("before " + replace) << "earlier";
}

// A write the held store kept lands in the order it was made, not in the
// order the programs get to the store: a value another program wrote after
// it, through this library or with plain SQL, is never overwritten by it,
// whoever reaches the store first; one written before it is. This process
// turns no event loop until the other write is in, so its own retry comes
// last whenever the row says so.
void TestHeldSettings::delayedWriteYieldsToALaterOne()
{
    QFETCH(QString, kind);
    QFETCH(QString, other);
    QFETCH(QString, expected);

    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    QVERIFY(QRXSettings().OpenSettingFile());
    const QString before = other.startsWith("before ") ? other.mid(7) : QString();
    const QString after = other.startsWith("after ") ? other.mid(6) : QString();
    Holder holder;
    QString error;
    QVERIFY2(holder.hold(file, kind, &error, -1, before, after), qPrintable(error));

    QVERIFY(QRXSettings().SetOrbelHotkey(QStringLiteral("earlier")));
    QCOMPARE(QRXSettingsPrivate::PendingWrites(), 1);

    QProcess window;
    if (other.startsWith("window")) {
        startWindowProgram(&window, { "--write-then-end", "later", "quit" });
        QByteArray said;
        QVERIFY2(saidPending(&window, &said), said.constData());
    }
    const auto windowEnds = [&window] {
        window.write("end\n");
        return window.waitForFinished(120000) && window.exitStatus() == QProcess::NormalExit && window.exitCode() == 0;
    };
    holder.release();
    QVERIFY(holder.released());
    QCOMPARE(holder.said(), QByteArray("released on request"));
    if (other == "window first") {
        QVERIFY(windowEnds());
        QCOMPARE(storedValue(file, QStringLiteral("OrbelHotkey")), QString("later"));
    }
    QCOMPARE(QRXSettingsPrivate::PendingWrites(), 1); // nothing retried yet

    QTRY_COMPARE_WITH_TIMEOUT(QRXSettingsPrivate::PendingWrites(), 0, 60000);
    if (other == "window last") {
        QCOMPARE(storedValue(file, QStringLiteral("OrbelHotkey")), QString("earlier"));
        QVERIFY(windowEnds());
    }
    QCOMPARE(storedValue(file, QStringLiteral("OrbelHotkey")), expected);
    QCOMPARE(QRXSettings().GetOrbelHotkey(), expected);
}

// A stamp later than the moment a delayed write lands cannot be a write that
// happened: it comes from a clock ahead or a corrupt file and orders nothing,
// so the write lands, and the log names the stamp it did not trust. A stamp
// ahead by less than the allowance (a clock set back a little) is a later
// write all the same: the delayed one yields, and the log says so with both
// times. The other program wrote every key before this one's writes; the
// stamps are set as its hold ends, and the writes land right after.
void TestHeldSettings::stampsThatCannotBeNewerOrderNothing()
{
    enum Logged { NotTrusted, Dropped, Nothing };
    struct Case
    {
        const char* key;
        const char* stamp;
        Logged logged;
    };
    const Case cases[] = {
        { "ClockFiveSecondsAhead", "julianday('now', '+5 seconds')", NotTrusted },
        { "ClockADayAhead", "julianday('now', '+1 day')", NotTrusted },
        { "Corrupt1e300", "1e300", NotTrusted },
        { "CorruptInfinity", "9e999", NotTrusted },
        { "CorruptText", "'not a time'", NotTrusted },
        // SQLite keeps no NaN: the column holds no value, which is no stamp.
        { "CorruptNaN", "0.0/0.0", Nothing },
        { "ClockWithinTheAllowance", "julianday('now', '+0.5 seconds')", Dropped },
    };
    QStringList before;
    QStringList after;
    for (const Case& c : cases) {
        before.append(QStringLiteral("INSERT INTO setting_table VALUES('%1', 'theirs')").arg(c.key));
        after.append(QStringLiteral("UPDATE setting_stamp SET stamp=%1 WHERE item='%2'").arg(c.stamp, c.key));
    }

    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    QVERIFY(QRXSettings().OpenSettingFile());
    Holder holder;
    QString error;
    QVERIFY2(holder.hold(file, QStringLiteral("exclusive transaction"), &error, -1, before.join(';'), after.join(';')),
             qPrintable(error));
    for (const Case& c : cases) {
        QRXSettings store;
        QVERIFY(store.OpenSettingFile());
        QVERIFY(store.SetCustomValue(QLatin1String(c.key), QStringLiteral("ours")));
    }
    QCOMPARE(QRXSettingsPrivate::PendingWrites(), int(sizeof cases / sizeof *cases));
    holder.release();
    QVERIFY(holder.released());

    LogCapture log;
    QRXSettingsPrivate::FlushPending();
    QCOMPARE(QRXSettingsPrivate::PendingWrites(), 0);
    const QString time = QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z");
    const QString said = log.messages().join(QLatin1Char('\n'));
    for (const Case& c : cases) {
        const QString key = QLatin1String(c.key);
        QCOMPARE(storedValue(file, key), c.logged == Dropped ? QString("theirs") : QString("ours"));
        const QRegularExpression notTrusted(QStringLiteral("the stamp of \"%1\" \\(.+\\) is later than now \\(%2\\) or no "
                                                           "time; not trusted: the delayed write made at %2 lands")
                                                .arg(key, time));
        const QRegularExpression dropped(QStringLiteral("the delayed write of \"%1\" made at %2 is dropped: the key "
                                                        "was written at %2, after it")
                                             .arg(key, time));
        QVERIFY2(notTrusted.match(said).hasMatch() == (c.logged == NotTrusted), qPrintable(key + ": " + said));
        QVERIFY2(dropped.match(said).hasMatch() == (c.logged == Dropped), qPrintable(key + ": " + said));
    }
}

// The stamp is read and the delayed write made in one write transaction
// that holds the store. The store is held against writing only: a stamp
// reads at once, a write waits. The hold ends, past the allowance, and
// another program writes the key while the delayed write waits: its write
// is the later one and stands. Were the stamp read before the store was
// this write's, or the landing time, that write would be overwritten.
void TestHeldSettings::laterWriteWhileTheDelayedOneWaitsStands()
{
    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    QVERIFY(QRXSettings().OpenSettingFile());
    Holder holder;
    QString error;
    QVERIFY2(holder.hold(file, QStringLiteral("write transaction"), &error, -1, QString(),
                         QStringLiteral("UPDATE setting_table SET dataValue='later' WHERE item='OrbelHotkey'")),
             qPrintable(error));
    QVERIFY(QRXSettings().SetOrbelHotkey(QStringLiteral("earlier")));
    QCOMPARE(QRXSettingsPrivate::PendingWrites(), 1);

    holder.releaseAfter(1500);
    QRXSettingsPrivate::FlushPending(60000);
    QVERIFY(holder.released());
    QCOMPARE(QRXSettingsPrivate::PendingWrites(), 0);
    QCOMPARE(storedValue(file, QStringLiteral("OrbelHotkey")), QString("later"));
    QCOMPARE(QRXSettings().GetOrbelHotkey(), QString("later"));
}

// A setter's write is made when it is called, before the opening waits for
// a held store: another program's write made during that wait is later, and
// the delayed write yields to it once the store frees.
void TestHeldSettings::laterWriteDuringTheOpeningsWaitStands()
{
    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    QVERIFY(QRXSettings().OpenSettingFile());
    Holder holder;
    QString error;
    QVERIFY2(holder.hold(file, QStringLiteral("exclusive locking mode"), &error), qPrintable(error));

    // Half-way through the GUI thread's wait of a second.
    holder.writeDuringHold(500, QStringLiteral("INSERT OR REPLACE INTO setting_table VALUES('WiFiRssi', '5')"));
    const qint64 called = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(QRXSettings().SetDataWiFiRssi(QRXSettings::WIFI_RSSI_3));
    qint64 written = 0;
    QVERIFY(holder.wrote(&written));
    QVERIFY2(written > called, "the other program wrote before the setter was called");
    QCOMPARE(QRXSettingsPrivate::PendingWrites(), 1);

    holder.commit();
    QVERIFY(holder.released());
    QTRY_COMPARE_WITH_TIMEOUT(QRXSettingsPrivate::PendingWrites(), 0, 60000);
    QCOMPARE(storedValue(file, QStringLiteral("WiFiRssi")), QString("5"));
    QCOMPARE(QRXSettings().GetDataWiFiRssi(), QRXSettings::WIFI_RSSI_5);
}

// A delayed write the store refuses says why in the log, and lands once the
// store takes writes again. Another program keeps the store open meanwhile,
// as a window of the suite would.
void TestHeldSettings::failedDelayedWriteSaysWhy()
{
    TAVRO_RUN_UNPRIVILEGED();
    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    QVERIFY(QRXSettings().OpenSettingFile());
    Holder open;
    Holder holder;
    QString error;
    QVERIFY2(open.hold(file, QStringLiteral("open"), &error), qPrintable(error));
    QVERIFY2(holder.hold(file, QStringLiteral("exclusive transaction"), &error), qPrintable(error));
    QVERIFY(QRXSettings().SetOrbelHotkey(QStringLiteral("delayed")));
    holder.release();
    QVERIFY(holder.released());

    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
    LogCapture log;
    QRXSettingsPrivate::FlushPending();
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(QRXSettingsPrivate::PendingWrites(), 1);
    const QString said = log.messages().join(QLatin1Char('\n'));
    const QRegularExpressionMatch failed
        = QRegularExpression(QStringLiteral("a delayed write of \"OrbelHotkey\" failed: (.*); it is tried again")).match(said);
    QVERIFY2(failed.hasMatch(), qPrintable(said));
    QVERIFY2(failed.captured(1).contains(QLatin1String("readonly")), qPrintable(said));

    QTRY_COMPARE_WITH_TIMEOUT(QRXSettingsPrivate::PendingWrites(), 0, 60000);
    QCOMPARE(storedValue(file, QStringLiteral("OrbelHotkey")), QString("delayed"));
    open.release();
    QVERIFY(open.released());
}

namespace {

// How the run that could only read the store ends.
enum class RunEnds { Ended, Killed, StillHolds };

} // namespace

void TestHeldSettings::storeLeftReadOnlyByARun_data()
{
    QTest::addColumn<int>("ends"); // RunEnds
    QTest::newRow("the run ended") << int(RunEnds::Ended);
    QTest::newRow("the run was killed") << int(RunEnds::Killed);
    QTest::newRow("the run still holds the store") << int(RunEnds::StillHolds);
}

// A run while settings.dat could only be read (the user made it 0400)
// leaves SQLite's log and its index with that mode. Once the user can write
// the store again, the next opening makes them owner-only and writable, as
// SQLite makes them for a writable store, and the next write lands. While
// that run still holds the store (the index is shared memory of live
// connections) they stay as they are: the write fails and says so, and
// lands once the run has ended.
void TestHeldSettings::storeLeftReadOnlyByARun()
{
    TAVRO_RUN_UNPRIVILEGED();
    QFETCH(int, ends);
    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    const QString log = file + QStringLiteral("-wal");
    const QString index = file + QStringLiteral("-shm");
    QVERIFY(QRXSettings().SetOrbelHotkey(QStringLiteral("before")));
    QVERIFY(!QFileInfo::exists(log) && !QFileInfo::exists(index));

    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
    Holder run;
    QString error;
    QVERIFY2(run.hold(file, QStringLiteral("open"), &error), qPrintable(error));
    QCOMPARE(modeOf(log), mode_t(0400));
    QCOMPARE(modeOf(index), mode_t(0400));
    if (RunEnds(ends) == RunEnds::Ended) {
        run.release();
        QVERIFY(run.released());
    } else if (RunEnds(ends) == RunEnds::Killed) {
        QVERIFY(run.kill());
    }
    QCOMPARE(modeOf(index), mode_t(0400));
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));

    if (RunEnds(ends) == RunEnds::StillHolds) {
        LogCapture said(QtWarningMsg);
        {
            QRXSettings store;
            QVERIFY(store.OpenSettingFile());
            QCOMPARE(store.GetOrbelHotkey(), QString("before"));
            QVERIFY(!store.SetOrbelHotkey(QStringLiteral("during")));
        }
        QCOMPARE(modeOf(index), mode_t(0400));
        const QString text = said.messages().join(QLatin1Char('\n'));
        // The lock SQLite keeps on the index while the connection lives.
        QVERIFY2(said.contains(QStringLiteral("settings.dat: %1 (mode 0400) cannot be written, and another connection "
                                              "holds the store (process %2 holds a lock on %1)")
                                   .arg(index, QString::number(run.pid()))),
                 qPrintable(text));
        QVERIFY2(said.contains(QStringLiteral("settings.dat: the write of \"OrbelHotkey\" failed: ")), qPrintable(text));
        run.release();
        QVERIFY(run.released());
    }

    // SQLite itself gives an empty log the store's mode as it opens it, even
    // while another connection holds the store; not the index.
    QStringList unwritable{ index };
    if (RunEnds(ends) != RunEnds::StillHolds) {
        QCOMPARE(modeOf(log), mode_t(0400));
        unwritable.append(log);
    }
    LogCapture said(QtWarningMsg);
    {
        QRXSettings store;
        QVERIFY(store.OpenSettingFile());
        QVERIFY(store.SetOrbelHotkey(QStringLiteral("after")));
        QCOMPARE(modeOf(index), mode_t(0600));
        QCOMPARE(modeOf(log), mode_t(0600));
    }
    QCOMPARE(QRXSettings().GetOrbelHotkey(), QString("after"));
    QCOMPARE(storedValue(file, QStringLiteral("OrbelHotkey")), QString("after"));
    const QString text = said.messages().join(QLatin1Char('\n'));
    for (const QString& side : qAsConst(unwritable)) {
        QVERIFY2(said.contains(QStringLiteral("settings.dat: %1 (mode 0400) could not be written, as a run that could "
                                              "only read the store leaves it; made owner-only and writable (0600)")
                                   .arg(side)),
                 qPrintable(text));
    }
}

namespace {

// The files a run that could only read the store leaves beside it: SQLite
// makes its log and index with the store's mode, here 0400.
bool leaveReadOnlyRunsFiles(const QString& file, QString* error)
{
    if (!QFile::setPermissions(file, QFile::ReadOwner))
        return false;
    {
        Holder run;
        if (!run.hold(file, QStringLiteral("open"), error))
            return false;
        run.release();
        if (!run.released())
            return false;
    }
    return QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner)
           && modeOf(file + QStringLiteral("-wal")) == 0400 && modeOf(file + QStringLiteral("-shm")) == 0400;
}

// The mount a file is on, as /proc/self/mountinfo numbers it, and its device
// there ("major:minor", decimal).
bool mountOf(const QString& path, QByteArray* id, QByteArray* device)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
    QFile info(QStringLiteral("/proc/self/fdinfo/%1").arg(fd));
    const bool read = fd >= 0 && info.open(QIODevice::ReadOnly);
    const QByteArray text = read ? info.readAll() : QByteArray();
    if (fd >= 0)
        ::close(fd);
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("mnt_id:"))
            *id = line.mid(7).trimmed();
    }
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (id->isEmpty() || !mounts.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 2 && fields.at(0) == *id) {
            *device = fields.at(2);
            return true;
        }
    }
    return false;
}

// A device given as "major:minor" in decimal, as the list of locks writes
// it (in hex).
QByteArray inLocksForm(const QByteArray& device)
{
    const QList<QByteArray> parts = device.split(':');
    return QByteArray::number(parts.value(0).toUInt(), 16).rightJustified(2, '0') + ':'
           + QByteArray::number(parts.value(1).toUInt(), 16).rightJustified(2, '0');
}

QByteArray inLocksForm(dev_t device)
{
    return inLocksForm(QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device)));
}

// Where the lock of a row is.
enum class LockOn {
    IndexsNumberElsewhere, // the index's inode number on another device
    Index,                 // the index's device and inode number
    IndexWithoutProcess,   // the same, by an open file description (no pid)
    StatsDevice,           // the index's inode number, stat's device, where the mount's is another
    NoList,                // no list of locks to read
    RealElsewhere,         // a real lock, of the index's inode number, on another tmpfs
};

// Whose the listed lock is, and what this process has open meanwhile.
enum class HolderIs {
    Mine,          // this process's, with the index open (a connection of the user's)
    MineElsewhere, // this process's, without the index open: a file of the same numbers on another subvolume
    Theirs,        // another user's process (process 1, whose user is never the test's)
    NoneOpen,      // no process named, and none of the user's has the index open
    OpenHere,      // no process named, and this process has the index open with that lock on it
    OpenUnlocked,  // no process named (another user's), and this process has the index open, no lock on it
};

// Where the store's mount says its device is.
enum class MountSays { Itself, Another, Nothing };

} // namespace

void TestHeldSettings::repairJudgesALockByItsFile_data()
{
    QTest::addColumn<int>("lock");  // LockOn
    QTest::addColumn<int>("holder"); // HolderIs
    QTest::addColumn<int>("mount"); // MountSays
    QTest::addColumn<QString>("held"); // how the log says so; empty: not held
    const int itself = int(MountSays::Itself);
    const int index = int(LockOn::Index);
    const int noPid = int(LockOn::IndexWithoutProcess);
    const QString mine = QStringLiteral("another connection holds the store (process <self> holds a lock on <index>)");
    QTest::newRow("a lock of the index's inode number on another device")
        << int(LockOn::IndexsNumberElsewhere) << int(HolderIs::Mine) << itself << "";
    QTest::newRow("a real lock of the index's inode number on another tmpfs")
        << int(LockOn::RealElsewhere) << int(HolderIs::Mine) << itself << "";
    QTest::newRow("a lock on the index") << index << int(HolderIs::Mine) << itself << mine;
    // A btrfs subvolume: the list writes every subvolume's files under the
    // file system's one device, and numbers them alike from the start.
    QTest::newRow("another user's lock of the index's numbers") << index << int(HolderIs::Theirs) << itself << "";
    QTest::newRow("the user's own lock of the index's numbers, on a file elsewhere")
        << index << int(HolderIs::MineElsewhere) << itself << "";
    QTest::newRow("an open file description's lock, the index open here")
        << noPid << int(HolderIs::OpenHere) << itself
        << "another connection holds the store (a lock on <index>, which process <self> has open)";
    QTest::newRow("an open file description's lock, the index open nowhere of the user's")
        << noPid << int(HolderIs::NoneOpen) << itself << "";
    // Another user's, on a file of the index's numbers (a btrfs subvolume's):
    // the user's own descriptor of the index lists no such lock.
    QTest::newRow("an open file description's lock, the index open here without it")
        << noPid << int(HolderIs::OpenUnlocked) << itself << "";
    // An overlay, a btrfs subvolume: the list of locks writes the mount's
    // device, not stat's.
    QTest::newRow("a lock on the index where the mount's device is not stat's")
        << index << int(HolderIs::Mine) << int(MountSays::Another) << mine;
    QTest::newRow("a lock with stat's device where the mount's is another")
        << int(LockOn::StatsDevice) << int(HolderIs::Mine) << int(MountSays::Another) << "";
    // Without the mount's device, the holder tells.
    QTest::newRow("no list of mounts: the user's lock of the index's inode number on some device, the index open")
        << int(LockOn::IndexsNumberElsewhere) << int(HolderIs::Mine) << int(MountSays::Nothing) << mine;
    QTest::newRow("no list of mounts: another user's lock of the index's inode number on some device")
        << int(LockOn::IndexsNumberElsewhere) << int(HolderIs::Theirs) << int(MountSays::Nothing) << "";
    // What cannot be told counts as held.
    QTest::newRow("no list of locks") << int(LockOn::NoList) << int(HolderIs::Mine) << itself
                                      << "another connection may hold the store (the list of locks, /proc/locks, "
                                         "cannot be read)";
}

// A store a read-only run left is repaired at the next opening unless a
// lock on one of its own files, device and inode, says a connection holds
// it. The rows feed the kernel's lists from a folder of the test's, but for
// one: two fresh tmpfs number their files alike from the start, so a file
// on one has the index's number on the other, and a real lock is held on it.
void TestHeldSettings::repairJudgesALockByItsFile()
{
    QFETCH(int, lock);
    QFETCH(int, holder);
    QFETCH(int, mount);
    QFETCH(QString, held);
    const bool real = LockOn(lock) == LockOn::RealElsewhere;
    if (real && !qEnvironmentVariableIsSet(UserNamespace::InnerVariable)) {
        // Mounting needs a mount namespace: the row runs again as root of one.
        const QString refused = UserNamespace::refusal(UserNamespace::Role::MountingRoot);
        if (!refused.isEmpty())
            TAVRO_SKIP_NAMESPACE_REFUSED(refused);
        QString output;
        const QString function = QStringLiteral("repairJudgesALockByItsFile:%1").arg(QLatin1String(QTest::currentDataTag()));
        QVERIFY2(UserNamespace::runTestFunction(UserNamespace::Role::MountingRoot, function, &output),
                 qPrintable(output));
        return;
    }
    if (!real)
        TAVRO_RUN_UNPRIVILEGED();

    TempInstallRoot root;
    QString folder = root.path();
    QTemporaryDir lists;
    const auto unmount = qScopeGuard([&] {
        if (real) {
            ::umount2(QFile::encodeName(lists.filePath("other")).constData(), MNT_DETACH);
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
        }
    });
    if (real) {
        folder = lists.filePath("root");
        QVERIFY(QDir().mkdir(folder) && QDir().mkdir(lists.filePath("other")));
        for (const QString& at : { folder, lists.filePath("other") })
            QVERIFY2(::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", 0, "mode=0700,size=1m") == 0,
                     std::strerror(errno));
        qputenv("ORBEL_ROOT", QFile::encodeName(folder));
    }
    const QString file = folder + QStringLiteral("/settings.dat");
    const QString index = file + QStringLiteral("-shm");
    QVERIFY(QRXSettings().SetOrbelHotkey(QStringLiteral("before")));
    if (real) {
        // Root's run could write the store, and would take its files away as
        // it ends: made as such a run leaves them.
        for (const QString& side : { file + "-wal", index }) {
            QFile made(side);
            QVERIFY(made.open(QIODevice::WriteOnly) && made.setPermissions(QFile::ReadOwner));
        }
    } else {
        QString error;
        QVERIFY2(leaveReadOnlyRunsFiles(file, &error), qPrintable(error));
    }
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(index).constData(), &st) == 0);
    const QByteArray inode = QByteArray::number(quint64(st.st_ino));

    int other = -1;
    const auto unlock = qScopeGuard([&other] {
        if (other >= 0)
            ::close(other);
    });
    if (real) {
        for (int i = 0; i < 1000 && other < 0; ++i) {
            const QByteArray name = QFile::encodeName(lists.filePath("other/%1").arg(i));
            const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            struct stat there;
            QVERIFY(fd >= 0 && ::fstat(fd, &there) == 0);
            QVERIFY(there.st_dev != st.st_dev);
            if (there.st_ino == st.st_ino)
                other = fd;
            else
                ::close(fd);
        }
        QVERIFY2(other >= 0, "no file of the other tmpfs took the index's inode number");
        struct flock read = {};
        read.l_type = F_RDLCK;
        read.l_whence = SEEK_SET;
        read.l_start = 128;
        read.l_len = 1;
        QVERIFY(::fcntl(other, F_SETLK, &read) == 0);
        struct stat there;
        QVERIFY(::fstat(other, &there) == 0);
        QFile locks(QStringLiteral("/proc/locks"));
        QVERIFY(locks.open(QIODevice::ReadOnly));
        const QByteArray listed = locks.readAll();
        QVERIFY2(listed.contains(" " + inLocksForm(there.st_dev) + ':' + inode + " 128 128"), listed.constData());
    } else {
        QByteArray id;
        QByteArray device;
        QVERIFY(mountOf(index, &id, &device));
        const QByteArray another = "0:77";
        QByteArray mounts;
        {
            QFile real(QStringLiteral("/proc/self/mountinfo"));
            QVERIFY(real.open(QIODevice::ReadOnly));
            for (const QByteArray& line : real.readAll().split('\n')) {
                QList<QByteArray> fields = line.split(' ');
                if (fields.size() > 2 && fields.at(0) == id && MountSays(mount) == MountSays::Another)
                    fields[2] = another;
                mounts += fields.join(' ') + '\n';
            }
        }
        const QByteArray mounted = MountSays(mount) == MountSays::Another ? another : device;
        // The holder the list names: this process, or process 1, whose user
        // is root's, or no one the namespace maps, never the test's.
        const QByteArray pid = HolderIs(holder) == HolderIs::Theirs ? QByteArray("1")
                                                                 : QByteArray::number(qint64(::getpid()));
        QByteArray line;
        switch (LockOn(lock)) {
        case LockOn::IndexsNumberElsewhere:
            line = "1: POSIX  ADVISORY  READ " + pid + " ff:07:" + inode + " 128 128\n";
            break;
        case LockOn::Index:
            line = "1: POSIX  ADVISORY  READ " + pid + ' ' + inLocksForm(mounted) + ':' + inode + " 128 128\n";
            break;
        case LockOn::IndexWithoutProcess:
            // First another lock of no process on the same numbers, which
            // no descriptor here owns: each is judged on its own.
            line = "1: OFDLCK ADVISORY  READ -1 " + inLocksForm(mounted) + ':' + inode + " 129 129\n"
                   "2: OFDLCK ADVISORY  READ -1 " + inLocksForm(mounted) + ':' + inode + " 128 128\n";
            break;
        case LockOn::StatsDevice:
            QVERIFY(inLocksForm(st.st_dev) != inLocksForm(another));
            line = "1: POSIX  ADVISORY  READ " + pid + ' ' + inLocksForm(st.st_dev) + ':' + inode + " 128 128\n";
            break;
        case LockOn::NoList:
        case LockOn::RealElsewhere:
            break;
        }
        // Another lock, then the row's.
        line = "1: FLOCK  ADVISORY  WRITE 17 fe:01:99 0 EOF\n" + line;
        QFile locks(lists.filePath("locks"));
        if (LockOn(lock) != LockOn::NoList)
            QVERIFY(locks.open(QIODevice::WriteOnly) && locks.write(line) == line.size());
        QFile mountinfo(lists.filePath("mountinfo"));
        if (MountSays(mount) != MountSays::Nothing)
            QVERIFY(mountinfo.open(QIODevice::WriteOnly) && mountinfo.write(mounts) == mounts.size());
        SettingsFileModes::setKernelLists(lists.path());
    }
    const auto restore = qScopeGuard([] { SettingsFileModes::setKernelLists(QString()); });

    // The index open in this process, as a connection has it; closed only
    // once the store's connection is gone (closing drops its locks).
    int open = -1;
    if (HolderIs(holder) == HolderIs::Mine || HolderIs(holder) == HolderIs::OpenHere
        || HolderIs(holder) == HolderIs::OpenUnlocked)
        QVERIFY((open = ::open(QFile::encodeName(index).constData(), O_RDONLY | O_CLOEXEC)) >= 0);
    if (HolderIs(holder) == HolderIs::OpenHere) {
        // The lock the list shows, owned by this descriptor.
        struct flock read = {};
        read.l_type = F_RDLCK;
        read.l_whence = SEEK_SET;
        read.l_start = 128;
        read.l_len = 1;
        QVERIFY2(::fcntl(open, F_OFD_SETLK, &read) == 0, std::strerror(errno));
    }
    const auto closeOpen = qScopeGuard([&open] {
        if (open >= 0)
            ::close(open);
    });

    LogCapture said(QtWarningMsg);
    {
        QRXSettings store;
        QVERIFY(store.OpenSettingFile());
        // As root (the real row) a write needs no mode: the mode tells.
        QCOMPARE(store.SetOrbelHotkey(QStringLiteral("after")), held.isEmpty() || real);
        QCOMPARE(modeOf(index), mode_t(held.isEmpty() ? 0600 : 0400));
    }
    const QString text = said.messages().join(QLatin1Char('\n'));
    if (held.isEmpty()) {
        QCOMPARE(storedValue(file, QStringLiteral("OrbelHotkey")), QString("after"));
        QVERIFY2(said.contains(QStringLiteral("settings.dat: %1 (mode 0400) could not be written, as a run that could "
                                              "only read the store leaves it; made owner-only and writable (0600)")
                                   .arg(index)),
                 qPrintable(text));
        return;
    }
    QCOMPARE(storedValue(file, QStringLiteral("OrbelHotkey")), QString("before"));
    held.replace(QLatin1String("<index>"), index).replace(QLatin1String("<self>"), QString::number(::getpid()));
    QVERIFY2(said.contains(QStringLiteral("settings.dat: %1 (mode 0400) cannot be written, and %2: the store takes no "
                                          "writes until an opening that none holds makes it writable")
                               .arg(index, held)),
             qPrintable(text));
}

void TestHeldSettings::readOnlyRunKeptCurrent_data()
{
    QTest::addColumn<bool>("indexOnly"); // only the index read-only, the store writable
    QTest::newRow("the store read-only") << false;
    QTest::newRow("the store writable, its index left read-only while another run held it") << true;
}

// A run that could only read the store (the user made it read-only, or its
// index stayed so while another run held it) keeps no lock on it between
// its reads: once the user can write it again, another run makes the files
// writable and writes, and the first run's next read gives what it wrote.
void TestHeldSettings::readOnlyRunKeptCurrent()
{
    TAVRO_RUN_UNPRIVILEGED();
    QFETCH(bool, indexOnly);
    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    QVERIFY(QRXSettings().SetOrbelHotkey(QStringLiteral("base1")));
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
    Holder other;
    if (indexOnly) {
        QString error;
        QVERIFY2(other.hold(file, QStringLiteral("open"), &error), qPrintable(error));
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    }
    QRXSettings reader;
    QVERIFY(reader.OpenSettingFile());
    QCOMPARE(reader.GetOrbelHotkey(), QString("base1"));
    QVERIFY(!reader.SetOrbelHotkey(QStringLiteral("refused")));
    QCOMPARE(modeOf(file + "-shm"), mode_t(0400));
    QCOMPARE(modeOf(file), indexOnly ? mode_t(0600) : mode_t(0400));

    if (indexOnly) {
        other.release();
        QVERIFY(other.released());
    }
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    QProcess later;
    startWindowProgram(&later, { "--write-then-end", "new1", "return" });
    QByteArray said;
    saidPending(&later, &said);
    later.write("end\n");
    QVERIFY(later.state() == QProcess::NotRunning || later.waitForFinished(120000));
    said += later.readAll();
    QVERIFY2(later.exitStatus() == QProcess::NormalExit && later.exitCode() == 0 && said.contains("pending 0\n"),
             said.constData());
    QCOMPARE(storedValue(file, QStringLiteral("OrbelHotkey")), QString("new1"));
    QCOMPARE(reader.GetOrbelHotkey(), QString("new1"));
    // And writes again itself.
    QVERIFY(reader.SetOrbelHotkey(QStringLiteral("new2")));
    QCOMPARE(storedValue(file, QStringLiteral("OrbelHotkey")), QString("new2"));
}

int main(int argc, char* argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--write-then-end") == 0)
        return runWriteThenEnd(argc, argv);
    if (argc == 7 && qstrcmp(argv[1], "--hold") == 0) {
        QCoreApplication app(argc, argv);
        return runHolder(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]),
                         QString::fromUtf8(argv[5]), QString::fromUtf8(argv[6]));
    }
    // The store tells the GUI thread from others by the application.
    QApplication app(argc, argv);
    TestHeldSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_heldsettings.moc"
