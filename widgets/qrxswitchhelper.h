#ifndef QRXSWITCHHELPER_H
#define QRXSWITCHHELPER_H

#include "rxglobal.h"

#include <QString>
#include <QStringList>

class QWidget;
struct QRXSwitchHelperPrivate;

// Process-wide knowledge of the suite's module programs: their ids and
// names, starting one, keeping each to one running instance, and the window
// title ("orbel_" + module name) by which the others find a module's window.
class RXWIDGETS_EXPORT QRXSwitchHelper
{
public:
    static QRXSwitchHelper* Instance();

    // Starts the module's program below the library's root path; false for
    // an unknown id or when the program cannot be started.
    bool SwitchWindow(int moduleId, const QStringList& arguments);
    // Starts pathWithoutExtension + ".exe" with the arguments.
    bool CreateMyProcess(const QString& pathWithoutExtension, const QStringList& arguments);
    // At a module's start: true when another instance already runs, which
    // then has been brought forward and handed this command line (when it
    // has more than the program path); callback runs in that case.
    bool FindInstance(int argc, char* argv[], int moduleId, void (*callback)());
    // Titles the window "orbel_" + module name and makes it findable under
    // that title; false for an unknown id.
    bool SetWindowTitle(QWidget* window, int moduleId);

    void SetCurrentModuleName(QString name);
    QString GetCurrentModuleName();
    void SetCurrentModuleId(int id);
    int GetCurrentModuleId();

    // Deletes the singleton when the library unloads.
    class RXWIDGETS_EXPORT Cleaner
    {
    public:
        ~Cleaner();
    };

    // Object name of the window's message endpoint that SetWindowTitle adds
    // (its copyDataReceived carries a forwarded command line).
    static const char* const EndpointObjectName;

private:
    QRXSwitchHelper();
    ~QRXSwitchHelper();
    QRXSwitchHelper(const QRXSwitchHelper&) = delete;
    QRXSwitchHelper& operator=(const QRXSwitchHelper&) = delete;

    QString ModuleName(int moduleId);

    static QRXSwitchHelper* instance;
    static Cleaner clr;
    QRXSwitchHelperPrivate* d_ptr;
};

#endif
