#ifndef QRXUSERINFORMATION_P_H
#define QRXUSERINFORMATION_P_H

#include "qrxuserinformation.h"

#include <QMutex>
#include <QThreadStorage>

#include <memory>

class QRXSettings;

class QRXUserInformationPrivate
{
public:
    explicit QRXUserInformationPrivate(QRXUserInformation* q) : q_ptr(q) {}

    // The calling thread's store connection (a Qt SQL connection belongs to
    // the thread that made it), opened on first use and kept.
    QRXSettings* settings();

    QRXUserInformation* q_ptr;
    QMutex venderLock;
    std::unique_ptr<QRXUserInformation::VenderInformation> vender;
    QThreadStorage<QRXSettings*> perThread;
};

#endif
