#ifndef QRXFUNCTIONPROCESS_H
#define QRXFUNCTIONPROCESS_H

#include "rxglobal.h"

#include <QObject>
#include <QString>

class QWidget;

// The standard actions behind a module window's tool-bar buttons: leaving
// the program (with the shutdown dialog when configured), the desktop,
// starting or switching to another module, the module's version. A child of
// the window, whose boxes it shows. Internal to the library.
class RXWIDGETS_TEST_EXPORT QRXFunctionProcess : public QObject
{
    Q_OBJECT
public:
    explicit QRXFunctionProcess(QObject* parent);
    ~QRXFunctionProcess() override;

public slots:
    void ExitProgram(QWidget* widget);
    void Help();
    void Print();
    void Desktop(QString name);
    void CreateMyProcess(QString functionName);
    void AppVersion();

private:
    QWidget* Window() const;
};

#endif
