#ifndef QRXTABLEMENU_P_H
#define QRXTABLEMENU_P_H

#include "qrxtablemenu.h"

#include <QImage>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>

class RXWIDGETS_TEST_EXPORT QRXTableMenuPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXTableMenu)
public:
    QRXTableMenuPrivate();
    ~QRXTableMenuPrivate() override;

    void init();
    int RowCount() const;
    int RowHeight() const;
    void UpdateMenuSize();
    // Draws the grid, icons and texts into menuImage and records the cells.
    void RenderMenu();

    QImage menuImage;
    QSize menuSize;
    QImage backgroundImage;
    QImage rowSplitImage;
    QImage columnSplitImage;
    QImage pressedImage;
    int cellsPerRow;
    QMap<int, QRect> cellRects;
    bool down;
    QPoint hoverPos;
    QPoint pressPos;
    // The record's row height and icon box, read once.
    int recordHeight;
    QSize iconBox;
};

#endif
