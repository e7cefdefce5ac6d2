#ifndef QRXSYSTEMSHUTDOWN_H
#define QRXSYSTEMSHUTDOWN_H

#include "qrxdialog.h"

class QRXSystemShutdownPrivate;

// The power-off choice shown when a module program exits: power off,
// restart or cancel, reported as exec()'s result 0, 1 or 2. The dialog
// itself never powers off or restarts anything. Internal to the library.
class QRXSystemShutdown : public QRXDialog
{
    Q_OBJECT
public:
    enum Result { PowerOff = 0, Restart = 1, Cancel = 2 };

    explicit QRXSystemShutdown(QWidget* parent);
    virtual ~QRXSystemShutdown();

protected:
    QRXSystemShutdown(QRXSystemShutdownPrivate& dd, QWidget* parent);

protected slots:
    void OnShutdwonClicked();
    void OnRebootClicked();
    void OnCancelClicked();

private:
    QRX_DECLARE_PRIVATE(QRXSystemShutdown)
    Q_DISABLE_COPY(QRXSystemShutdown)
};

#endif
