/*
 * Carries out the standard window actions for the window that is this object's parent. ExitProgram
 * closes every top-level window. When the misc setting shutdownForExitprogram is 1, it first asks
 * for confirmation and then for a power-off or restart through a shutdown dialog. CreateMyProcess
 * looks a module name up in the configured function list and asks the switch helper to change to
 * it, and AppVersion shows the current module's version file. Help and Print do nothing, and
 * Desktop calls two methods of the native window helper.
 */
#include "qrxfunctionprocess.h"

#include "powercontrol.h"
#include "qrxcleanwindow.h"
#include "qrxconfig.h"
#include "qrxglobalconfig.h"
#include "qrxmessagebox.h"
#include "qrxnativewindowhelper.h"
#include "qrxswitchhelper.h"
#include "qrxsystemshutdown.h"
#include "qrxwindow.h"
#include "winpath.h"

#include <QApplication>
#include <QFileInfo>
#include <QScopedPointer>

namespace {

// Translates in the shared "public" context, so the texts marked with QT_TRANSLATE_NOOP below are
// looked up there at run time.
QString pub(const char* source)
{
    return QCoreApplication::translate("public", source);
}

void closeAllWindows()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        w->close();
}

// Only a Cancel result aborts; any other result from the box counts as confirmed.
bool confirmLeavingDiagnosis(QWidget* parent)
{
    return QRXMessageBox::information(parent, QRXGlobalConfig::GetModuleText(QStringLiteral("diagnostic")),
                                      pub(QT_TRANSLATE_NOOP("public", "您确认退出诊断吗? 退出诊断后,请别忘记从车上取回OBD接头!")),
                                      QRXMessageBox::Ok | QRXMessageBox::Cancel, QRXMessageBox::Ok)
        != QRXMessageBox::Cancel;
}

} // namespace

QRXFunctionProcess::QRXFunctionProcess(QObject* parent)
    : QObject(parent)
{
}

QRXFunctionProcess::~QRXFunctionProcess() = default;

QWidget* QRXFunctionProcess::Window() const
{
    // Null when there is no parent or the parent is not a widget.
    return qobject_cast<QWidget*>(parent());
}

void QRXFunctionProcess::ExitProgram(QWidget* widget)
{
    bool numeric = false;
    // toInt reports whether the setting is numeric, so a missing or non-numeric value falls
    // through to the plain exit.
    const int mode = QRXConfig::Instance()->GetMiscConfig(QStringLiteral("shutdownForExitprogram")).toInt(&numeric);
    if (numeric && mode == 1) {
        if (!confirmLeavingDiagnosis(widget))
            return;
        QScopedPointer<QRXSystemShutdown> dialog(new QRXSystemShutdown(widget));
        const int result = dialog->exec();
        // Any other dialog result, such as cancelling the dialog, leaves the program running.
        if (result != QRXSystemShutdown::PowerOff && result != QRXSystemShutdown::Restart)
            return;
        // The windows close only once the system took the request; a refused
        // one leaves the program as it was.
        const bool powerOff = result == QRXSystemShutdown::PowerOff;
        const bool allowed = powerOff ? PowerControl::canPowerOff() : PowerControl::canReboot();
        QRXNativeWindowHelper* native = QRXNativeWindowHelper::Instance();
        if (allowed && (powerOff ? native->Shutdown() : native->Reboot())) {
            closeAllWindows();
            return;
        }
        QRXMessageBox::critical(widget, pub(QT_TRANSLATE_NOOP("public", "系统错误")),
                                powerOff ? pub(QT_TRANSLATE_NOOP("public", "系统现在不允许关机!")) : pub(QT_TRANSLATE_NOOP("public", "系统现在不允许重新启动!")),
                                QRXMessageBox::Ok, QRXMessageBox::NoButton);
        return;
    }

    // Outside the shutdown mode, only the diagnostic module, in any letter case, asks before
    // closing.
    if (QRXSwitchHelper::Instance()->GetCurrentModuleName().compare(QLatin1String("diagnostic"), Qt::CaseInsensitive) == 0
        && !confirmLeavingDiagnosis(widget))
        return;
    closeAllWindows();
}

void QRXFunctionProcess::Help()
{
}

void QRXFunctionProcess::Print()
{
}

void QRXFunctionProcess::Desktop(QString)
{
    QRXNativeWindowHelper* native = QRXNativeWindowHelper::Instance();
    native->HideForEnumWindows();
    native->PostStatusBarMessage(1, 1);
}

void QRXFunctionProcess::CreateMyProcess(QString functionName)
{
    QWidget* window = Window();
    if (functionName.isEmpty()) {
        QRXMessageBox::critical(window, pub(QT_TRANSLATE_NOOP("public", "配置错误")), pub(QT_TRANSLATE_NOOP("public", "确定模块名称拼写是否正确!")), QRXMessageBox::Ok,
                                QRXMessageBox::NoButton);
        return;
    }
    // Splits at the first underscore: "abc_def_g" gives name "abc" and second name "def_g", while
    // a name without an underscore has an empty second name.
    const int split = functionName.indexOf(QLatin1Char('_'));
    const QString name = split < 0 ? functionName : functionName.left(split);
    const QString secondName = split < 0 ? QString() : functionName.mid(split + 1);

    const QList<UsuallyFunction> records = QRXGlobalConfig::GetUsuallyFunctionList();
    const UsuallyFunction* record = nullptr;
    for (const UsuallyFunction& r : records) {
        if (r.name == name && r.secondName == secondName) {
            // Points into records, which lives until the method returns.
            record = &r;
            break;
        }
    }
    // A name with no matching record is dropped without a message.
    if (!record)
        return;

    QStringList arguments = record->arguments;
    // For help, the record's arguments are replaced by -showUrl and the parent window's help
    // address; the parent must be one of the two window types.
    if (name == QLatin1String("help")) {
        QString url;
        if (QRXWindow* w = qobject_cast<QRXWindow*>(parent())) {
            url = w->GetCurrentwindowHelpUrl();
        } else if (QRXCleanWindow* c = qobject_cast<QRXCleanWindow*>(parent())) {
            url = c->GetCurrentwindowHelpUrl();
        } else {
            QRXMessageBox::critical(window, pub(QT_TRANSLATE_NOOP("public", "系统错误")), pub(QT_TRANSLATE_NOOP("public", "未知错误!")), QRXMessageBox::Ok,
                                    QRXMessageBox::NoButton);
            return;
        }
        if (url.isEmpty()) {
            QRXMessageBox::information(window, pub(QT_TRANSLATE_NOOP("public", "系统错误")), pub(QT_TRANSLATE_NOOP("public", "请先设定该页面帮助文件路径")), QRXMessageBox::Ok,
                                       QRXMessageBox::NoButton);
            return;
        }
        arguments = QStringList() << QStringLiteral("-showUrl") << url;
    }

    // The switch goes by the record's id, and a failure reports the full module name along with
    // that id.
    if (!QRXSwitchHelper::Instance()->SwitchWindow(record->id, arguments)) {
        QRXMessageBox::critical(window, pub(QT_TRANSLATE_NOOP("public", "系统错误")),
                                pub(QT_TRANSLATE_NOOP("public", "进程%1(id:%2)切换失败!")).arg(functionName).arg(record->id),
                                QRXMessageBox::Ok, QRXMessageBox::NoButton);
    }
}

void QRXFunctionProcess::AppVersion()
{
    const QString module = QRXSwitchHelper::Instance()->GetCurrentModuleName();
    const QString file = QRXGlobalConfig::CombinePath(
        QRXGlobalConfig::CombinePath(QRXGlobalConfig::GetRootPath(), module), QStringLiteral("version.ini"));
    const QString moduleText = QRXGlobalConfig::GetModuleText(module);
    QString text;
    // Existence is checked on the native form of the path, while the message shows the path as it
    // was combined.
    if (QFileInfo::exists(WinPath::toNative(file))) {
        QString version;
        QString buildDate;
        QRXGlobalConfig::AnalysisVersionFile(file, version, buildDate);
        text = pub(QT_TRANSLATE_NOOP("public", "当前模块")) + QLatin1Char(':') + moduleText + QLatin1Char('\n') + pub(QT_TRANSLATE_NOOP("public", "版本号")) + QLatin1Char(':')
            + version + QLatin1Char('\n') + pub(QT_TRANSLATE_NOOP("public", "构建日期")) + QLatin1Char(':') + buildDate;
    } else {
        text = pub(QT_TRANSLATE_NOOP("public", "版本文件不存在!")) + QLatin1Char('\n') + pub(QT_TRANSLATE_NOOP("public", "查找路径为")) + QLatin1Char(':') + file
            + QLatin1Char('\n');
    }
    QRXMessageBox::information(Window(), moduleText, text, QRXMessageBox::Ok, QRXMessageBox::NoButton);
}
