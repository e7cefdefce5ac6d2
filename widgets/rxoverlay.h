#ifndef RXOVERLAY_H
#define RXOVERLAY_H

#include "qrxconfig.h"
#include "qrxpainterhelper.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSize>
#include <QWidget>

// Size of the translucent overlays of the library's boxes and dialogs: as
// wide as the suite's main window, as high as the desktop (the main
// window's height when there is no screen).
inline QSize RxOverlaySize()
{
    const MainStruct main = QRXConfig::Instance()->GetMainConfig();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return QSize(main.width, screen ? screen->virtualGeometry().height() : main.height);
}

// The shade of a translucent box or overlay: what lies behind shows
// through the dialog background colour.
inline void RxPaintDialogBackground(QWidget* widget)
{
    QPainter painter(widget);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(QRXPainterHelper::DialogBackgroundColor()));
    painter.drawRect(widget->rect());
}

#endif
