#ifndef CTAVROBUTTON_P_H
#define CTAVROBUTTON_P_H

#include "ctavrobutton.h"

#include <QGradient>

class QPainter;

class CTavroButtonPrivate : public CTavroBaseObjectPrivate
{
    TAVRO_DECLARE_PUBLIC(CTavroButton)
public:
    CTavroButtonPrivate();
    ~CTavroButtonPrivate() override;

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
    CTavroButton::ButtonType buttonType;
    bool flat;
    QString text;
    Qt::Orientation orientation;
    QIcon disabledImage;
    QSize contentSize;
    int marginVSpace;
    int marginHSpace;
    QSize normalImageSize;
    CTavroButton::ResizePolicy resizePolicy;
    QImage backgroundImage;
    QColor backgroundColor;
    QGradient backgroundGradient;
    bool useBackgroundGradient;
    bool borderVisible;
};

#endif
