/*
 * Maps module ids to module names from a fixed table and uses the names for three jobs: launching
 * a module's program from the root path, detecting at start-up that a module already runs and
 * passing its command line to that running instance, and titling a module's window while giving it
 * an endpoint for raise and hide requests. The helper is a singleton made on first use and deleted
 * by a static cleaner object at program end. The current module name and id are plain state, set
 * by FindInstance or by the setters.
 */
#include "qrxswitchhelper.h"

#include "qrxglobalconfig.h"
#include "qrxnativewindowhelper.h"

#include "processlauncher.h"
#include "singleinstancelock.h"
#include "windowendpoint.h"
#include "windowsystem.h"
#include "winpath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QPointer>
#include <QWidget>

struct QRXSwitchHelperPrivate
{
    QRXSwitchHelper* q_ptr = nullptr;
    QMap<int, QString> modules;
    QString currentModuleName;
    int currentModuleId = 0;
};

namespace {

// Each row pairs a decimal id string with a module name; an id that is not listed has no module.
const char* const ModuleTable[][2] = {
    { "1", "home" },          { "3", "help" },          { "4", "update" },
    { "5", "mailbox" },       { "6", "newscenter" },    { "8", "controlpanel" },
    { "9", "wifi" },          { "10", "bluetooth" },    { "11", "diagnostic" },
    { "12", "oscilloscope" }, { "13", "ignition" },     { "14", "sensor" },
    { "15", "multimeter" },   { "16", "alignment" },    { "17", "repairhelp" },
    { "18", "batterytest" },  { "19", "quicksearch" },  { "20", "sms" },
    { "21", "netmgrsrv" },    { "22", "historydataio" }, { "23", "setup" },
    { "24", "webbrowser" },   { "31", "imgmanager" },   { "32", "forum" },
    { "35", "manaualupdate" }, { "36", "mydata" },      { "37", "diagnosticstore" },
    { "38", "photograph" },   { "39", "video" },        { "40", "tools" },
    { "41", "endoscopy" },    { "42", "feedback" },     { "43", "g3" },
    { "44", "wlan" },         { "45", "udiskupdate" },  { "46", "motherboardsn" },
    { "47", "cc" },           { "48", "remotecontrol" },
};

// Joined with the module name, this forms both the window title and the lock name.
const QString TitlePrefix = QStringLiteral("orbel_");

// The library's root path, where the module programs live. Before there is
// an application object, the folder of the running program.
QString ModuleRootPath()
{
    // With an application object, the configured root path is used.
    if (QCoreApplication::instance())
        return QRXGlobalConfig::GetRootPath();
    // On Linux, /proc/self/exe links to the running program; when it cannot be resolved the path
    // is empty and the working directory is used instead.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return exe.isEmpty() ? QDir::currentPath() : QFileInfo(exe).path();
}

} // namespace

const char* const QRXSwitchHelper::EndpointObjectName = "qrx_window_endpoint";

QRXSwitchHelper* QRXSwitchHelper::instance = nullptr;
// A static object whose destructor deletes the singleton when the program ends.
QRXSwitchHelper::Cleaner QRXSwitchHelper::clr;

QRXSwitchHelper::Cleaner::~Cleaner()
{
    delete QRXSwitchHelper::instance;
    QRXSwitchHelper::instance = nullptr;
}

// Creates the helper on the first call; later calls return the same object until the cleaner
// deletes it.
QRXSwitchHelper* QRXSwitchHelper::Instance()
{
    if (!instance)
        instance = new QRXSwitchHelper;
    return instance;
}

QRXSwitchHelper::QRXSwitchHelper()
    : d_ptr(new QRXSwitchHelperPrivate)
{
    // Each id string is converted to an int key, so "12" becomes key 12.
    for (const auto& row : ModuleTable)
        d_ptr->modules.insert(QByteArray(row[0]).toInt(), QString::fromLatin1(row[1]));
    d_ptr->currentModuleName.clear();
    d_ptr->q_ptr = this;
}

QRXSwitchHelper::~QRXSwitchHelper()
{
    delete d_ptr;
}

QString QRXSwitchHelper::ModuleName(int moduleId)
{
    // An id without a module reads as an empty name (and stays in the map so).
    return d_ptr->modules[moduleId];
}

bool QRXSwitchHelper::SwitchWindow(int moduleId, const QStringList& arguments)
{
    // An unknown id gives an empty name and returns false before anything is launched.
    const QString name = ModuleName(moduleId);
    if (name.isEmpty())
        return false;
    // The home module, matched regardless of case, runs under its own program name; every other
    // module's program carries the module name.
    const QString program = name.toLower() == QLatin1String("home") ? QStringLiteral("orbelmain") : name;
    return CreateMyProcess(QRXGlobalConfig::CombinePath(ModuleRootPath(), program), arguments);
}

bool QRXSwitchHelper::CreateMyProcess(const QString& pathWithoutExtension, const QStringList& arguments)
{
    // Appends ".exe" and turns the path into native form before ProcessLauncher::start, whose
    // result is returned.
    const QString program = WinPath::toNative(pathWithoutExtension + QStringLiteral(".exe"));
    return ProcessLauncher::start(program, arguments);
}

bool QRXSwitchHelper::FindInstance(int argc, char* argv[], int moduleId, void (*callback)())
{
    const QString name = ModuleName(moduleId);
    // The id is stored even when it has no module, while the name is stored only for a known
    // module.
    d_ptr->currentModuleId = moduleId;
    if (name.isEmpty())
        return false;
    d_ptr->currentModuleName = name;

    // This one string serves as the lock name, as the window title searched for, and as the title
    // SetWindowTitle gives.
    const QString title = TitlePrefix + name;
    // A first instance keeps the lock until it ends: it marks the module as running.
    if (SingleInstanceLock::acquireForProcess(title) != SingleInstanceLock::AlreadyHeld)
        return false;

    // Reached only when another holder has the lock: its window is looked up, brought to the
    // foreground and sent a status message carrying the module id and 1.
    QRXNativeWindowHelper* native = QRXNativeWindowHelper::Instance();
    const WindowHandle window = native->FindWindowW(title);
    if (!window.isNull()) {
        native->SetWindowForeground(window);
        native->PostStatusBarMessage(moduleId, 1);
        // The arguments are sent only when there is more than the program path; for argc 2 the
        // buffer reads path, zero, argument, zero.
        if (argc > 1 && argv) {
            // Every argument with its terminating zero, the program path first.
            QByteArray commandLine;
            for (int i = 0; i < argc; ++i) {
                if (argv[i])
                    commandLine.append(argv[i]);
                commandLine.append('\0');
            }
            WindowSystem::sendCopyData(window, 0, 0, commandLine);
        }
    }
    // The callback runs whether or not the window was found, and true tells the caller the module
    // is already held by another instance.
    if (callback)
        callback();
    return true;
}

bool QRXSwitchHelper::SetWindowTitle(QWidget* window, int moduleId)
{
    const QString name = ModuleName(moduleId);
    // A null window or an unknown id returns false without touching the window.
    if (name.isEmpty() || !window)
        return false;
    const QString title = TitlePrefix + name;
    window->setWindowTitle(title);

    // The endpoint is looked up among direct children by its fixed object name, so repeated calls
    // reuse one endpoint and connect its signals only once.
    WindowEndpoint* endpoint = window->findChild<WindowEndpoint*>(QLatin1String(EndpointObjectName), Qt::FindDirectChildrenOnly);
    if (!endpoint) {
        endpoint = new WindowEndpoint(window);
        endpoint->setObjectName(QLatin1String(EndpointObjectName));
        // The lambdas check a QPointer, so once the window is gone they do nothing.
        QPointer<QWidget> target(window);
        QObject::connect(endpoint, &WindowEndpoint::raiseRequested, window, [target] {
            if (!target)
                return;
            // showNormal leaves a minimized or maximized state before the window is raised and
            // activated.
            target->showNormal();
            target->raise();
            target->activateWindow();
        });
        QObject::connect(endpoint, &WindowEndpoint::hideRequested, window, [target] {
            if (target && target->isVisible())
                target->hide();
        });
    }
    // Another live window with this title keeps it; ours is then only titled.
    if (endpoint->title() != title)
        endpoint->listen(title);
    return true;
}

// Replaces the name FindInstance stored; neither setter checks the value against the module map.
void QRXSwitchHelper::SetCurrentModuleName(QString name)
{
    d_ptr->currentModuleName = name;
}

QString QRXSwitchHelper::GetCurrentModuleName()
{
    return d_ptr->currentModuleName;
}

void QRXSwitchHelper::SetCurrentModuleId(int id)
{
    d_ptr->currentModuleId = id;
}

int QRXSwitchHelper::GetCurrentModuleId()
{
    return d_ptr->currentModuleId;
}
