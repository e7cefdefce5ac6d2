#ifndef RXMODULEWINDOW_H
#define RXMODULEWINDOW_H

#include "qrxprintthread.h"

#include <QObject>
#include <QString>

class QRXFunctionProcess;
class QWidget;

// What the two module windows share: the look, the actions and the
// printing thread's life.
namespace RxModuleWindow {

// Size, style sheet, palette and font of the configuration.
void SetUp(QWidget* window);
// The printing thread and the action object, children of the window. The
// thread's reports go out as the window's signals of the same names, found by
// name here since the window's class is not known.
void CreateServices(QWidget* window, QRXFunctionProcess** process, PrintThread** thread);
// The same two objects, without any link.
void CreateServiceObjects(QWidget* window, QRXFunctionProcess** process, PrintThread** thread);
// The same for a window class declaring those signals, its links checked when
// compiled; chosen over the one above for such a window.
template <typename Window>
void CreateServices(Window* window, QRXFunctionProcess** process, PrintThread** thread)
{
    CreateServiceObjects(window, process, thread);
    QObject::connect(*thread, &PrintThread::PrintStart, window, &Window::PrintStart);
    QObject::connect(*thread, &PrintThread::PrintFinish, window, &Window::PrintFinish);
    QObject::connect(*thread, &PrintThread::PrintReport, window, &Window::PrintReport);
}
void Paint(QWidget* window);
void ExitProgram(QWidget* window, PrintThread* thread, QRXFunctionProcess* process);
void StartPrinting(PrintThread* thread);
// The sending object's name; false when there is no sender.
bool SenderName(QObject* sender, QString* name);
// At the window's end: the thread reports to nobody any more.
void EndPrinting(PrintThread* thread);

} // namespace RxModuleWindow

#endif
