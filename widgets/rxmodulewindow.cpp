/*
 * Free functions a module window calls on itself: SetUp applies the configured size, style sheet,
 * palette and font; CreateServices makes its print thread and action object; Paint fills it with
 * the palette's background. ExitProgram and StartPrinting act on whether the thread is running,
 * and EndPrinting is the last call, cutting the thread's links when the window ends.
 */
#include "rxmodulewindow.h"

#include "qrxconfig.h"
#include "qrxfunctionprocess.h"
#include "qrxglobalconfig.h"
#include "qrxmessagebox.h"
#include "qrxprintthread.h"
#include "qrxswitchhelper.h"

#include <QCoreApplication>
#include <QPainter>
#include <QWidget>

namespace {

// One colour serves both the palette's window brush and Paint's fill, so the two always match.
const QColor Background(22, 34, 48, 255);

} // namespace

void RxModuleWindow::SetUp(QWidget* window)
{
    QRXConfig* config = QRXConfig::Instance();
    const MainStruct main = config->GetMainConfig();
    window->setGeometry(0, 0, main.width, main.height);
    window->setStyleSheet(config->GetStyleSheet());
    QPalette palette = window->palette();
    palette.setBrush(QPalette::Window, QBrush(Background, Qt::SolidPattern));
    // An invalid configured colour leaves the style's text colours in place.
    if (main.color.isValid()) {
        palette.setColor(QPalette::WindowText, main.color);
        palette.setColor(QPalette::ButtonText, main.color);
    }
    window->setPalette(palette);
    window->setFont(main.font);
}

void RxModuleWindow::CreateServiceObjects(QWidget* window, QRXFunctionProcess** process, PrintThread** thread)
{
    *process = new QRXFunctionProcess(window);
    *thread = new PrintThread(window);
}

void RxModuleWindow::CreateServices(QWidget* window, QRXFunctionProcess** process, PrintThread** thread)
{
    CreateServiceObjects(window, process, thread);
    // By name: any widget declaring these signals may come here.
    QObject::connect(*thread, SIGNAL(PrintStart()), window, SIGNAL(PrintStart()));
    QObject::connect(*thread, SIGNAL(PrintFinish(QString)), window, SIGNAL(PrintFinish(QString)));
    QObject::connect(*thread, SIGNAL(PrintReport(QString)), window, SIGNAL(PrintReport(QString)));
}

void RxModuleWindow::Paint(QWidget* window)
{
    QPainter painter(window);
    painter.fillRect(window->rect(), QBrush(Background, Qt::SolidPattern));
}

void RxModuleWindow::ExitProgram(QWidget* window, PrintThread* thread, QRXFunctionProcess* process)
{
    // While the thread prints, exit is refused: an information box titled with the current
    // module's text is shown, and the process is not asked to exit.
    if (thread->isRunning()) {
        QRXMessageBox::information(
            window, QRXGlobalConfig::GetModuleText(QRXSwitchHelper::Instance()->GetCurrentModuleName()),
            QCoreApplication::translate("public", "正在打印，请完成打印后再退出!"), QRXMessageBox::Ok,
            QRXMessageBox::NoButton);
        return;
    }
    process->ExitProgram(window);
}

void RxModuleWindow::StartPrinting(PrintThread* thread)
{
    // A request while printing already runs is dropped, not queued.
    if (!thread->isRunning())
        thread->start();
}

bool RxModuleWindow::SenderName(QObject* sender, QString* name)
{
    if (!sender)
        return false;
    *name = sender->objectName();
    return true;
}

void RxModuleWindow::EndPrinting(PrintThread* thread)
{
    // With no arguments, disconnect drops every link from the thread, including those
    // CreateServices made.
    thread->disconnect();
}
