#ifndef QRXPRINTTHREAD_P_H
#define QRXPRINTTHREAD_P_H

#include "qrxprintthread.h"

#include <QMap>
#include <QMutex>

class RXWIDGETS_TEST_EXPORT PrintThreadPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(PrintThread)
public:
    PrintThreadPrivate();
    ~PrintThreadPrivate() override;

    void init();
    // Creates the printing library on first use, under the mutex: run() and
    // GetPressbay() may race for it.
    Pressbay& Library();
    QString Description(int code) const;

    bool stop = false;
    QMutex mutex;
    Pressbay* pressbay = nullptr;
    // Filled once by the constructor, only read afterwards (from both threads).
    QMap<int, QString> statusTexts;
};

#endif
