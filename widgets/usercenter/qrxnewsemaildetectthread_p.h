#ifndef QRXNEWSEMAILDETECTTHREAD_P_H
#define QRXNEWSEMAILDETECTTHREAD_P_H

#include "qrxnewsemaildetectthread.h"

#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class QRXSettings;
struct soap;

// One poll: 0 with the count, 1 when the login expired, -1 on any other
// failure (count untouched).
RXWIDGETS_TEST_EXPORT int RequestNewMessageCount(const QString& address, int& count);

class RXWIDGETS_TEST_EXPORT QRXNewsEmailDetectThreadPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXNewsEmailDetectThread)
public:
    QRXNewsEmailDetectThreadPrivate();
    ~QRXNewsEmailDetectThreadPrivate() override;

    void init();
    QString MessageServiceUrl(QRXSettings* settings);
    static bool IsSessionExpired(struct soap* soap);
    static void ReleaseSoapContext(struct soap* soap);
    // Waits the interval (at least a second) unless a pause or the
    // destructor wakes it.
    void Sleep();

    quint32 interval = 0;
    QMutex mutex;
    QWaitCondition wake;
    std::atomic<bool> pauseFlag{false};
    std::unique_ptr<QRXSettings> settings;
};

#endif
