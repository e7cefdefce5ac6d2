#ifndef QRXGLOBALCONFIG_H
#define QRXGLOBALCONFIG_H

#include "rxglobal.h"

#include <QString>

// Static configuration facade of the library.
class RXWIDGETS_EXPORT QRXGlobalConfig
{
public:
    // Joins two parts of a Windows path with one "\"; every "/" becomes "\".
    static QString CombinePath(QString first, QString second);

private:
    QRXGlobalConfig() = delete;
};

#endif
