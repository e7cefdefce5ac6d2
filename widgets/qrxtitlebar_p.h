#ifndef QRXTITLEBAR_P_H
#define QRXTITLEBAR_P_H

#include "qrxtitlebar.h"

#include <QImage>

class QRXTitleBarPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXTitleBar)
public:
    QRXTitleBarPrivate();
    ~QRXTitleBarPrivate() override;

    void init();
    // The icon's first normal size, invalid for an empty icon.
    QSize IconSize() const;

    QIcon titleIcon;
    QString text;
    int imageTextSpace = 0;
    QImage background;
    QImage splitImage;
    int startX = 0;
};

// The tiled background shared by the title and the tool bar: rendered once
// per resize, each paint only draws it.
QImage RxTiledBarBackground(const QWidget* bar);

#endif
