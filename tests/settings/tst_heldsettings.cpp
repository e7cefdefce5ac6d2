// The settings store while another program holds "settings.dat": a helper
// process (this test binary started with --hold) takes a lock on the file
// and keeps it until it reads a line (or, when given one, until its own time
// limit). The GUI thread meanwhile runs what a start-up does and must pay at
// most one short wait for it, whatever the number of openings and
// statements; values written meanwhile are kept and land once the store
// frees, reads meanwhile give them and what the process last knew, and a
// worker thread's write lands too.
#include "qrxsettings.h"
#include "qrxsettings_p.h"

#include "tempinstallroot.h"

#include <QApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <poll.h>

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
    return { "BEGIN IMMEDIATE", write };
}

// Helper mode: holds the store until a line (or the end) on its input, or
// past limitMs when that is not negative, then rolls back and closes, which
// lets go of every lock; it says which of the two ended the hold.
int runHolder(const QString& file, const QString& kind, int limitMs)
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
        for (const QString& statement : holdStatements(kind)) {
            if (!q.exec(statement)) {
                std::printf("failed %s: %s\n", qPrintable(statement), qPrintable(q.lastError().text()));
                return 3;
            }
        }
        q.finish();
        std::printf("held\n");
        pollfd input = { 0, POLLIN, 0 };
        if (::poll(&input, 1, limitMs) == 0) {
            std::printf("released by itself\n");
        } else {
            char line[64];
            (void)std::fgets(line, sizeof line, stdin);
            std::printf("released on request\n");
        }
        q.exec(QStringLiteral("ROLLBACK"));
        q.finish();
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

    bool hold(const QString& file, const QString& kind, QString* error, int limitMs = -1)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QCoreApplication::applicationFilePath(), { "--hold", file, kind, QString::number(limitMs) });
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

private:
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
// held, says how many writes wait, and quits once it reads a line.
int runWriteThenQuit(int argc, char* argv[])
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QApplication app(argc, argv);
    QRXSettingsPrivate::SetDefaultRowsSource(&fixtureRows);
    if (!QRXSettings().SetOrbelHotkey(QString::fromLocal8Bit(argv[2])))
        return 2;
    std::printf("pending %d\n", QRXSettingsPrivate::PendingWrites());
    char line[64];
    (void)std::fgets(line, sizeof line, stdin);
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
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
    QTest::addColumn<bool>("freed");
    QTest::newRow("store freed before the exit") << true;
    QTest::newRow("store still held at exit") << false;
}

// A program that ends with a write still waiting gives the store a bounded
// wait at its exit: the write lands when the store is free by then, and is
// otherwise reported lost, by key.
void TestHeldSettings::pendingWriteAtExit()
{
    QFETCH(bool, freed);

    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    QVERIFY(QRXSettings().OpenSettingFile());
    Holder holder;
    QString error;
    QVERIFY2(holder.hold(file, QStringLiteral("write transaction"), &error), qPrintable(error));

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(), { "--write-then-quit", "at exit" });
    QByteArray said;
    while (!said.contains("pending")) {
        QVERIFY2(program.waitForReadyRead(60000), said.constData());
        said += program.readAll();
    }
    QVERIFY2(said.contains("pending 1\n"), said.constData());
    if (freed) {
        holder.release();
        QVERIFY(holder.released());
    }
    program.write("quit\n");
    QVERIFY(program.waitForFinished(120000));
    said += program.readAll();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    if (!freed)
        QVERIFY(holder.released());

    const QByteArray lost = "the value written under \"OrbelHotkey\" could not reach the store before the exit and is lost";
    QCOMPARE(said.contains(lost), !freed);
    QCOMPARE(storedValue(file, QStringLiteral("OrbelHotkey")), freed ? QString("at exit") : QString("diagnostic"));
}

int main(int argc, char* argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--write-then-quit") == 0)
        return runWriteThenQuit(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--hold") == 0) {
        QCoreApplication app(argc, argv);
        return runHolder(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    }
    // The store tells the GUI thread from others by the application.
    QApplication app(argc, argv);
    TestHeldSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_heldsettings.moc"
