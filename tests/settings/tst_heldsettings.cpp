// The settings store while another program holds "settings.dat": a helper
// process (this test binary started with --hold) takes a lock on the file
// and keeps it until it reads a line. The GUI thread meanwhile runs what a
// start-up does and must pay at most one short wait for it, whatever the
// number of openings and statements; values written meanwhile are refused
// on the GUI thread, and a worker thread's write lands once the store frees.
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
    return { "BEGIN IMMEDIATE", write };
}

// Helper mode: holds the store until a line (or the end) on its input, then
// rolls back and closes, which lets go of every lock.
int runHolder(const QString& file, const QString& kind)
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
        char line[64];
        (void)std::fgets(line, sizeof line, stdin);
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

    bool hold(const QString& file, const QString& kind, QString* error)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QCoreApplication::applicationFilePath(), { "--hold", file, kind });
        QByteArray said;
        while (!said.contains('\n')) {
            if (!m_process.waitForReadyRead(60000)) {
                *error = QStringLiteral("the holder did not start: ") + QString::fromLocal8Bit(said);
                return false;
            }
            said += m_process.readAll();
        }
        if (said.startsWith("held\n"))
            return true;
        *error = QString::fromLocal8Bit(said);
        return false;
    }

    void release() { m_process.write("release\n"); }

    bool released()
    {
        m_process.closeWriteChannel();
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(60000))
            return false;
        return m_process.exitStatus() == QProcess::NormalExit
               && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

// A write off the GUI thread: it waits for the store as long as a worker may.
class WorkerWrite : public QThread
{
    Q_OBJECT
public:
    bool ok = false;
signals:
    void writing();

protected:
    void run() override
    {
        QRXSettings store;
        emit writing();
        ok = store.OpenSettingFile() && store.SetCustomValue(QStringLiteral("WorkerKey"), QStringLiteral("landed"));
    }
};

} // namespace

class TestHeldSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void guiThreadWaitsOnceForAHeldStore_data();
    void guiThreadWaitsOnceForAHeldStore();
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

void TestHeldSettings::guiThreadWaitsOnceForAHeldStore_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readable");
    QTest::newRow("exclusive locking mode") << "exclusive locking mode" << false;
    QTest::newRow("exclusive transaction, rollback journal") << "rollback journal" << false;
    QTest::newRow("write transaction") << "write transaction" << true;
}

void TestHeldSettings::guiThreadWaitsOnceForAHeldStore()
{
    QFETCH(QString, kind);
    QFETCH(bool, readable);

    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    {
        QRXSettings store;
        QVERIFY(store.OpenSettingFile());
    }
    Holder holder;
    QString error;
    QVERIFY2(holder.hold(file, kind, &error), qPrintable(error));

    const int waitsBefore = QRXSettingsPrivate::BusyWaits();
    // A start-up: the account record, then the library's language and
    // sites, each through an object of its own.
    for (int i = 0; i < 3; ++i) {
        QRXSettings store;
        QCOMPARE(store.OpenSettingFile(), readable);
        if (readable)
            QCOMPARE(store.GetCustomValue(QStringLiteral("OrbelProductSite")).toString(), QString("127.0.0.1:8080"));
    }
    QRXSettings typed;
    QCOMPARE(typed.GetOrbelLanguage(), readable ? QString("en") : QString("zh_CN"));
    QCOMPARE(typed.GetOrbelHotkey(), QString("diagnostic"));
    // Values written meanwhile are refused, never reported stored.
    QVERIFY(!typed.SetOrbelHotkey(QStringLiteral("module")));
    QVERIFY(!QRXSettings().SetOrbelLanguage(QStringLiteral("de")));
    QCOMPARE(QRXSettingsPrivate::BusyWaits() - waitsBefore, 1);

    // Off the GUI thread a write waits for the store and lands once it frees.
    WorkerWrite worker;
    connect(&worker, &WorkerWrite::writing, this, [&holder] { holder.release(); });
    worker.start();
    QTRY_VERIFY_WITH_TIMEOUT(worker.isFinished(), 120000);
    QVERIFY(worker.ok);
    QVERIFY(holder.released());

    // The GUI thread takes the freed store up again at once.
    QRXSettings after;
    QVERIFY(after.OpenSettingFile());
    QCOMPARE(after.GetCustomValue(QStringLiteral("WorkerKey")).toString(), QString("landed"));
    QCOMPARE(after.GetOrbelHotkey(), QString("diagnostic"));
    QCOMPARE(after.GetOrbelLanguage(), QString("en"));
    QVERIFY(after.SetOrbelHotkey(QStringLiteral("module")));
    QCOMPARE(QRXSettings().GetOrbelHotkey(), QString("module"));
}

int main(int argc, char* argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--hold") == 0) {
        QCoreApplication app(argc, argv);
        return runHolder(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    // The store tells the GUI thread from others by the application.
    QApplication app(argc, argv);
    TestHeldSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_heldsettings.moc"
