/*
 * Private state of QRXWindow: pointers to its three bars and two services, null until init creates
 * them, and the help URL the public accessors read and write.
 */
#ifndef QRXWINDOW_P_H
#define QRXWINDOW_P_H

#include "qrxwindow.h"

class QRXFunctionProcess;

class RXWIDGETS_TEST_EXPORT QRXWindowPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXWindow)
public:
    QRXWindowPrivate();
    // Deletes the printing thread, which waits for a running job.
    ~QRXWindowPrivate() override;

    void init();

    QRXTitleBar* titleBar = nullptr;
    QRXToolBar* toolBar = nullptr;
    QRXBottomBar* bottomBar = nullptr;
    QRXFunctionProcess* functionProcess = nullptr;
    PrintThread* printThread = nullptr;
    QString helpUrl;
};

#endif
