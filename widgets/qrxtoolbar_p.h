#ifndef QRXTOOLBAR_P_H
#define QRXTOOLBAR_P_H

#include "qrxtoolbar.h"

#include <QImage>
#include <QList>
#include <QRect>

class RXWIDGETS_TEST_EXPORT QRXToolBarPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXToolBar)
public:
    QRXToolBarPrivate();
    ~QRXToolBarPrivate() override;

    void init();
    // The items that take room, in order (hidden widgets and collapsed
    // separators left out).
    QList<int> PlacedItems() const;
    int StretchShare(const QList<int>& placed) const;
    QRect SeparatorRect(int x, int splitHeight) const;

    QImage background;
    QImage separatorImage;
    QImage bottomSplitImage;
    bool bottomSplitVisible = true;
    int startX = 0;
    int widgetSpace = 0;
    QList<QWidget*> items; // null: a separator
    QList<QRect> separatorRects;
    QList<int> stretchPositions;
};

#endif
