#ifndef QRXBUTTON_P_H
#define QRXBUTTON_P_H

#include "qrxbutton.h"
#include "rxbuttoncore.h"

class QPainter;

// The fields and the work come from rxbuttoncore.h, shared with TavroDiag's
// copy. The helpers stay for private classes deriving from this one.
class RXWIDGETS_TEST_EXPORT QRXButtonPrivate : public QRXBaseObjectPrivate, public RxButtonFields<QRXButton>
{
    QRX_DECLARE_PUBLIC(QRXButton)
public:
    QRXButtonPrivate();
    ~QRXButtonPrivate() override;

    void init();
    // The size the content needs, into contentSize.
    void CalculateSize();
    // Resizes to contentSize when the policy is Expanding.
    void ApplyExpanding();
    static QSize FirstIconSize(const QIcon& icon);
    void DrawStateIcon(QPainter* painter, const QPoint& offset, const QIcon& icon);
};

#endif
