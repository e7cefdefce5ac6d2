#ifndef QRXBOTTOMBAR_H
#define QRXBOTTOMBAR_H

#include "qrxbaseobject.h"

#include <QList>
#include <QWidget>

class QRXButton;
class QRXBottomBarPrivate;

// The strip along the bottom of a module window. Its width is divided into
// a configured number of equal slots, each holding at most one button; the
// buttons pack against the right edge in slot order.
class RXWIDGETS_EXPORT QRXBottomBar : public QWidget, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXBottomBar(QWidget* parent);
    virtual ~QRXBottomBar();

    // Puts the button into slot index; the bar does not lay itself out.
    void AddWidgetToBottomBar(int index, QRXButton* button);
    void AdjustBottomBar();
    // One entry per slot, index 0 leftmost, null for an empty slot.
    QList<QRXButton*>& GetBottomBarList();
    // Hides the buttons and empties every slot; the buttons stay children.
    void clearButtomToolBars();
    int GetBottombarAreaWidth() const;
    int GetBottombarSplitNumber() const;

protected:
    QRXBottomBar(QRXBottomBarPrivate& dd, QWidget* parent);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXBottomBar)
    Q_DISABLE_COPY(QRXBottomBar)
};

#endif
