#ifndef QRXNEWSEMAILDETECTTHREAD_H
#define QRXNEWSEMAILDETECTTHREAD_H

#include "qrxbaseobject.h"

#include <QThread>

class QRXNewsEmailDetectThreadPrivate;

// Asks the message service at a fixed interval how many new messages the
// signed-in account has, logging in again from the stored values when the
// login has expired. The owner deletes it (never from its own thread).
class RXWIDGETS_EXPORT QRXNewsEmailDetectThread : public QThread, public QRXBaseObject
{
    Q_OBJECT
public:
    // Starts polling at once.
    explicit QRXNewsEmailDetectThread(unsigned long interval);
    virtual ~QRXNewsEmailDetectThread();

    // true ends the loop at its next check (and cuts its sleep short);
    // false starts the thread again when it is not running.
    void SetPause(bool pause);

signals:
    // state 0: newMailCount new messages; 2: the login expired and the
    // automatic login failed; -1: the request failed.
    void ReportNesEmailDetectState(int state, int newMailCount);

protected:
    explicit QRXNewsEmailDetectThread(QRXNewsEmailDetectThreadPrivate& dd);
    void run() override;

private:
    QRX_DECLARE_PRIVATE(QRXNewsEmailDetectThread)
    Q_DISABLE_COPY(QRXNewsEmailDetectThread)
};

#endif
