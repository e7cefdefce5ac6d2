#ifndef QRXBOTTOMBAR_P_H
#define QRXBOTTOMBAR_P_H

#include "qrxbottombar.h"
#include "rxbottombarcore.h"

// The fields and the work come from rxbottombarcore.h, shared with
// TavroDiag's copy. The helpers stay for private classes deriving from this
// one.
class RXWIDGETS_TEST_EXPORT QRXBottomBarPrivate : public QRXBaseObjectPrivate, public RxBottomBarFields<QRXButton>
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
};

#endif
