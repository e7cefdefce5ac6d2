/*
 * Declares the native window helper's private half, which holds only a pointer back to its public
 * owner.
 */
#ifndef QRXNATIVEWINDOWHELPER_P_H
#define QRXNATIVEWINDOWHELPER_P_H

#include "qrxbaseobject.h"

class QRXNativeWindowHelper;

class QRXNativeWindowHelperPrivate : public QRXBaseObjectPrivate
{
public:
    QRXNativeWindowHelperPrivate();
    ~QRXNativeWindowHelperPrivate() override;

    QRXNativeWindowHelper* owner;
};

#endif
