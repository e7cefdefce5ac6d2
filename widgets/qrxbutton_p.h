#ifndef QRXBUTTON_P_H
#define QRXBUTTON_P_H

#include "qrxbutton.h"

#include <QGradient>

class QPainter;

class RXWIDGETS_EXPORT QRXButtonPrivate : public QRXBaseObjectPrivate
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

    QIcon normalImage;
    QIcon pressedImage;
    int imageTextSpace;
    QRXButton::ButtonType buttonType;
    bool flat;
    QString text;
    Qt::Orientation orientation;
    QIcon disabledImage;
    QSize contentSize;
    int marginVSpace;
    int marginHSpace;
    QSize normalImageSize;
    QRXButton::ResizePolicy resizePolicy;
    QImage backgroundImage;
    QColor backgroundColor;
    QGradient backgroundGradient;
    bool useBackgroundGradient;
    bool borderVisible;
};

#endif
