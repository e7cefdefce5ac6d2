#ifndef RXOVERLAY_H
#define RXOVERLAY_H

#include "qrxconfig.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSize>

// Size of the translucent overlays of the library's boxes and dialogs: as
// wide as the suite's main window, as high as the desktop (the main
// window's height when there is no screen).
inline QSize RxOverlaySize()
{
    const MainStruct main = QRXConfig::Instance()->GetMainConfig();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return QSize(main.width, screen ? screen->virtualGeometry().height() : main.height);
}

#endif
