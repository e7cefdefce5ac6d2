#ifndef QRXTOOLBOX_H
#define QRXTOOLBOX_H

#include "qrxbaseobject.h"

#include <QWidget>

class QRXToolBoxPrivate;

// A horizontal strip holding a row of widgets, as a rule checkable buttons
// of which at most one is pressed. A row wider than the strip scrolls by a
// fixed step through arrow buttons at both ends; separators are painted
// between the items and edge lines along the top and bottom.
class RXWIDGETS_EXPORT QRXToolBox : public QWidget, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXToolBox(QWidget* parent = nullptr);
    virtual ~QRXToolBox();

    // Appends an item (ignored when null or already there) and lays out.
    void AddWidget(QWidget* widget);
    // Deletes every item and lays out.
    void ClearToolBars();
    // Places arrows, container, separators and items; an overflowing row
    // goes back to its start.
    void AdjustWidgetsPoint();
    void SetTopSplitImageVisible(bool visible);
    void SetBottomSplitImageVisible(bool visible);
    // Unchecks and forgets the pressed button.
    void RestorePressedButtonState();

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    QRXToolBox(QRXToolBoxPrivate& dd, QWidget* parent);

    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXToolBox)
    Q_DISABLE_COPY(QRXToolBox)
};

#endif
