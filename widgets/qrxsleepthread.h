#ifndef QRXSLEEPTHREAD_H
#define QRXSLEEPTHREAD_H

#include "rxglobal.h"

#include <QThread>

// Makes QThread's sleep functions callable from anywhere; the object need
// not be created or started to use them.
class RXWIDGETS_EXPORT QRXSleepThread : public QThread
{
    Q_OBJECT
public:
    QRXSleepThread();
    virtual ~QRXSleepThread();

    static void sleep(long seconds);
    static void msleep(long milliseconds);
    static void usleep(long microseconds);

private:
    void run() override;
};

#endif
