#ifndef RXMODULEWINDOW_H
#define RXMODULEWINDOW_H

#include <QString>

class PrintThread;
class QObject;
class QRXFunctionProcess;
class QWidget;

// What the two module windows share: the look, the actions and the
// printing thread's life.
namespace RxModuleWindow {

// Size, style sheet, palette and font of the configuration.
void SetUp(QWidget* window);
// The printing thread and the action object, children of the window.
void CreateServices(QWidget* window, QRXFunctionProcess** process, PrintThread** thread);
void Paint(QWidget* window);
void ExitProgram(QWidget* window, PrintThread* thread, QRXFunctionProcess* process);
void StartPrinting(PrintThread* thread);
// The sending object's name; false when there is no sender.
bool SenderName(QObject* sender, QString* name);
// At the window's end: the thread reports to nobody any more.
void EndPrinting(PrintThread* thread);

} // namespace RxModuleWindow

#endif
