/*
 * Private state of the shutdown dialog, which adds only the init step that builds its contents.
 */
#ifndef QRXSYSTEMSHUTDOWN_P_H
#define QRXSYSTEMSHUTDOWN_P_H

#include "qrxdialog_p.h"
#include "qrxsystemshutdown.h"

class QRXSystemShutdownPrivate : public QRXDialogPrivate
{
    QRX_DECLARE_PUBLIC(QRXSystemShutdown)
public:
    QRXSystemShutdownPrivate();
    ~QRXSystemShutdownPrivate() override;

    void init();
};

#endif
