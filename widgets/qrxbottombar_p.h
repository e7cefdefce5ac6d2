#ifndef QRXBOTTOMBAR_P_H
#define QRXBOTTOMBAR_P_H

#include "qrxbottombar.h"

#include <QImage>

class RXWIDGETS_EXPORT QRXBottomBarPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXBottomBar)
public:
    QRXBottomBarPrivate();
    ~QRXBottomBarPrivate() override;

    void init();
    void ResetSlots();
    void RebuildBackground();
    // Width of one slot; no slots give 0.
    int SlotWidth(int barWidth) const;

    QList<QRXButton*> buttonList;
    QImage background;
    int splitNumber;
    int areaWidth;
};

#endif
