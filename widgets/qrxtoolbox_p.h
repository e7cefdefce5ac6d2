/*
 * Holds the private state behind QRXToolBox: the item list and their container, the two arrow
 * buttons and the pressed button, the separator and edge images with their visibility flags, and
 * the integer sizes, step and limits used to lay out and scroll the row.
 */
#ifndef QRXTOOLBOX_P_H
#define QRXTOOLBOX_P_H

#include "qrxtoolbox.h"

#include <QImage>
#include <QList>
#include <QRect>

class QRXButton;

class RXWIDGETS_TEST_EXPORT QRXToolBoxPrivate : public QRXBaseObjectPrivate
{
    Q_OBJECT
    QRX_DECLARE_PUBLIC(QRXToolBox)
public:
    QRXToolBoxPrivate();
    ~QRXToolBoxPrivate() override;

    void init();
    // Draws the separators between items onto the container.
    void PaintSplits();

    int height;
    int width;
    int marginHSpace;
    int contentWidth;
    int moveStep;
    int leftLimit;
    int rightLimit;
    bool topSplitVisible;
    bool bottomSplitVisible;
    QList<QRect> splitRects;
    QList<QWidget*> items;
    QImage itemSplitImage;
    QImage edgeSplitImage;
    QRXButton* leftArrow;
    QRXButton* rightArrow;
    QRXButton* pressedButton;
    QWidget* container;

public slots:
    void MoveLeft();
    void MoveRight();
};

#endif
