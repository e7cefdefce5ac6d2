/*
 * Tests the module windows QRXWindow and QRXCleanWindow: their layout, the standard toolbar
 * actions and the PrintThread each window owns. The toolbar actions start programs, show help,
 * switch to the desktop, show the version or exit. Every outside effect goes through a fake
 * backend installed once in initTestCase: windows of other programs, process starts, power control
 * and the printer. Message boxes and dialogs are answered by a ModalBoxWatcher that is primed
 * before the action; the test then checks what it saw and what the fakes recorded. Printing runs
 * on the window's own thread, so print tests wait on PrintFinish. They also use the shared
 * PrinterScript's semaphores to hold a job inside the printer's init.
 */
#include "nativefakes.h"

#include "logcapture.h"

#include "modalboxwatcher.h"
#include "pressbay.h"
#include "qrxbottombar.h"
#include "qrxbutton.h"
#include "qrxcleanwindow.h"
#include "qrxconfig.h"
#include "qrxfunctionprocess.h"
#include "qrxglobalconfig.h"
#include "qrxprintthread.h"
#include "qrxprintthread_p.h"
#include "qrxswitchhelper.h"
#include "qrxtitlebar.h"
#include "qrxtoolbar.h"
#include "qrxwindow.h"

#include <QAtomicInt>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

// The module windows, their standard actions and their printing thread.
// Power, module programs, windows of other programs and the printer are fakes.
class TestModuleWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void construction();
    void shownWithHiddenTitleBar();
    void cleanWindow();
    void derivedToolBar();
    void languageChange();

    void functionNames_data();
    void functionNames();
    void help_data();
    void help();
    void helpFromForeignWindow();
    void noSender();
    void failedSwitch();
    void desktop();
    void version_data();
    void version();
    void exitNormal_data();
    void exitNormal();
    void exitShutdown_data();
    void exitShutdown();

    void printStatus_data();
    void printStatus();
    void printTwiceStartsOnce();
    void printCleanAndForeign();
    void exitWhilePrinting();
    void destroyedWhileJobWaits();

private:
    FakeWindows m_windows;
    FakeProcesses m_processes;
    FakePower m_power;
    // A temporary root set as the global root path. It receives version.ini files and the
    // shutdown-mode config, and is removed with the test object.
    QTemporaryDir m_root;
};

namespace {

// The fake printer: answers of each call, a gate that holds InitPrint, a
// count of jobs.
struct PrinterScript
{
    // The results that state(), init() and setFontName() return: 0 for success, otherwise the
    // status bits that printStatus_data pairs with texts.
    int state = 0;
    int init = 0;
    int font = 0;
    // Atomic because these counters are raised on the print thread and read on the test thread.
    // verticals grows by one each time a job prepares the printer.
    QAtomicInt stateCalls { 0 };
    QAtomicInt verticals { 0 };
    // When set, init() releases entered and then blocks on gate. The test can thus wait until a
    // job is inside init, act, and then let the job continue.
    bool holdInit = false;
    QSemaphore entered;
    QSemaphore gate;
};
// Created by init and deleted by cleanup for each test, so counters and semaphores always start at
// zero; the fake printer reads it from the print thread.
PrinterScript* g_script = nullptr;
// A PrintDraw count shared by all DrawingWindows that outlives any one window, which
// destroyedWhileJobWaits needs after deleting its window.
QAtomicInt g_draws;

class FakePrinter : public Pressbay::Backend
{
public:
    int state() override
    {
        g_script->stateCalls.ref();
        return g_script->state;
    }
    // entered is released before the thread blocks on gate, so a test waiting on entered never
    // releases the gate too early.
    int init() override
    {
        if (g_script->holdInit) {
            g_script->entered.release();
            g_script->gate.acquire();
        }
        return g_script->init;
    }
    int setFontName(const QString&) override { return g_script->font; }
    void setVertical() override { g_script->verticals.ref(); }
    QPagedPaintDevice* device() override { return nullptr; }
};

// The factory handed to Pressbay; each call returns a new FakePrinter that answers from g_script.
Pressbay::Backend* makeFakePrinter()
{
    return new FakePrinter;
}

// A window whose print drawing only records the call and returns answer. answer is the status that
// the finish text is built from when drawing is reached.
class DrawingWindow : public QRXWindow
{
public:
    QAtomicInt draws { 0 };
    int answer = 0;
    int retranslations = 0;
    bool createToolBarCalled = false;
    QString fontName;

    // Runs on the print thread and records the font name the library holds at drawing time.
    int PrintDraw(PrintThread* thread) override
    {
        draws.ref();
        g_draws.ref();
        fontName = thread->GetPressbay().FontName();
        return answer;
    }
    void RetranslateMyUi() override { ++retranslations; }
    // createToolBarCalled stays false after construction, because the toolbar that derivedToolBar
    // inspects is built without reaching this override.
    void CreateToolBar() override { createToolBarCalled = true; }
};

class DrawingCleanWindow : public QRXCleanWindow
{
public:
    QAtomicInt draws { 0 };
    int retranslations = 0;
    // Returns the status whose text printCleanAndForeign expects in the finish signal.
    int PrintDraw(PrintThread*) override
    {
        draws.ref();
        return 0x0800;
    }
    void RetranslateMyUi() override { ++retranslations; }
};

// A subclass used only to reach the protected d_ptr of a PrintThread; the cast adds no members.
struct PeekThread : PrintThread
{
    static PrintThreadPrivate* of(PrintThread* t)
    {
        return static_cast<PrintThreadPrivate*>(static_cast<PeekThread*>(t)->QRXBaseObject::d_ptr.data());
    }
};

PrintThread* threadOf(QObject* window)
{
    return window->findChild<PrintThread*>();
}

// The fake records the full program path, so only the file name is compared.
QString lastProgramName(const FakeProcesses& processes)
{
    return QFileInfo(processes.starts.last().program).fileName();
}

// Creates missing parent folders first. A failing QVERIFY here returns from this helper only and
// marks the test as failed.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Turning the mode on copies the embedded rxsetting.xml into dir with shutdownForExitprogram
// changed from 0 to 1. It points the global config path there and reloads the config. Turning it
// off empties the path and reloads.
void useShutdownMode(const QString& dir, bool on)
{
    if (on) {
        QFile embedded(QStringLiteral(":/xml/rxsetting.xml"));
        QVERIFY(embedded.open(QIODevice::ReadOnly));
        QByteArray xml = embedded.readAll();
        const QByteArray from("<misc key=\"shutdownForExitprogram\" value=\"0\"/>");
        // If the embedded file no longer holds that exact line, the test fails here instead of
        // quietly running in normal exit mode.
        QVERIFY(xml.contains(from));
        xml.replace(from, "<misc key=\"shutdownForExitprogram\" value=\"1\"/>");
        writeFile(dir + QStringLiteral("/rxsetting.xml"), xml);
        SetGlobalConfigPath(dir);
    } else {
        SetGlobalConfigPath(QString());
    }
    QRXConfig::Instance()->LoadConfigFile();
}

// CreateMyProcess picks the function from the clicked button's object name, so the name given here
// decides what gets started.
QAbstractButton* addNamedButton(QRXWindow* window, const QString& name)
{
    QRXButton* button = new QRXButton(window);
    button->setObjectName(name);
    QObject::connect(button, SIGNAL(clicked()), window, SLOT(CreateMyProcess()));
    return button;
}

} // namespace

// The backends are installed once for the whole run. init only resets the fakes' contents in
// place, so the installed pointers stay valid.
void TestModuleWindow::initTestCase()
{
    QVERIFY(m_root.isValid());
    WindowSystem::setBackend(&m_windows);
    ProcessLauncher::setBackend(&m_processes);
    PowerControl::setBackend(&m_power);
    Pressbay::setBackendFactory(&makeFakePrinter);
    SetGlobalRootPath(m_root.path());
}

void TestModuleWindow::init()
{
    m_windows.calls.clear();
    m_windows.titles.clear();
    m_processes = FakeProcesses();
    m_power = FakePower();
    g_script = new PrinterScript;
    g_draws.storeRelease(0);
    // The current module name lives in a singleton, so each test starts again from home.
    QRXSwitchHelper::Instance()->SetCurrentModuleName(QStringLiteral("home"));
}

void TestModuleWindow::cleanup()
{
    delete g_script;
    g_script = nullptr;
}

void TestModuleWindow::cleanupTestCase()
{
    Pressbay::setBackendFactory(nullptr);
    PowerControl::setBackend(nullptr);
    ProcessLauncher::setBackend(nullptr);
    WindowSystem::setBackend(nullptr);
}

// A new window is 1024 by 744. The toolbar spans the top 63 pixels and the bottom bar the last 55,
// from y 689. The title bar starts hidden at 0 by 0, and the window carries the exit button and a
// print thread.
void TestModuleWindow::construction()
{
    QRXWindow window;
    QCOMPARE(window.geometry(), QRect(0, 0, 1024, 744));
    QVERIFY(window.GetTitleBar()->isHidden());
    QCOMPARE(window.GetTitleBar()->size(), QSize(0, 0));
    QCOMPARE(window.GetTitleBarText(), QStringLiteral("new title"));
    QVERIFY(window.GetTitleBarIcon().isNull());
    QCOMPARE(window.GetToolBar()->geometry(), QRect(0, 0, 1024, 63));
    QCOMPARE(window.GetBottomBar()->geometry(), QRect(0, 744 - 55, 1024, 55));
    QCOMPARE(window.palette().brush(QPalette::Window).color(), QColor(22, 34, 48));
    QVERIFY(!window.styleSheet().isEmpty());
    QVERIFY(window.GetToolBar()->findChild<QRXButton*>(QStringLiteral("exitprogram")));
    QVERIFY(threadOf(&window));
    QVERIFY(window.GetCurrentwindowHelpUrl().isEmpty());

    window.SetTitleBarText(QStringLiteral("Diagnosis"));
    QCOMPARE(window.GetTitleBar()->GetText(), QStringLiteral("Diagnosis"));
    // The titleBarText property reads and writes the same text as the getter and setter.
    window.setProperty("titleBarText", QStringLiteral("Other"));
    QCOMPARE(window.GetTitleBarText(), QStringLiteral("Other"));

    // The window paints its dark colour.
    QCOMPARE(window.grab(QRect(500, 300, 1, 1)).toImage().pixelColor(0, 0), QColor(22, 34, 48));
}

void TestModuleWindow::shownWithHiddenTitleBar()
{
    // The title bar keeps its 0 by 0 size until a program places it; the
    // window shows without a painter complaining about the empty bar.
    LogCapture log(QtWarningMsg);
    {
        QRXWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.grab();
        QCOMPARE(window.GetTitleBar()->size(), QSize(0, 0));
    }
    QVERIFY2(log.messages().isEmpty(), qPrintable(log.messages().join(QLatin1Char('\n'))));
}

// A clean window has the same size, colour and print thread as a full window, but none of the
// three bars.
void TestModuleWindow::cleanWindow()
{
    QRXCleanWindow window;
    QCOMPARE(window.geometry(), QRect(0, 0, 1024, 744));
    QVERIFY(!window.findChild<QRXToolBar*>());
    QVERIFY(!window.findChild<QRXTitleBar*>());
    QVERIFY(!window.findChild<QRXBottomBar*>());
    QVERIFY(threadOf(&window));
    QCOMPARE(window.palette().brush(QPalette::Window).color(), QColor(22, 34, 48));
}

// A subclass still gets the standard toolbar buttons without its own CreateToolBar being called.
void TestModuleWindow::derivedToolBar()
{
    DrawingWindow window;
    QVERIFY(!window.createToolBarCalled);
    QVERIFY(window.GetToolBar()->findChild<QRXButton*>(QStringLiteral("home")));
    QVERIFY(window.GetToolBar()->findChild<QRXButton*>(QStringLiteral("webbrowser_velmo")));
}

// A LanguageChange event calls RetranslateMyUi once, puts a moved toolbar button back in place and
// lays out the bottom bar again. The clean window also retranslates.
void TestModuleWindow::languageChange()
{
    DrawingWindow window;
    QWidget* home = window.GetToolBar()->findChild<QWidget*>(QStringLiteral("home"));
    const QPoint place = home->pos();
    home->move(300, 1);
    QRXButton* bottomButton = new QRXButton(nullptr);
    window.GetBottomBar()->AddWidgetToBottomBar(0, bottomButton);
    const QPoint bottomBefore = bottomButton->pos();

    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&window, &change);
    QCOMPARE(window.retranslations, 1);
    QCOMPARE(home->pos(), place);
    QVERIFY(bottomButton->pos() != bottomBefore);

    DrawingCleanWindow clean;
    QCoreApplication::sendEvent(&clean, &change);
    QCOMPARE(clean.retranslations, 1);
}

// A button name is a function name, optionally followed by _ and a second name that picks an
// argument. An unknown second name or a different case starts nothing, and an empty name shows a
// config error box.
void TestModuleWindow::functionNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("program"); // empty: nothing started
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("boxText");
    QTest::newRow("second name") << "webbrowser_velmo" << "webbrowser.exe"
                                 << QStringList("velmo.tavrodiag.example") << QString();
    QTest::newRow("no second name") << "webbrowser" << "webbrowser.exe" << QStringList() << QString();
    QTest::newRow("home module") << "home" << "orbelmain.exe" << QStringList() << QString();
    QTest::newRow("unknown second name") << "webbrowser_abc" << QString() << QStringList() << QString();
    QTest::newRow("case counts") << "Diagnostic" << QString() << QStringList() << QString();
    QTest::newRow("empty") << QString() << QString() << QStringList() << QStringLiteral("确定模块名称拼写是否正确!");
}

void TestModuleWindow::functionNames()
{
    QFETCH(QString, name);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, boxText);
    QRXWindow window;
    QAbstractButton* button = addNamedButton(&window, name);
    ModalBoxWatcher watcher;
    // The answer is queued before the click because the box is modal and the click only returns
    // once it is answered.
    if (!boxText.isEmpty())
        watcher.answerMessageBox(QMessageBox::Ok);
    button->click();
    if (!boxText.isEmpty()) {
        QVERIFY(watcher.waitAllAnswered());
        QCOMPARE(watcher.seen().first().title, QStringLiteral("配置错误"));
        QCOMPARE(watcher.seen().first().text, boxText);
    } else {
        QCOMPARE(watcher.seen().size(), 0);
    }
    if (program.isEmpty()) {
        QVERIFY(m_processes.starts.isEmpty());
    } else {
        QCOMPARE(m_processes.starts.size(), 1);
        QCOMPARE(lastProgramName(m_processes), program);
        QCOMPARE(m_processes.starts.last().arguments, arguments);
    }
}

// Help starts help.exe with -showUrl and the page's URL; without a URL it shows an error box and
// starts nothing. Both window kinds behave the same.
void TestModuleWindow::help_data()
{
    QTest::addColumn<bool>("clean");
    QTest::addColumn<QString>("url");
    QTest::newRow("window with url") << false << QStringLiteral("C:/doc/a.htm");
    QTest::newRow("window without url") << false << QString();
    QTest::newRow("clean window with url") << true << QStringLiteral("C:/doc/b.htm");
    QTest::newRow("clean window without url") << true << QString();
}

void TestModuleWindow::help()
{
    QFETCH(bool, clean);
    QFETCH(QString, url);
    QScopedPointer<QWidget> window(clean ? static_cast<QWidget*>(new QRXCleanWindow)
                                         : static_cast<QWidget*>(new QRXWindow));
    if (clean)
        static_cast<QRXCleanWindow*>(window.data())->SetCurrentwindowHelpUrl(url);
    else
        static_cast<QRXWindow*>(window.data())->SetCurrentwindowHelpUrl(url);
    QRXButton* button = new QRXButton(window.data());
    button->setObjectName(QStringLiteral("help"));
    QObject::connect(button, SIGNAL(clicked()), window.data(), SLOT(Help()));

    ModalBoxWatcher watcher;
    if (url.isEmpty())
        watcher.answerMessageBox(QMessageBox::Ok);
    button->click();
    if (url.isEmpty()) {
        QVERIFY(watcher.waitAllAnswered());
        QCOMPARE(watcher.seen().first().title, QStringLiteral("系统错误"));
        QCOMPARE(watcher.seen().first().text, QStringLiteral("请先设定该页面帮助文件路径"));
        QVERIFY(m_processes.starts.isEmpty());
    } else {
        QCOMPARE(m_processes.starts.size(), 1);
        QCOMPARE(lastProgramName(m_processes), QStringLiteral("help.exe"));
        QCOMPARE(m_processes.starts.last().arguments, QStringList({ QStringLiteral("-showUrl"), url }));
    }
}

// A function process owned by a plain widget shows an error box for help and starts nothing.
void TestModuleWindow::helpFromForeignWindow()
{
    QWidget foreign;
    QRXFunctionProcess process(&foreign);
    ModalBoxWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Ok);
    process.CreateMyProcess(QStringLiteral("help"));
    QVERIFY(watcher.waitAllAnswered());
    QCOMPARE(watcher.seen().first().text, QStringLiteral("未知错误!"));
    QVERIFY(m_processes.starts.isEmpty());
}

// Called directly, without a sender, these slots do nothing: no box, no process and no call on
// other windows.
void TestModuleWindow::noSender()
{
    QRXWindow window;
    window.SetCurrentwindowHelpUrl(QStringLiteral("C:/doc/a.htm"));
    QRXCleanWindow clean;
    ModalBoxWatcher watcher;
    window.Help();
    window.Desktop();
    window.CreateMyProcess();
    clean.Help();
    clean.Desktop();
    clean.CreateMyProcess();
    QCoreApplication::processEvents();
    QCOMPARE(watcher.seen().size(), 0);
    QVERIFY(m_processes.starts.isEmpty());
    QVERIFY(m_windows.calls.isEmpty());
}

// When the fake start fails, a switch error box names the module.
void TestModuleWindow::failedSwitch()
{
    m_processes.succeed = false;
    QRXWindow window;
    QAbstractButton* diagnostic = window.GetToolBar()->findChild<QRXButton*>(QStringLiteral("diagnostic"));
    ModalBoxWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Ok);
    diagnostic->click();
    QVERIFY(watcher.waitAllAnswered());
    QCOMPARE(watcher.seen().first().title, QStringLiteral("系统错误"));
    QCOMPARE(watcher.seen().first().text, QStringLiteral("进程diagnostic(id:11)切换失败!"));
}

// The home button hides only the other module window in the list and posts once, with wParam 1 and
// lParam 1, to the status bar window.
void TestModuleWindow::desktop()
{
    m_windows.titles << QStringLiteral("orbel_diagnostic") << QStringLiteral("orbel status bar");
    QRXWindow window;
    window.GetToolBar()->findChild<QRXButton*>(QStringLiteral("home"))->click();
    QCOMPARE(m_windows.callsOf(QStringLiteral("hide")).size(), 1);
    QCOMPARE(m_windows.callsOf(QStringLiteral("hide")).first().title, QStringLiteral("orbel_diagnostic"));
    const QList<FakeWindows::Call> posts = m_windows.callsOf(QStringLiteral("post"));
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().title, QStringLiteral("orbel status bar"));
    QCOMPARE(posts.first().wParam, quint64(1));
    QCOMPARE(posts.first().lParam, qint64(1));
}

// Version reads the [Version] section of <root>/<module>/version.ini. A missing file gives a text
// naming the searched path, and AppVersionRequest is emitted in both cases.
void TestModuleWindow::version_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    const QString moduleText = QRXGlobalConfig::GetModuleText(QStringLiteral("diagnostic"));
    QTest::newRow("file") << QByteArray("[Version]\nVersion=V1.20\nBuildDate=2014-03-05\n")
                          << QStringLiteral("当前模块:%1\n版本号:V1.20\n构建日期:2014-03-05").arg(moduleText);
    QTest::newRow("no file") << QByteArray() << QString();
}

void TestModuleWindow::version()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QRXSwitchHelper::Instance()->SetCurrentModuleName(QStringLiteral("diagnostic"));
    const QString path = m_root.filePath(QStringLiteral("diagnostic/version.ini"));
    // Removes a file left by an earlier row, so the no-file row really finds none.
    QFile::remove(path);
    if (!file.isNull())
        writeFile(path, file);
    if (text.isEmpty()) {
        // The expected path is built with the same CombinePath calls, so its separators match the
        // window's text.
        const QString searched = QRXGlobalConfig::CombinePath(
            QRXGlobalConfig::CombinePath(m_root.path(), QStringLiteral("diagnostic")), QStringLiteral("version.ini"));
        text = QStringLiteral("版本文件不存在!\n查找路径为:%1\n").arg(searched);
    }

    QRXWindow window;
    QSignalSpy requests(&window, &QRXWindow::AppVersionRequest);
    ModalBoxWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Ok);
    window.GetToolBar()->findChild<QRXButton*>(QStringLiteral("version"))->click();
    QCOMPARE(watcher.seen().size(), 1);
    QCOMPARE(watcher.seen().first().title, QRXGlobalConfig::GetModuleText(QStringLiteral("diagnostic")));
    QCOMPARE(watcher.seen().first().text, text);
    QCOMPARE(requests.size(), 1);
}

// Leaving home closes at once. Any other module asks first, and the module name is matched without
// regard to case. Closing hides every shown top-level window, including other, and in normal mode
// never touches power.
void TestModuleWindow::exitNormal_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("home closes at once") << "home" << false << 0 << true;
    QTest::newRow("diagnostic, ok") << "Diagnostic" << true << int(QMessageBox::Ok) << true;
    QTest::newRow("diagnostic, cancel") << "diagnostic" << true << int(QMessageBox::Cancel) << false;
}

void TestModuleWindow::exitNormal()
{
    QFETCH(QString, module);
    QFETCH(bool, asked);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QRXSwitchHelper::Instance()->SetCurrentModuleName(module);
    QRXWindow window;
    QWidget other;
    window.show();
    other.show();
    ModalBoxWatcher watcher;
    if (asked)
        watcher.answerMessageBox(QMessageBox::StandardButton(answer));
    window.GetToolBar()->findChild<QRXButton*>(QStringLiteral("exitprogram"))->click();
    QCOMPARE(watcher.seen().size(), asked ? 1 : 0);
    if (asked)
        QCOMPARE(watcher.seen().first().text,
                 QStringLiteral("您确认退出诊断吗? 退出诊断后,请别忘记从车上取回OBD接头!"));
    QCOMPARE(window.isVisible(), !closed);
    QCOMPARE(other.isVisible(), !closed);
    QCOMPARE(m_power.powerOffs + m_power.reboots, 0);
}

// In shutdown mode, exit first asks the usual question and then opens the shutdown dialog. A power
// action that is not allowed or is refused shows a refusal box, and the window stays open. A
// refused power-off still counts one attempt.
void TestModuleWindow::exitShutdown_data()
{
    QTest::addColumn<int>("choice"); // shutdown dialog button: 0 off, 1 restart, 2 cancel
    QTest::addColumn<bool>("allow");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("powerOffs");
    QTest::addColumn<int>("reboots");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("power off") << 0 << true << true << true << 1 << 0 << QString();
    QTest::newRow("restart") << 1 << true << true << true << 0 << 1 << QString();
    QTest::newRow("cancel") << 2 << true << true << false << 0 << 0 << QString();
    QTest::newRow("power off not allowed") << 0 << false << true << false << 0 << 0
                                           << QStringLiteral("系统现在不允许关机!");
    QTest::newRow("restart not allowed") << 1 << false << true << false << 0 << 0
                                         << QStringLiteral("系统现在不允许重新启动!");
    QTest::newRow("power off refused") << 0 << true << false << false << 1 << 0
                                       << QStringLiteral("系统现在不允许关机!");
}

void TestModuleWindow::exitShutdown()
{
    QFETCH(int, choice);
    QFETCH(bool, allow);
    QFETCH(bool, accept);
    QFETCH(bool, closed);
    QFETCH(int, powerOffs);
    QFETCH(int, reboots);
    QFETCH(QString, refusal);
    // Shutdown mode is turned off right after ExitProgram and before any check. A failing QCOMPARE
    // returns early, so this way later tests never inherit the mode.
    useShutdownMode(m_root.filePath(QStringLiteral("config")), true);
    m_power.allow = allow;
    m_power.accept = accept;
    // The question comes in any module.
    QRXSwitchHelper::Instance()->SetCurrentModuleName(QStringLiteral("home"));
    QRXWindow window;
    window.show();

    ModalBoxWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Ok);
    // The dialog's buttons are clicked by their index in findChildren order.
    watcher.answerDialog([choice](QDialog* dialog) {
        QList<QRXButton*> buttons = dialog->findChildren<QRXButton*>();
        QTest::mouseClick(buttons.at(choice), Qt::LeftButton);
    });
    if (!refusal.isEmpty())
        watcher.answerMessageBox(QMessageBox::Ok);
    window.ExitProgram();
    useShutdownMode(QString(), false);

    // A pending count of 0 means every queued answer was used, so no expected box was skipped.
    QCOMPARE(watcher.pending(), 0);
    QCOMPARE(watcher.seen().first().text,
             QStringLiteral("您确认退出诊断吗? 退出诊断后,请别忘记从车上取回OBD接头!"));
    QCOMPARE(watcher.seen().at(1).className, QStringLiteral("QRXSystemShutdown"));
    if (!refusal.isEmpty())
        QCOMPARE(watcher.seen().at(2).text, refusal);
    QCOMPARE(window.isVisible(), !closed);
    QCOMPARE(m_power.powerOffs, powerOffs);
    QCOMPARE(m_power.reboots, reboots);
}

// Status values are bit flags. Known bits are joined with "; " from the lowest bit up. Bits
// without a text are gathered into one hex text, so 0x0210 gives the 0x0200 text followed by the
// text for 0x0010. A failing state, init or font stops the job before drawing, while a failing
// draw happens after drawing.
void TestModuleWindow::printStatus_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("init");
    QTest::addColumn<int>("font");
    QTest::addColumn<int>("draw");
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<QString>("text");
    QTest::newRow("success") << 0 << 0 << 0 << 0 << true << QString();
    QTest::newRow("no paper") << 0x0004 << 0 << 0 << 0 << false << QStringLiteral("缺纸/无纸");
    QTest::newRow("no printer at init") << 0 << 0x0100 << 0 << 0 << false
                                        << QStringLiteral("无法识别硬件/打印机不存在");
    QTest::newRow("font") << 0 << 0 << 0x1000 << 0 << false << QStringLiteral("数据错误");
    QTest::newRow("draw fails") << 0 << 0 << 0 << 0x0400 << true << QStringLiteral("通信失败");
    QTest::newRow("two bits") << 0x0003 << 0 << 0 << 0 << false << QStringLiteral("卡纸; 纸将尽");
    QTest::newRow("bits without text") << 0 << 0 << 0 << 0x0030 << true
                                       << QStringLiteral("未知的打印机状态(0x0030)");
    QTest::newRow("known and unknown") << 0x0210 << 0 << 0 << 0 << false
                                       << QStringLiteral("打印机正忙/等待超时; 未知的打印机状态(0x0010)");
    const QStringList texts = { "卡纸", "纸将尽", "缺纸/无纸", "手柄抬起", "打印机过热", "无法识别硬件/打印机不存在",
                                "打印机正忙/等待超时", "通信失败", "无应答", "数据错误", "正在读取打印机状态",
                                "关闭电源失败(新主板)", "打开电源失败(新主板)" };
    const QList<int> codes = { 0x0001, 0x0002, 0x0004, 0x0008, 0x0080, 0x0100, 0x0200,
                               0x0400, 0x0800, 0x1000, 0x2000, 0x4000, 0x8000 };
    // One row for each single bit that has a text. Bits 0x0010 to 0x0040 have none, which the hex
    // rows above cover.
    for (int i = 0; i < codes.size(); ++i)
        QTest::addRow("state 0x%04x", codes.at(i)) << codes.at(i) << 0 << 0 << 0 << false << texts.at(i);
}

void TestModuleWindow::printStatus()
{
    QFETCH(int, state);
    QFETCH(int, init);
    QFETCH(int, font);
    QFETCH(int, draw);
    QFETCH(bool, drawn);
    QFETCH(QString, text);
    g_script->state = state;
    g_script->init = init;
    g_script->font = font;
    DrawingWindow window;
    window.answer = draw;
    QSignalSpy starts(&window, &QRXWindow::PrintStart);
    QSignalSpy finishes(&window, &QRXWindow::PrintFinish);
    window.Print();
    QVERIFY(finishes.wait(60000));
    QCOMPARE(starts.size(), 1);
    QCOMPARE(finishes.first().first().toString(), text);
    QCOMPARE(window.draws.loadAcquire(), drawn ? 1 : 0);
    // GetErrDescription maps a state the same way as the finish text, and gives an empty string
    // for 0.
    QCOMPARE(threadOf(&window)->GetErrDescription(state), state ? text : QString());
    if (drawn)
        QCOMPARE(window.fontName, QStringLiteral("微软雅黑"));
}

// A Print call while a job is held in init starts nothing: one start, one finish and a single
// state read. Once the thread has ended, Print runs again on the same library object.
void TestModuleWindow::printTwiceStartsOnce()
{
    g_script->holdInit = true;
    DrawingWindow window;
    QSignalSpy starts(&window, &QRXWindow::PrintStart);
    QSignalSpy finishes(&window, &QRXWindow::PrintFinish);
    window.Print();
    // Waiting on entered makes sure the first job is inside init before the second Print call.
    g_script->entered.acquire();
    window.Print();
    g_script->gate.release();
    QVERIFY(finishes.wait(60000));
    // The thread must have finished before the later job, so that job starts a new run.
    QTRY_VERIFY_WITH_TIMEOUT(threadOf(&window)->isFinished(), 60000);
    QCoreApplication::processEvents();
    QCOMPARE(starts.size(), 1);
    QCOMPARE(finishes.size(), 1);
    QCOMPARE(g_script->stateCalls.loadAcquire(), 1);

    // A later job runs again, on the same printing library.
    g_script->holdInit = false;
    Pressbay* library = &threadOf(&window)->GetPressbay();
    window.Print();
    QVERIFY(finishes.wait(60000));
    QCOMPARE(starts.size(), 2);
    QCOMPARE(&threadOf(&window)->GetPressbay(), library);
}

// A clean window also draws, and reports the status its PrintDraw returns. A thread owned by a
// plain QObject prepares the printer and finishes with an empty text without drawing, so verticals
// reaches 2 across both jobs.
void TestModuleWindow::printCleanAndForeign()
{
    DrawingCleanWindow clean;
    QSignalSpy finishes(&clean, &QRXCleanWindow::PrintFinish);
    clean.Print();
    QVERIFY(finishes.wait(60000));
    QCOMPARE(finishes.first().first().toString(), QStringLiteral("无应答"));
    QCOMPARE(clean.draws.loadAcquire(), 1);

    // Any other owner: the printer is prepared, nothing is drawn.
    QObject owner;
    PrintThread thread(&owner);
    QSignalSpy done(&thread, &PrintThread::PrintFinish);
    thread.start();
    QVERIFY(done.wait(60000));
    QCOMPARE(done.first().first().toString(), QString());
    QCOMPARE(g_script->verticals.loadAcquire(), 2);
}

// Exiting while a job runs shows one box in place of the exit question, and the window stays open.
// The gate is then released so the job finishes before the window is destroyed.
void TestModuleWindow::exitWhilePrinting()
{
    g_script->holdInit = true;
    QRXSwitchHelper::Instance()->SetCurrentModuleName(QStringLiteral("diagnostic"));
    DrawingWindow window;
    window.show();
    QSignalSpy finishes(&window, &QRXWindow::PrintFinish);
    window.Print();
    g_script->entered.acquire();

    ModalBoxWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Ok);
    window.ExitProgram();
    QCOMPARE(watcher.seen().size(), 1);
    QCOMPARE(watcher.seen().first().title, QRXGlobalConfig::GetModuleText(QStringLiteral("diagnostic")));
    QCOMPARE(watcher.seen().first().text, QStringLiteral("正在打印，请完成打印后再退出!"));
    QVERIFY(window.isVisible());

    g_script->gate.release();
    QVERIFY(finishes.wait(60000));
}

// Deleting the window while its job is held in init sets the job's stop flag. The job then emits
// no finish and never draws, although it did prepare the printer once.
void TestModuleWindow::destroyedWhileJobWaits()
{
    g_script->holdInit = true;
    DrawingWindow* window = new DrawingWindow;
    QSignalSpy finishes(window, &QRXWindow::PrintFinish);
    PrintThread* thread = threadOf(window);
    window->Print();
    g_script->entered.acquire();

    // Let the job go on only once the window has asked it to stop.
    PrintThreadPrivate* priv = PeekThread::of(thread);
    // A plain std::thread polls stop under the same mutex the private data uses. It opens the gate
    // only once stop is set, so the job leaves init already told to stop.
    std::thread releaser([priv] {
        for (;;) {
            priv->mutex.lock();
            const bool stop = priv->stop;
            priv->mutex.unlock();
            if (stop)
                break;
            QThread::yieldCurrentThread();
        }
        g_script->gate.release();
    });
    delete window;
    releaser.join();
    // Delivers any queued finish signal before it is counted.
    QCoreApplication::processEvents();
    QCOMPARE(finishes.size(), 0);
    // Prepared, but never drawn.
    QCOMPARE(g_script->verticals.loadAcquire(), 1);
    QCOMPARE(g_draws.loadAcquire(), 0);
}

QTEST_MAIN(TestModuleWindow)
#include "tst_modulewindow.moc"
