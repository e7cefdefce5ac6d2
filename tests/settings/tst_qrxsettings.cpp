/*
 * Tests QRXSettings, a key-value store kept in an SQLite file named settings.dat under the install
 * root, with Qt Test. The helpers in the anonymous namespace open their own connection named "raw"
 * to the same file, as another program of the suite would. They use it to build fixture stores
 * (one with no stamps, one with the older unkeyed stamp table and its triggers), run plain SQL,
 * and read values, stamps, columns and query plans without going through QRXSettings. init and
 * cleanup install and remove the default rows that a newly created store is seeded with. main
 * either runs the tests or, given --writer or --create, acts as a child process that the
 * concurrency tests start against the same file.
 */
#include "qrxsettings.h"
#include "qrxsettings_p.h"

#include "logcapture.h"
#include "tempinstallroot.h"
#include "usernamespace.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>

namespace {

// The default rows a new store is seeded with during these tests: three keys, each paired with its
// value (first, second). init installs it, and so do the child processes.
QList<QRXSettingsPrivate::Row> fixtureRows()
{
    return { { "OrbelLanguage", "en" },
             { "OrbelProductSite", "127.0.0.1:8080" },
             { "OrbelHotkey", "diagnostic" } };
}

// Returns the file's bytes, or an empty array when it cannot be opened, so a file that vanished
// compares unequal to any non-empty content.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs use on a connection of its own to file, past QRXSettings, as another
// program of the suite would; false when the file does not open.
template<typename Use>
bool onRawConnection(const QString& file, Use use)
{
    // The handle lives in an inner scope because removeDatabase needs every QSqlDatabase copy of
    // the connection gone first; otherwise Qt warns that the connection is still in use. The fixed
    // name "raw" means these helpers must not be nested.
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
        db.setDatabaseName(file);
        opened = db.open();
        if (opened) {
            QSqlQuery q(db);
            use(q);
        }
    }
    QSqlDatabase::removeDatabase("raw");
    return opened;
}

// Reads a key through a raw connection, independent of QRXSettings.
QString rawValue(const QString& file, const QString& key, bool* present = nullptr)
{
    // found is kept apart from result because a stored empty string and a missing key both give an
    // empty QString.
    QString result;
    bool found = false;
    onRawConnection(file, [&](QSqlQuery& q) {
        q.prepare("SELECT dataValue FROM setting_table WHERE item=?");
        q.addBindValue(key);
        if (q.exec() && q.next()) {
            found = true;
            result = q.value(0).toString();
        }
    });
    if (present)
        *present = found;
    return result;
}

// Runs statements in order; false with the error of the first that fails.
bool plainSql(const QString& file, const QStringList& statements, QString* error)
{
    // The error text is preset so that a file that fails to open still reports something. It is
    // overwritten only by the first failing statement, since the loop stops when ok turns false.
    bool ok = true;
    *error = QStringLiteral("the file does not open");
    const bool opened = onRawConnection(file, [&](QSqlQuery& q) {
        for (int i = 0; ok && i < statements.size(); ++i) {
            ok = q.exec(statements.at(i));
            if (!ok)
                *error = statements.at(i) + ": " + q.lastError().text();
        }
    });
    return opened && ok;
}

// A store as another program of the suite creates it: no stamps.
bool createdByAnotherProgram(const QString& file, QString* error)
{
    // Gives a table of the same shape as the store's, holding only OrbelLanguage='de', with no
    // stamp table or triggers and no OrbelHotkey row.
    return plainSql(file, { "CREATE TABLE setting_table (item varchar(50) PRIMARY KEY, dataValue TEXT)",
                            "INSERT INTO setting_table VALUES('OrbelLanguage', 'de')" },
                    error);
}

// The columns of "SELECT *".
QStringList tableColumns(const QString& file)
{
    // An empty list means the SELECT failed, for example because the table is missing.
    QStringList columns;
    onRawConnection(file, [&](QSqlQuery& q) {
        if (q.exec("SELECT * FROM setting_table")) {
            for (int i = 0; i < q.record().count(); ++i)
                columns.append(q.record().fieldName(i));
        }
    });
    return columns;
}

// When key was last written, as a Julian day; 0 when it has no stamp.
double stampOf(const QString& file, const QString& key)
{
    // MAX gives one row even when the key has no stamp rows; its NULL converts to 0, which is how
    // "no stamp" reads as 0.
    double stamp = 0;
    onRawConnection(file, [&](QSqlQuery& q) {
        q.prepare("SELECT MAX(stamp) FROM setting_stamp WHERE item=?");
        q.addBindValue(key);
        if (q.exec() && q.next())
            stamp = q.value(0).toDouble();
    });
    return stamp;
}

// The stamps as the previous build added them: a side table without a key,
// its two triggers scanning it for the key they replace.
QStringList previousBuildStamps()
{
    // Each trigger first deletes the key's stamp rows, which means scanning the unkeyed table, and
    // then inserts the new key with julianday('now').
    const QString replace = QStringLiteral(" ON setting_table BEGIN DELETE FROM setting_stamp WHERE item=NEW.item; "
                                           "INSERT INTO setting_stamp VALUES(NEW.item, julianday('now')); END");
    // IF NOT EXISTS makes these statements harmless to run again on a store that already has the
    // stamps.
    return { "CREATE TABLE IF NOT EXISTS setting_stamp (item TEXT, stamp REAL)",
             "CREATE TRIGGER IF NOT EXISTS setting_stamp_insert AFTER INSERT" + replace,
             "CREATE TRIGGER IF NOT EXISTS setting_stamp_update AFTER UPDATE" + replace };
}

// A store the previous build made and wrote: a key from before its stamps
// (no stamp), keys its triggers stamped, one stamp its delayed write set.
bool createdByThePreviousBuild(const QString& file, QString* error)
{
    // Order matters. OrbelProductSite is inserted before the triggers exist, so it has no stamp.
    // OrbelLanguage and OrbelHotkey are stamped by the insert trigger, and OrbelHotkey's stamp is
    // then fixed at 2461000.25. That leaves two stamp rows.
    return plainSql(file,
                    QStringList { "PRAGMA journal_mode=WAL",
                                  "CREATE TABLE setting_table (item varchar(50) PRIMARY KEY, dataValue TEXT)",
                                  "INSERT INTO setting_table VALUES('OrbelProductSite', '127.0.0.1:8080')" }
                        + previousBuildStamps()
                        + QStringList { "INSERT INTO setting_table VALUES('OrbelLanguage', 'de')",
                                        "INSERT OR REPLACE INTO setting_table VALUES('OrbelHotkey', 'module')",
                                        "UPDATE setting_stamp SET stamp=2461000.25 WHERE item='OrbelHotkey'" },
                    error);
}

// Every row of a table, "item=value" in the order of the items.
QStringList rowsOf(const QString& file, const QString& table, const QString& column)
{
    QStringList rows;
    onRawConnection(file, [&](QSqlQuery& q) {
        // Table and column are pasted into the SQL text, so only fixed names from this file are
        // passed. ORDER BY item makes the lists comparable across calls.
        if (q.exec(QStringLiteral("SELECT item, %1 FROM %2 ORDER BY item").arg(column, table))) {
            while (q.next())
                rows.append(q.value(0).toString() + '=' + q.value(1).toString());
        }
    });
    return rows;
}

// True when a stamp is found, and replaced, by its key rather than a scan.
bool stampsKeyed(const QString& file)
{
    // EXPLAIN QUERY PLAN gives one row per plan step, and column 3 is SQLite's detail text:
    // "SEARCH" for an index lookup by item, "SCAN" for a full pass.
    bool keyed = true;
    int plans = 0;
    onRawConnection(file, [&](QSqlQuery& q) {
        for (const char* statement : { "SELECT stamp FROM setting_stamp WHERE item='k'", "DELETE FROM setting_stamp WHERE item='k'" }) {
            if (!q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + statement))
                keyed = false;
            while (q.next()) {
                ++plans;
                keyed = keyed && q.value(3).toString().startsWith(QLatin1String("SEARCH"));
            }
        }
    });
    // Each statement must produce exactly one plan row, so plans == 2 rules out an empty result
    // being taken as keyed.
    return keyed && plans == 2;
}

const int WriterRounds = 150;

// Child-process mode: writes the shared keys many times; exit code 0 only
// when every write succeeded. With rounds 0 it only opens (creates) the store.
int runWriter(int id, int rounds = WriterRounds)
{
    // Exit code 2 means the store did not open and 3 means a write failed, so the parent can
    // distinguish the two from exitCode.
    QRXSettings store;
    if (!store.OpenSettingFile())
        return 2;
    if (rounds == 0)
        return 0;
    for (int i = 0; i < rounds; ++i) {
        for (const char* key : { "SharedA", "SharedB", "SharedC" }) {
            // Each round writes all three shared keys with a value naming the writer and the
            // round, e.g. "writer2-7", so the final values show whose last round won.
            if (!store.SetCustomValue(key, QStringLiteral("writer%1-%2").arg(id).arg(i)))
                return 3;
        }
    }
    return 0;
}

} // namespace

class TestQRXSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstOpenCreatesOwnerOnlyFileWithDefaultRows();
    void secondOpenIsNoOp();
    void existingTableIsNotCompleted();
    void unopenedObject();
    void roundTrip_data();
    void roundTrip();
    void connectionPerObject();
    void twoThreads();
    void twoProcessesWriteSameKeys();
    void twoProcessesCreateTheStoreAtOnce();
    void badFileLeftUntouched_data();
    void badFileLeftUntouched();
    void missingInstallRoot();
    void unwritableInstallRoot();
    void otherProgramsWriteAsBefore_data();
    void otherProgramsWriteAsBefore();
    void storeOfAnotherProgramGetsStamps();
    void storeOfThePreviousBuildKeepsItsStamps();
    void previousBuildsStampsSeveralToAKey_data();
    void previousBuildsStampsSeveralToAKey();
    void readOnlyStoreWithoutStampsReads_data();
    void readOnlyStoreWithoutStampsReads();
    void busyStoreWithoutStampsIsNotHeld();
    void refusedWriteSaidOncePerKeyAndReason();
    void refusedWriteSaidAgainAfterOneLanded();
    void readOnlyJournalStoreSaidOncePerOpening();
};

// Runs before every test function, so every store created in a test is seeded from fixtureRows.
void TestQRXSettings::init()
{
    QRXSettingsPrivate::SetDefaultRowsSource(&fixtureRows);
}

void TestQRXSettings::cleanup()
{
    // Runs after every test and clears the source, leaving no test-only rows in place beyond this
    // suite's functions.
    QRXSettingsPrivate::SetDefaultRowsSource(nullptr);
}

void TestQRXSettings::firstOpenCreatesOwnerOnlyFileWithDefaultRows()
{
    // TempInstallRoot provides a fresh install directory per test; filePath gives paths inside it.
    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    QVERIFY(!QFile::exists(file));

    QRXSettings store;
    QVERIFY(store.OpenSettingFile());
    QVERIFY(QFile::exists(file));
    // Masking off the user bits leaves the owner bits plus any group or other bits; the comparison
    // requires exactly owner read and write, so group and others must have nothing.
    QCOMPARE(QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);

    for (const auto& row : fixtureRows())
        QCOMPARE(store.GetCustomValue(row.first).toString(), row.second);
    // Reading through the raw connection checks that the seed reached the file, not just the
    // object.
    QCOMPARE(rawValue(file, "OrbelProductSite"), QString("127.0.0.1:8080"));
    QVERIFY(stampsKeyed(file));

    // The store runs with a write-ahead log whose files are owner-only too.
    QVERIFY(store.SetCustomValue(QStringLiteral("walProbe"), QStringLiteral("1")));
    // SQLite creates the -wal and -shm side files beside the database when in WAL mode; the write
    // just above makes sure they exist.
    for (const char* suffix : { "-wal", "-shm" }) {
        const QString side = file + QLatin1String(suffix);
        QVERIFY2(QFile::exists(side), qPrintable(side));
        QCOMPARE(QFile::permissions(side) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("walcheck"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
    }
    // Called after the scope closes so that db and q are destroyed before the connection is
    // removed.
    QSqlDatabase::removeDatabase(QStringLiteral("walcheck"));
}

void TestQRXSettings::secondOpenIsNoOp()
{
    TempInstallRoot root;
    QRXSettings store;
    QVERIFY(store.OpenSettingFile());
    // Even with the file gone the object stays open and answers.
    QVERIFY(QFile::remove(root.filePath("settings.dat")));
    QVERIFY(store.OpenSettingFile());
}

void TestQRXSettings::existingTableIsNotCompleted()
{
    TempInstallRoot root;
    {
        QRXSettings store;
        QVERIFY(store.OpenSettingFile());
        QVERIFY(store.SetCustomValue("OrbelLanguage", "de"));
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
        db.setDatabaseName(root.filePath("settings.dat"));
        QVERIFY(db.open());
        // Removes one seeded row behind the store's back to check that a reopen does not put it
        // back.
        QSqlQuery(db).exec("DELETE FROM setting_table WHERE item='OrbelHotkey'");
    }
    QSqlDatabase::removeDatabase("raw");

    QRXSettings store;
    QVERIFY(store.OpenSettingFile());
    // An invalid QVariant is how a missing key reads back.
    QVERIFY(!store.GetCustomValue("OrbelHotkey").isValid());
    QCOMPARE(store.GetCustomValue("OrbelLanguage").toString(), QString("de"));
}

void TestQRXSettings::unopenedObject()
{
    TempInstallRoot root;
    QRXSettings store;
    // Before OpenSettingFile a read gives QVariant(false) of type Bool, not an invalid QVariant,
    // and a write fails without creating the file.
    const QVariant v = store.GetCustomValue("OrbelLanguage");
    QCOMPARE(v.type(), QVariant::Bool);
    QCOMPARE(v.toString(), QString("false"));
    QVERIFY(!store.SetCustomValue("OrbelLanguage", "en"));
    QVERIFY(!QFile::exists(root.filePath("settings.dat")));

    QVERIFY(store.OpenSettingFile());
    // Once opened, a missing key gives an invalid QVariant whose string form is empty.
    const QVariant missing = store.GetCustomValue("NoSuchKey");
    QVERIFY(!missing.isValid());
    QCOMPARE(missing.toString(), QString());
}

void TestQRXSettings::roundTrip_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("stored");

    // Columns: the key to write, the value passed to SetCustomValue, and the text expected back.
    // Every value comes back as a QString.
    QTest::newRow("text") << "OrbelUserName" << QVariant("alice") << "alice";
    QTest::newRow("quotes") << "it's \"quoted\"" << QVariant("a'b\"c") << "a'b\"c";
    QTest::newRow("sql-looking") << "k; DROP TABLE setting_table;--" << QVariant("v'); DELETE FROM setting_table;--")
                                 << "v'); DELETE FROM setting_table;--";
    QTest::newRow("chinese") << QString::fromUtf8("语言") << QVariant(QString::fromUtf8("简体中文")) << QString::fromUtf8("简体中文");
    QTest::newRow("int") << "WiFiRssi" << QVariant(3) << "3";
    // 1765700000123 is above 2^31, so a 32-bit conversion would change it; the expected text shows
    // the full value stored.
    QTest::newRow("int64 beyond 32 bits") << "OrbelUserServerSystemTime" << QVariant(qint64(1765700000123LL))
                                          << "1765700000123";
    QTest::newRow("empty") << "OrbelUserPassword" << QVariant(QString()) << "";
    QTest::newRow("case-sensitive key") << "orbeluserName" << QVariant("lower") << "lower";
}

void TestQRXSettings::roundTrip()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, stored);

    TempInstallRoot root;
    {
        QRXSettings store;
        QVERIFY(store.OpenSettingFile());
        QVERIFY(store.SetCustomValue("OrbelUserName", "before"));
        QVERIFY(store.SetCustomValue(key, value));
    }
    QRXSettings again;
    QVERIFY(again.OpenSettingFile());
    const QVariant back = again.GetCustomValue(key);
    QVERIFY(back.isValid());
    // Ints and int64s come back as String, not their original type.
    QCOMPARE(back.type(), QVariant::String);
    QCOMPARE(back.toString(), stored);
    if (key != "OrbelUserName")
        QCOMPARE(again.GetCustomValue("OrbelUserName").toString(), QString("before"));
    // Replacing keeps one row per key.
    QVERIFY(again.SetCustomValue(key, "replaced"));
    QCOMPARE(again.GetCustomValue(key).toString(), QString("replaced"));
}

void TestQRXSettings::connectionPerObject()
{
    TempInstallRoot root;
    // Counts are compared against the names registered before the block, so other tests'
    // connections don't matter.
    const QStringList before = QSqlDatabase::connectionNames();
    {
        QRXSettings a;
        QRXSettings b;
        QRXSettings never;
        QVERIFY(a.OpenSettingFile());
        QVERIFY(b.OpenSettingFile());
        // Two opened objects add two connections; "never" is not opened and adds none.
        QCOMPARE(QSqlDatabase::connectionNames().size(), before.size() + 2);
        QVERIFY(a.SetCustomValue("OrbelUserCC", "1001"));
        QCOMPARE(b.GetCustomValue("OrbelUserCC").toString(), QString("1001"));
    }
    // After the objects are destroyed, the list of connection names must match the one before the
    // block exactly.
    QCOMPARE(QSqlDatabase::connectionNames(), before);
}

namespace {
// Each thread builds its own QRXSettings inside run, so its connection belongs to that thread, as
// Qt's SQL module requires. ok is read by the main thread only after wait returns.
class WriterThread : public QThread
{
public:
    explicit WriterThread(const QString& prefix) : m_prefix(prefix) {}
    bool ok = false;
protected:
    void run() override
    {
        QRXSettings store;
        ok = store.OpenSettingFile();
        // The loop stops at the first failure, so ok is true only if all 200 writes of the thread
        // succeeded.
        for (int i = 0; ok && i < 100; ++i)
            ok = store.SetCustomValue(QStringLiteral("%1-%2").arg(m_prefix).arg(i), i)
                 && store.SetCustomValue("SharedKey", m_prefix);
    }
private:
    QString m_prefix;
};
} // namespace

void TestQRXSettings::twoThreads()
{
    TempInstallRoot root;
    WriterThread a("a"), b("b");
    a.start();
    b.start();
    QVERIFY(a.wait(60000));
    QVERIFY(b.wait(60000));
    QVERIFY(a.ok);
    QVERIFY(b.ok);

    QRXSettings store;
    QVERIFY(store.OpenSettingFile());
    for (int i = 0; i < 100; ++i) {
        // Every key unique to a thread must survive the other thread's writes with its int value
        // read back as text.
        QCOMPARE(store.GetCustomValue(QStringLiteral("a-%1").arg(i)).toString(), QString::number(i));
        QCOMPARE(store.GetCustomValue(QStringLiteral("b-%1").arg(i)).toString(), QString::number(i));
    }
    const QString shared = store.GetCustomValue("SharedKey").toString();
    // SharedKey was written by both threads, so either prefix can be the last.
    QVERIFY(shared == "a" || shared == "b");
}

void TestQRXSettings::twoProcessesWriteSameKeys()
{
    TempInstallRoot root;
    {
        QRXSettings store; // the table exists before the writers start
        QVERIFY(store.OpenSettingFile());
    }
    QProcess p1, p2;
    // The test binary restarts itself; main sees "--writer" and the id and runs runWriter.
    p1.start(QCoreApplication::applicationFilePath(), { "--writer", "1" });
    p2.start(QCoreApplication::applicationFilePath(), { "--writer", "2" });
    QVERIFY(p1.waitForFinished(120000));
    QVERIFY(p2.waitForFinished(120000));
    QCOMPARE(p1.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p1.exitCode(), 0);
    QCOMPARE(p2.exitCode(), 0);

    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
        db.setDatabaseName(root.filePath("settings.dat"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        // integrity_check returns a single "ok" row when the file has no corruption after the
        // concurrent writes.
        QVERIFY(q.exec("PRAGMA integrity_check") && q.next());
        QCOMPARE(q.value(0).toString(), QString("ok"));
        QVERIFY(q.exec("SELECT COUNT(*) FROM setting_table WHERE item LIKE 'Shared%'") && q.next());
        // 2 × 150 rounds × 3 keys writes leave exactly three rows, one per key.
        QCOMPARE(q.value(0).toInt(), 3);
    }
    QSqlDatabase::removeDatabase("raw");
    const QString last = QStringLiteral("-%1").arg(WriterRounds - 1);
    for (const char* key : { "SharedA", "SharedB", "SharedC" }) {
        const QString v = rawValue(root.filePath("settings.dat"), key);
        // Each key must hold the final round's value from one of the writers, e.g. "writer1-149".
        QVERIFY2(v == "writer1" + last || v == "writer2" + last, qPrintable(v));
    }
}

void TestQRXSettings::twoProcessesCreateTheStoreAtOnce()
{
    // The race in creating the file is repeated five times, each in a new root, to give it more
    // chances to show.
    for (int round = 0; round < 5; ++round) {
        TempInstallRoot root;
        QProcess p1, p2;
        // "--create" makes runWriter run with 0 rounds, so each child only opens, and so creates,
        // the store.
        p1.start(QCoreApplication::applicationFilePath(), { "--create", "1" });
        p2.start(QCoreApplication::applicationFilePath(), { "--create", "2" });
        QVERIFY(p1.waitForFinished(120000));
        QVERIFY(p2.waitForFinished(120000));
        QCOMPARE(p1.exitCode(), 0);
        QCOMPARE(p2.exitCode(), 0);
        // The seed row must be present once both children have finished, whichever of them created
        // the table.
        QCOMPARE(rawValue(root.filePath("settings.dat"), "OrbelLanguage"), QString("en"));
    }
}

void TestQRXSettings::badFileLeftUntouched_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text file") << QByteArray("this is not a database\n");
    QTest::newRow("binary noise") << QByteArray(4096, '\xA5');
    // The 16-byte SQLite magic, including its terminating NUL, followed by 100 bytes of 0xFF, so
    // the file looks like a database but its header is damaged.
    QByteArray header("SQLite format 3\0", 16);
    header.append(QByteArray(100, '\xFF'));
    QTest::newRow("damaged header") << header;
}

void TestQRXSettings::badFileLeftUntouched()
{
    QFETCH(QByteArray, content);
    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const QStringList before = QSqlDatabase::connectionNames();
    LogCapture log;
    QRXSettings store;
    QVERIFY(!store.OpenSettingFile());
    QVERIFY(!log.messages().isEmpty());
    QVERIFY(log.contains("settings.dat"));
    QCOMPARE(readAll(file), content);
    QCOMPARE(QSqlDatabase::connectionNames(), before);
    QVERIFY(!store.SetCustomValue("OrbelUserName", "x"));
    QCOMPARE(readAll(file), content);
}

void TestQRXSettings::missingInstallRoot()
{
    TempInstallRoot root;
    const QString missing = root.filePath("no/such/root");
    // Points ORBEL_ROOT at a directory that does not exist; the store is expected to look there,
    // fail, and not create it.
    qputenv("ORBEL_ROOT", QFile::encodeName(missing));
    LogCapture log;
    QRXSettings store;
    QVERIFY(!store.OpenSettingFile());
    // Checks that the logged failure message for opening settings.dat was emitted.
    QVERIFY(log.contains(QString::fromUtf8("打开settings.dat失败")));
    QVERIFY(!QFileInfo::exists(missing));

    // A later attempt succeeds once the root is there.
    QVERIFY(QDir().mkpath(missing));
    // The same object may retry: a failed OpenSettingFile leaves it able to succeed once the
    // directory exists.
    QVERIFY(store.OpenSettingFile());
    QVERIFY(QFile::exists(missing + "/settings.dat"));
}

void TestQRXSettings::unwritableInstallRoot()
{
    TAVRO_RUN_UNPRIVILEGED();
    TempInstallRoot root;
    // Without write permission on the directory, SQLite cannot create settings.dat there.
    QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::ExeOwner));
    LogCapture log;
    QRXSettings store;
    const bool opened = store.OpenSettingFile();
    // The permissions are restored before any QVERIFY, which returns early on failure, so
    // TempInstallRoot can still remove the directory.
    QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!opened);
    QVERIFY(log.contains(QString::fromUtf8("打开settings.dat失败")));
}

void TestQRXSettings::otherProgramsWriteAsBefore_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // Deletes the stamped key so the next INSERT OR clause is a plain insert rather than a
    // conflict.
    const QString gone = "DELETE FROM setting_table WHERE item='OrbelHotkey'";
    QTest::newRow("insert of a new key") << QStringList { "INSERT INTO setting_table VALUES('NewKey', 'v')" } << "NewKey" << "v";
    QTest::newRow("insert or replace") << QStringList { "INSERT OR REPLACE INTO setting_table VALUES('OrbelHotkey', 'v')" }
                                       << "OrbelHotkey" << "v";
    QTest::newRow("replace") << QStringList { "REPLACE INTO setting_table (item, dataValue) VALUES('OrbelHotkey', 'v')" }
                             << "OrbelHotkey" << "v";
    QTest::newRow("update") << QStringList { "UPDATE setting_table SET dataValue='v' WHERE item='OrbelHotkey'" }
                            << "OrbelHotkey" << "v";
    // A key stamped before, deleted, then written again under each conflict
    // clause: the clause of the statement governs the triggers it fires.
    for (const char* clause : { "FAIL", "ABORT", "ROLLBACK", "IGNORE" }) {
        QTest::addRow("insert or %s of a key written before", clause)
            << QStringList { gone, QStringLiteral("INSERT OR %1 INTO setting_table VALUES('OrbelHotkey', 'v')").arg(clause) }
            << "OrbelHotkey" << "v";
        QTest::addRow("update or %s", clause)
            << QStringList { QStringLiteral("UPDATE OR %1 setting_table SET dataValue='v' WHERE item='OrbelHotkey'").arg(clause) }
            << "OrbelHotkey" << "v";
    }
    // Several writes inside one explicit transaction must also succeed and commit.
    QTest::newRow("inside a transaction") << QStringList { "BEGIN", "UPDATE setting_table SET dataValue='v' WHERE item='OrbelHotkey'",
                                                           "INSERT INTO setting_table VALUES('NewKey', 'w')", "COMMIT" }
                                          << "OrbelHotkey" << "v";
}

// Another program of the suite reads and writes the table with plain SQL,
// whatever conflict clause it uses: the stamps of this library change
// nothing of that, and still stamp its write.
void TestQRXSettings::otherProgramsWriteAsBefore()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, key);
    QFETCH(QString, value);

    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    {
        QRXSettings store;
        QVERIFY(store.OpenSettingFile());
        QVERIFY(store.SetCustomValue("OrbelHotkey", "ours"));
    }
    QVERIFY(stampOf(file, "OrbelHotkey") > 0);
    QString error;
    QVERIFY2(plainSql(file, { "UPDATE setting_stamp SET stamp=0" }, &error), qPrintable(error));

    QVERIFY2(plainSql(file, statements, &error), qPrintable(error));
    QCOMPARE(rawValue(file, key), value);
    // The store's own table keeps exactly its two columns; the stamps live elsewhere.
    QCOMPARE(tableColumns(file), QStringList({ "item", "dataValue" }));
    QVERIFY(stampOf(file, key) > 0);
    QRXSettings store;
    QVERIFY(store.OpenSettingFile());
    QCOMPARE(store.GetCustomValue(key).toString(), value);
}

// A store that another program created has no stamps: the first opening adds
// them and leaves its rows as they were; that program's writes are stamped
// from then on.
void TestQRXSettings::storeOfAnotherProgramGetsStamps()
{
    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    QString error;
    QVERIFY2(createdByAnotherProgram(file, &error), qPrintable(error));
    // A stamp of 0 shows the fixture store has no stamp for the key.
    QCOMPARE(stampOf(file, "OrbelLanguage"), 0.0);
    {
        QRXSettings store;
        QVERIFY(store.OpenSettingFile());
        QCOMPARE(store.GetCustomValue("OrbelLanguage").toString(), QString("de"));
        // Opening an existing table does not add the missing seeded row.
        QVERIFY(!store.GetCustomValue("OrbelHotkey").isValid()); // an existing table is not seeded
    }
    // A plain SQL update from outside the library, made after the first opening, must now be
    // stamped and found by key.
    QVERIFY2(plainSql(file, { "UPDATE setting_table SET dataValue='fr' WHERE item='OrbelLanguage'" }, &error),
             qPrintable(error));
    QVERIFY(stampOf(file, "OrbelLanguage") > 0);
    QVERIFY(stampsKeyed(file));
    QCOMPARE(tableColumns(file), QStringList({ "item", "dataValue" }));
    QCOMPARE(rawValue(file, "OrbelLanguage"), QString("fr"));
}

// The previous build kept the stamps in a table without a key: the first
// opening keys it and keeps every value and stamp. That build, still run by
// other programs, finds its stamps complete (it tests their names) and
// reads and sets a stamp as before.
void TestQRXSettings::storeOfThePreviousBuildKeepsItsStamps()
{
    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    QString error;
    QVERIFY2(createdByThePreviousBuild(file, &error), qPrintable(error));
    // Confirms the fixture starts with the unkeyed layout, whose lookups scan.
    QVERIFY(!stampsKeyed(file));
    const QStringList values = rowsOf(file, "setting_table", "dataValue");
    const QStringList stamps = rowsOf(file, "setting_stamp", "stamp");
    // Two stamp rows, OrbelLanguage and OrbelHotkey; OrbelProductSite was written before the
    // triggers existed.
    QCOMPARE(stamps.size(), 2);
    {
        QRXSettings store;
        QVERIFY(store.OpenSettingFile());
        QCOMPARE(store.GetOrbelLanguage(), QString("de"));
    }
    QVERIFY(stampsKeyed(file));
    // Both the values and the stamps must come through the keying unchanged, row for row in item
    // order.
    QCOMPARE(rowsOf(file, "setting_table", "dataValue"), values);
    QCOMPARE(rowsOf(file, "setting_stamp", "stamp"), stamps);

    int objects = 0;
    qint64 stamp = 0;
    onRawConnection(file, [&](QSqlQuery& q) {
        // Counts the stamp table and both trigger names in sqlite_master; all three must still
        // exist under the names the older layout uses.
        if (q.exec("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('setting_stamp', 'setting_stamp_insert', "
                   "'setting_stamp_update')")
            && q.next())
            objects = q.value(0).toInt();
        // Sets a stamp the way the previous layout did from milliseconds since 1970: 1765700000123
        // / 86400000 ≈ 20436.3426 days, plus 2440587.5 (the Julian day of 1970-01-01) ≈
        // 2461023.8426.
        q.exec("UPDATE setting_stamp SET stamp=CAST('1765700000123' AS INTEGER) / 86400000.0 + 2440587.5 "
               "WHERE item='OrbelLanguage'");
        // Converts back: (stamp − 2440587.5) × 86400000, rounded, must give 1765700000123 again,
        // so the keyed table must accept and keep such an update.
        if (q.exec("SELECT CAST(ROUND((MAX(stamp) - 2440587.5) * 86400000) AS INTEGER) FROM setting_stamp "
                   "WHERE item='OrbelLanguage'")
            && q.next())
            stamp = q.value(0).toLongLong();
    });
    QCOMPARE(objects, 3);
    QCOMPARE(stamp, Q_INT64_C(1765700000123));

    // Writes of any program are stamped in the keyed table, one row a key.
    QVERIFY2(plainSql(file, { "UPDATE setting_table SET dataValue='v' WHERE item='OrbelProductSite'",
                              "INSERT OR REPLACE INTO setting_table VALUES('OrbelHotkey', 'v')" },
                      &error),
             qPrintable(error));
    QVERIFY(stampOf(file, "OrbelProductSite") > stampOf(file, "OrbelLanguage"));
    QVERIFY(stampOf(file, "OrbelHotkey") > stampOf(file, "OrbelLanguage"));
    // Three keys, one stamp row each; the INSERT OR REPLACE of OrbelHotkey did not add a second
    // row.
    QCOMPARE(rowsOf(file, "setting_stamp", "stamp").size(), 3);
}

void TestQRXSettings::previousBuildsStampsSeveralToAKey_data()
{
    QTest::addColumn<QStringList>("stamps"); // of OrbelLanguage, in the order of the table
    QTest::addColumn<QString>("kept");
    // Each row lists stamps of OrbelLanguage in insertion order and the one that must remain: the
    // greatest, wherever it sits.
    QTest::newRow("the latest first") << QStringList{ "2461000.75", "2461000.25" } << "2461000.75";
    QTest::newRow("the latest last") << QStringList{ "2461000.25", "2461000.75" } << "2461000.75";
    QTest::newRow("the latest between") << QStringList{ "2461000.5", "2461000.75", "2461000.25" } << "2461000.75";
    // "NULL" is pasted into the SQL as a NULL stamp; MAX-style selection ignores it, so 2461000.25
    // is kept.
    QTest::newRow("one without a time") << QStringList{ "2461000.25", "NULL" } << "2461000.25";
}

// The previous build's table had no key: two of its programs writing one
// key at once could each leave a row. Keyed, the table keeps one stamp a
// key, the latest, so no delayed write made before it lands over a later
// write.
void TestQRXSettings::previousBuildsStampsSeveralToAKey()
{
    QFETCH(QStringList, stamps);
    QFETCH(QString, kept);
    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    QString error;
    QVERIFY2(createdByThePreviousBuild(file, &error), qPrintable(error));
    // Replaces OrbelLanguage's single stamp with the test's rows, giving the key several stamps in
    // the unkeyed table.
    QStringList rows{ "DELETE FROM setting_stamp WHERE item='OrbelLanguage'" };
    for (const QString& stamp : stamps)
        rows.append(QStringLiteral("INSERT INTO setting_stamp VALUES('OrbelLanguage', %1)").arg(stamp));
    QVERIFY2(plainSql(file, rows, &error), qPrintable(error));
    const QStringList others = rowsOf(file, "setting_stamp", "stamp").filter(QRegularExpression("^(?!OrbelLanguage=)"));
    {
        QRXSettings store;
        QVERIFY(store.OpenSettingFile());
        QCOMPARE(store.GetOrbelLanguage(), QString("de"));
    }
    QVERIFY(stampsKeyed(file));
    QCOMPARE(rowsOf(file, "setting_stamp", "stamp"), QStringList(others) << "OrbelLanguage=" + kept);
}

void TestQRXSettings::readOnlyStoreWithoutStampsReads_data()
{
    QTest::addColumn<bool>("previousBuild");
    QTest::newRow("made by another program") << false;
    QTest::newRow("stamped by the previous build") << true;
}

// A store this user may only read, made by another program or stamped by
// the previous build, still opens and reads though its stamps cannot be
// added or keyed.
void TestQRXSettings::readOnlyStoreWithoutStampsReads()
{
    TAVRO_RUN_UNPRIVILEGED();
    QFETCH(bool, previousBuild);
    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    QString error;
    // Either fixture leaves stamps that would need changing, which read-only permission prevents.
    QVERIFY2(previousBuild ? createdByThePreviousBuild(file, &error) : createdByAnotherProgram(file, &error),
             qPrintable(error));
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
    LogCapture log;
    QRXSettings store;
    QVERIFY(store.OpenSettingFile());
    QCOMPARE(store.GetCustomValue("OrbelLanguage").toString(), QString("de"));
    QVERIFY(!store.SetCustomValue("OrbelLanguage", "fr"));
    // Restored before the raw read and before TempInstallRoot removes the directory.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(rawValue(file, "OrbelLanguage"), QString("de"));
}

// Another program writing as a store of its own without stamps opens: the
// stamps wait for a later opening, and the store is not taken for a held
// one (a held store makes this process's writes go without waiting).
void TestQRXSettings::busyStoreWithoutStampsIsNotHeld()
{
    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    QString error;
    QVERIFY2(createdByAnotherProgram(file, &error), qPrintable(error));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "writer");
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery writer(db);
        QVERIFY(writer.exec("BEGIN IMMEDIATE"));
        {
            LogCapture log;
            QRXSettings store;
            QVERIFY(store.OpenSettingFile());
            QCOMPARE(store.GetCustomValue("OrbelLanguage").toString(), QString("de"));
            // The store must not log that the file is held by another connection; the log is
            // printed if it does.
            QVERIFY2(!log.contains("held by another connection"), qPrintable(log.messages().join('\n')));
        }
        QVERIFY(writer.exec("ROLLBACK"));
    }
    QSqlDatabase::removeDatabase("writer");
    // The stamps were not added during the locked opening, so OrbelLanguage still has none.
    QCOMPARE(stampOf(file, "OrbelLanguage"), 0.0);
    {
        QRXSettings store;
        QVERIFY(store.OpenSettingFile());
    }
    QVERIFY2(plainSql(file, { "UPDATE setting_table SET dataValue='fr' WHERE item='OrbelLanguage'" }, &error),
             qPrintable(error));
    QVERIFY(stampOf(file, "OrbelLanguage") > 0);
}

// A write the store refuses is logged with SQLite's reason, once per key
// and reason: a store that refuses every write does not fill the log, and
// none fails unsaid.
void TestQRXSettings::refusedWriteSaidOncePerKeyAndReason()
{
    TAVRO_RUN_UNPRIVILEGED();
    QRXSettingsPrivate::ForgetStore();
    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    QVERIFY(QRXSettings().OpenSettingFile());
    // Collects the reason text of every logged refusal of key, i.e. what follows the fixed prefix.
    const auto failed = [](const LogCapture& log, const QString& key) {
        QStringList reasons;
        const QString said = QStringLiteral("settings.dat: the write of \"%1\" failed: ").arg(key);
        for (const QString& message : log.messages()) {
            if (message.startsWith(said))
                reasons.append(message.mid(said.size()));
        }
        return reasons;
    };
    LogCapture log;

    // The user made the store read-only.
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
    {
        QRXSettings store;
        QVERIFY(store.OpenSettingFile());
        // Two refusals of OrbelHotkey for the same read-only reason, and one of OrbelLanguage,
        // must give one message per key.
        QVERIFY(!store.SetOrbelHotkey("a"));
        QVERIFY(!store.SetOrbelHotkey("b"));
        QVERIFY(!store.SetOrbelLanguage("de"));
    }
    QCOMPARE(failed(log, "OrbelHotkey").size(), 1);
    QVERIFY2(failed(log, "OrbelHotkey").constFirst().contains("readonly"), qPrintable(log.messages().join('\n')));
    // Both keys were refused for the same reason, so their single reason texts are equal.
    QCOMPARE(failed(log, "OrbelLanguage"), failed(log, "OrbelHotkey"));

    // Writable again, but another program removed the table.
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    QRXSettings store;
    QVERIFY(store.OpenSettingFile());
    // The table is dropped through a second connection while store stays open.
    QVERIFY(onRawConnection(file, [](QSqlQuery& q) { QVERIFY(q.exec("DROP TABLE setting_table")); }));
    QVERIFY(!store.SetOrbelHotkey("c"));
    QVERIFY(!store.SetOrbelHotkey("d"));
    const QStringList reasons = failed(log, "OrbelHotkey");
    // Two reasons for OrbelHotkey now: the earlier read-only one and the new missing-table one.
    // Only "c" adds a message, because "d" repeats the same reason.
    QVERIFY2(reasons.size() == 2, qPrintable(reasons.join('\n')));
    QVERIFY2(reasons.at(1).contains("no such table"), qPrintable(reasons.at(1)));
    // OrbelLanguage was not written again, so it keeps its one message.
    QCOMPARE(failed(log, "OrbelLanguage").size(), 1);
}

// Once a write of a key lands, a later refusal of it for the same reason
// is news again, and said.
void TestQRXSettings::refusedWriteSaidAgainAfterOneLanded()
{
    TAVRO_RUN_UNPRIVILEGED();
    QRXSettingsPrivate::ForgetStore();
    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    QVERIFY(QRXSettings().OpenSettingFile());
    LogCapture log;
    const auto refusals = [&log] {
        return log.messages().filter(QStringLiteral("settings.dat: the write of \"OrbelHotkey\" failed: ")).size();
    };
    // Each call sets the file mode and then opens a new store object to write, so the once-only
    // memory must hold across objects.
    const auto writeWithMode = [&file](QFile::Permissions mode, const QString& value) {
        if (!QFile::setPermissions(file, mode))
            return false;
        QRXSettings store;
        return store.OpenSettingFile() && store.SetOrbelHotkey(value);
    };
    const QFile::Permissions readOnly = QFile::ReadOwner;
    const QFile::Permissions writable = QFile::ReadOwner | QFile::WriteOwner;

    QVERIFY(!writeWithMode(readOnly, "a"));
    QVERIFY(!writeWithMode(readOnly, "b"));
    // Two read-only refusals from two objects give one message.
    QCOMPARE(refusals(), 1);
    QVERIFY(writeWithMode(writable, "c"));
    QVERIFY(!writeWithMode(readOnly, "d"));
    // After the write of "c" succeeded, the same refusal is logged again: 2 in total.
    QCOMPARE(refusals(), 2);
    const QStringList said = log.messages().filter(QStringLiteral("the write of \"OrbelHotkey\" failed: "));
    // The repeated message is identical text to the first one.
    QCOMPARE(said.at(1), said.at(0));
    // Left writable so TempInstallRoot can remove the file.
    QVERIFY(QFile::setPermissions(file, writable));
}

// A store this user may only read, still in rollback-journal mode, cannot
// take the write-ahead log: that is said once at its opening, not again at
// each read (a read-only store is connected anew for each of them).
void TestQRXSettings::readOnlyJournalStoreSaidOncePerOpening()
{
    TAVRO_RUN_UNPRIVILEGED();
    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    QString error;
    QVERIFY2(createdByAnotherProgram(file, &error), qPrintable(error));
    // The fixture is in rollback-journal mode and now read-only, so WAL cannot be switched on.
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
    LogCapture log;
    {
        QRXSettings store;
        QVERIFY(store.OpenSettingFile());
        // Five reads, each of which reconnects, must not add five messages about the journal.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(store.GetCustomValue("OrbelLanguage").toString(), QString("de"));
    }
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    const QStringList said = log.messages().filter(QStringLiteral("no write-ahead log, the rollback journal stays"));
    // Exactly one message about keeping the rollback journal for the single opening.
    QVERIFY2(said.size() == 1, qPrintable(log.messages().join('\n')));
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Child mode for the process tests: argv[1] is "--writer" or "--create" and argv[2] is the
    // writer id.
    if (argc == 3 && (qstrcmp(argv[1], "--writer") == 0 || qstrcmp(argv[1], "--create") == 0)) {
        // init does not run in a child, so the default rows are installed here; the --create
        // children rely on them to seed "en".
        QRXSettingsPrivate::SetDefaultRowsSource(&fixtureRows);
        // "--create" means 0 rounds, open only; "--writer" runs WriterRounds rounds. The return
        // value becomes the exit code the parent checks.
        return runWriter(QByteArray(argv[2]).toInt(), qstrcmp(argv[1], "--create") == 0 ? 0 : WriterRounds);
    }
    TestQRXSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qrxsettings.moc"
