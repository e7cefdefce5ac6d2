#ifndef QRXCLEANWINDOW_P_H
#define QRXCLEANWINDOW_P_H

#include "qrxcleanwindow.h"

class QRXFunctionProcess;

class RXWIDGETS_TEST_EXPORT QRXCleanWindowPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXCleanWindow)
public:
    QRXCleanWindowPrivate();
    // Deletes the printing thread, which waits for a running job.
    ~QRXCleanWindowPrivate() override;

    void init();

    QString helpUrl;
    QRXFunctionProcess* functionProcess = nullptr;
    PrintThread* printThread = nullptr;
};

#endif
