/*
 * Tests QRXSwitchHelper, a singleton that maps module ids to window titles and programs, starts
 * module programs, and lets a second start of a module forward its command line to the instance
 * already running. init installs fresh fake window and process layers, and cleanup removes them;
 * forwardingThroughTheWindowSocket removes the window fake to use the real layer. The singleton
 * keeps its current module name and id from one test to the next, so currentModuleStartsEmpty
 * relies on running first, as Qt runs slots in declaration order. Lock files go to a temporary
 * runtime folder, and a lock taken by FindInstance stays held for the rest of the run.
 */
#include "qrxswitchhelper.h"

#include "nativefakes.h"
#include "singleinstancelock.h"
#include "tempinstallroot.h"
#include "windowendpoint.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

namespace {
int g_callbackRuns = 0;
// Counts how often FindInstance runs its callback; init resets the count.
void countCallback() { ++g_callbackRuns; }
} // namespace

class TestSwitchHelper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void currentModuleStartsEmpty();
    void windowTitles_data();
    void windowTitles();
    void switchStartsTheModuleProgram_data();
    void switchStartsTheModuleProgram();
    void switchOfUnknownIdStartsNothing();
    void failedStartIsReported();
    void createProcessMapsWindowsPaths();
    void currentModule();

    void unknownModuleHasNoInstance();
    void firstInstanceKeepsTheLock();
    void secondStartForwardsItsCommandLine_data();
    void secondStartForwardsItsCommandLine();
    void secondStartWithoutWindow();
    void forwardingThroughTheWindowSocket();

private:
    QTemporaryDir m_runtime;
    FakeWindows m_windows;
    FakeProcesses m_processes;
};

void TestSwitchHelper::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // Keeps every module lock in this run's temporary folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestSwitchHelper::init()
{
    // Fresh fakes each test, so the recorded calls and starts begin empty and starting succeeds
    // again.
    m_windows = FakeWindows();
    m_processes = FakeProcesses();
    WindowSystem::setBackend(&m_windows);
    ProcessLauncher::setBackend(&m_processes);
    g_callbackRuns = 0;
}

void TestSwitchHelper::cleanup()
{
    WindowSystem::setBackend(nullptr);
    ProcessLauncher::setBackend(nullptr);
}

void TestSwitchHelper::currentModuleStartsEmpty()
{
    QCOMPARE(QRXSwitchHelper::Instance()->GetCurrentModuleName(), QString());
    // The same pointer is returned on every call.
    QCOMPARE(QRXSwitchHelper::Instance(), QRXSwitchHelper::Instance());
}

void TestSwitchHelper::windowTitles_data()
{
    QTest::addColumn<int>("id");
    // Ids with an empty title have no module: 2, 7, 25, 30, 33, 49, 0 and -1.
    QTest::addColumn<QString>("title"); // empty: no module
    QTest::newRow("1") << 1 << "orbel_home";
    QTest::newRow("2") << 2 << "";
    QTest::newRow("3") << 3 << "orbel_help";
    QTest::newRow("7") << 7 << "";
    QTest::newRow("11") << 11 << "orbel_diagnostic";
    QTest::newRow("24") << 24 << "orbel_webbrowser";
    QTest::newRow("25") << 25 << "";
    QTest::newRow("30") << 30 << "";
    QTest::newRow("31") << 31 << "orbel_imgmanager";
    QTest::newRow("33") << 33 << "";
    QTest::newRow("35") << 35 << "orbel_manaualupdate";
    QTest::newRow("37") << 37 << "orbel_diagnosticstore";
    QTest::newRow("47") << 47 << "orbel_cc";
    QTest::newRow("48") << 48 << "orbel_remotecontrol";
    QTest::newRow("49") << 49 << "";
    QTest::newRow("0") << 0 << "";
    QTest::newRow("-1") << -1 << "";
}

void TestSwitchHelper::windowTitles()
{
    QFETCH(int, id);
    QFETCH(QString, title);
    QWidget window;
    window.setWindowTitle("before");
    // Only a known id returns true, sets the module title and adds a WindowEndpoint child; an
    // unknown id leaves the window as it was.
    QCOMPARE(QRXSwitchHelper::Instance()->SetWindowTitle(&window, id), !title.isEmpty());
    QCOMPARE(window.windowTitle(), title.isEmpty() ? QString("before") : title);
    QCOMPARE(window.findChild<WindowEndpoint*>() != nullptr, !title.isEmpty());
}

void TestSwitchHelper::switchStartsTheModuleProgram_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("home is orbelmain") << 1 << "orbelmain.exe" << QStringList();
    // Arguments with spaces and shell characters must reach the fake as separate list items,
    // unchanged.
    QTest::newRow("diagnostic") << 11 << "diagnostic.exe" << QStringList{ "-vehicle", "a b; rm -rf /" };
    QTest::newRow("help with url") << 3 << "help.exe" << QStringList{ "-showUrl", "http://x/?a=1&b=2" };
}

void TestSwitchHelper::switchStartsTheModuleProgram()
{
    QFETCH(int, id);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QVERIFY(QRXSwitchHelper::Instance()->SwitchWindow(id, arguments));
    QCOMPARE(m_processes.starts.size(), 1);
    // The program is the module's executable, looked up beside this program's own executable.
    QCOMPARE(m_processes.starts.at(0).program, QCoreApplication::applicationDirPath() + "/" + program);
    QCOMPARE(m_processes.starts.at(0).arguments, arguments);
}

void TestSwitchHelper::switchOfUnknownIdStartsNothing()
{
    // Id 2 has no module, and neither has 1000, so nothing is started.
    QVERIFY(!QRXSwitchHelper::Instance()->SwitchWindow(2, QStringList{ "x" }));
    QVERIFY(!QRXSwitchHelper::Instance()->SwitchWindow(1000, QStringList()));
    QVERIFY(m_processes.starts.isEmpty());
}

void TestSwitchHelper::failedStartIsReported()
{
    m_processes.succeed = false;
    QVERIFY(!QRXSwitchHelper::Instance()->SwitchWindow(11, QStringList()));
    // A failed start is still attempted exactly once and makes SwitchWindow return false.
    QCOMPARE(m_processes.starts.size(), 1);
}

void TestSwitchHelper::createProcessMapsWindowsPaths()
{
    TempInstallRoot root;
    QVERIFY(QRXSwitchHelper::Instance()->CreateMyProcess("C:\\Orbel\\temp\\Setup", QStringList{ "Immediate" }));
    // The Windows path is mapped below the install root, and ".exe" is appended to the program
    // name.
    QCOMPARE(m_processes.starts.at(0).program, root.path() + "/temp/Setup.exe");
    QCOMPARE(m_processes.starts.at(0).arguments, QStringList{ "Immediate" });
}

void TestSwitchHelper::currentModule()
{
    QRXSwitchHelper* s = QRXSwitchHelper::Instance();
    s->SetCurrentModuleName("update");
    s->SetCurrentModuleId(4);
    QCOMPARE(s->GetCurrentModuleName(), QString("update"));
    QCOMPARE(s->GetCurrentModuleId(), 4);
}

void TestSwitchHelper::unknownModuleHasNoInstance()
{
    QRXSwitchHelper* s = QRXSwitchHelper::Instance();
    s->SetCurrentModuleName("update");
    char prog[] = "prog";
    char* argv[] = { prog, nullptr };
    // Id 26 has no module: FindInstance returns false, stores the id, keeps the earlier name, runs
    // no callback and makes no window call.
    QVERIFY(!s->FindInstance(1, argv, 26, countCallback));
    QCOMPARE(s->GetCurrentModuleId(), 26);
    QCOMPARE(s->GetCurrentModuleName(), QString("update"));
    QCOMPARE(g_callbackRuns, 0);
    QVERIFY(m_windows.calls.isEmpty());
}

void TestSwitchHelper::firstInstanceKeepsTheLock()
{
    QRXSwitchHelper* s = QRXSwitchHelper::Instance();
    char prog[] = "prog";
    char* argv[] = { prog, nullptr };
    // No running instance for id 18: the module becomes current and its lock is taken and kept.
    QVERIFY(!s->FindInstance(1, argv, 18, countCallback));
    QCOMPARE(s->GetCurrentModuleName(), QString("batterytest"));
    QCOMPARE(s->GetCurrentModuleId(), 18);
    QCOMPARE(g_callbackRuns, 0);
    // Another start of the module now finds it running.
    QCOMPARE(SingleInstanceLock("orbel_batterytest").tryLock(), SingleInstanceLock::AlreadyHeld);
}

void TestSwitchHelper::secondStartForwardsItsCommandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("expected"); // empty: nothing forwarded
    // A command line with only the program path forwards nothing.
    QTest::newRow("program path only") << QStringList{ "/opt/orbel/oscilloscope.exe" } << QByteArray();
    QTest::newRow("two arguments") << QStringList{ "/opt/orbel/oscilloscope.exe", "-a", "b c" }
                                   << QByteArray("/opt/orbel/oscilloscope.exe\0-a\0b c\0", 35);
    QTest::newRow("empty argument") << QStringList{ "p", "" } << QByteArray("p\0\0", 3);
}

void TestSwitchHelper::secondStartForwardsItsCommandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, expected);
    // The running instance: it holds the lock and has its window.
    SingleInstanceLock running("orbel_oscilloscope");
    QCOMPARE(running.tryLock(), SingleInstanceLock::Acquired);
    // The fake window layer then finds both the module window and the status bar by title.
    m_windows.titles = QStringList{ "orbel_oscilloscope", "orbel status bar" };

    // The bytes are kept in storage and the pointers are taken only after every append, so argv
    // points at live data that no later append can move.
    QList<QByteArray> storage;
    QVector<char*> argv;
    for (const QString& a : args)
        storage.append(a.toLocal8Bit());
    for (QByteArray& b : storage)
        argv.append(b.data());
    argv.append(nullptr);

    // Another instance holds the lock, so FindInstance returns true and runs the callback once.
    QVERIFY(QRXSwitchHelper::Instance()->FindInstance(args.size(), argv.data(), 12, countCallback));
    QCOMPARE(g_callbackRuns, 1);
    QCOMPARE(QRXSwitchHelper::Instance()->GetCurrentModuleName(), QString("oscilloscope"));

    const QList<FakeWindows::Call> raises = m_windows.callsOf("raise");
    QCOMPARE(raises.size(), 1);
    QCOMPARE(raises.at(0).title, QString("orbel_oscilloscope"));

    const QList<FakeWindows::Call> posts = m_windows.callsOf("post");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.at(0).title, QString("orbel status bar"));
    // The status bar gets message 0x0A08 with the module id, 12, as wParam and 1 as lParam.
    QCOMPARE(posts.at(0).message, quint32(0x0A08));
    QCOMPARE(posts.at(0).wParam, quint64(12));
    QCOMPARE(posts.at(0).lParam, qint64(1));

    const QList<FakeWindows::Call> copies = m_windows.callsOf("copydata");
    // Copy data goes only to the module window, and only when there is more than the program path.
    if (expected.isEmpty()) {
        QVERIFY(copies.isEmpty());
    } else {
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies.at(0).title, QString("orbel_oscilloscope"));
        QCOMPARE(copies.at(0).data, expected);
        QCOMPARE(copies.at(0).data.size(), expected.size()); // every terminator counted
        QCOMPARE(copies.at(0).lParam, qint64(0));            // dwData
    }
    // The order of a second start: forward, then the status bar, then the data.
    QCOMPARE(m_windows.calls.first().what, QString("raise"));
}

void TestSwitchHelper::secondStartWithoutWindow()
{
    SingleInstanceLock running("orbel_ignition");
    QCOMPARE(running.tryLock(), SingleInstanceLock::Acquired);
    char prog[] = "prog";
    char arg[] = "-x";
    char* argv[] = { prog, arg, nullptr };
    // With no window to find, a second start still returns true and runs the callback, but makes
    // no window call.
    QVERIFY(QRXSwitchHelper::Instance()->FindInstance(2, argv, 13, countCallback));
    QCOMPARE(g_callbackRuns, 1);
    QVERIFY(m_windows.calls.isEmpty());
    // A null callback is accepted.
    QVERIFY(QRXSwitchHelper::Instance()->FindInstance(2, argv, 13, nullptr));
}

void TestSwitchHelper::forwardingThroughTheWindowSocket()
{
    // The running instance's window, titled and made findable by the switcher.
    WindowSystem::setBackend(nullptr);
    QWidget window;
    QVERIFY(QRXSwitchHelper::Instance()->SetWindowTitle(&window, 36));
    // The endpoint is found under the object name the switcher gives it.
    WindowEndpoint* endpoint = window.findChild<WindowEndpoint*>(QRXSwitchHelper::EndpointObjectName);
    QVERIFY(endpoint);
    QStringList forwarded;
    connect(endpoint, &WindowEndpoint::copyDataReceived, this,
            [&forwarded](quint64, quint64, const QByteArray& d) { forwarded = WindowEndpoint::splitCommandLine(d); });

    SingleInstanceLock running("orbel_mydata");
    QCOMPARE(running.tryLock(), SingleInstanceLock::Acquired);
    char prog[] = "mydata.exe";
    char arg1[] = "--open";
    char arg2[] = "/media/usb/report 1.pdf";
    char* argv[] = { prog, arg1, arg2, nullptr };
    QVERIFY(!window.isVisible());
    // Id 36 is the module whose lock the running holder owns, so the command line is forwarded to
    // this window.
    QVERIFY(QRXSwitchHelper::Instance()->FindInstance(3, argv, 36, nullptr));
    QCOMPARE(forwarded, (QStringList{ "mydata.exe", "--open", "/media/usb/report 1.pdf" }));
    // The raise request arrives through the socket and shows the window.
    QTRY_VERIFY(window.isVisible());
}

QTEST_MAIN(TestSwitchHelper)
#include "tst_switchhelper.moc"
