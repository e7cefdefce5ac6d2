#ifndef QRXTABLEMENU_H
#define QRXTABLEMENU_H

#include "qrxbaseobject.h"

#include <QWidget>

class QAction;
class QRXTableMenuPrivate;

// Horizontal pop-up menu: the actions added to it laid out as a grid of
// icon-and-text cells, a fixed number per row, the first row at the bottom.
// The grid is rendered once per pop-up; pressing a cell triggers its action
// at once and leaves the menu open.
class RXWIDGETS_EXPORT QRXTableMenu : public QWidget, public QRXBaseObject
{
    Q_OBJECT

public:
    explicit QRXTableMenu(QWidget* parent = nullptr);
    virtual ~QRXTableMenu();

    // One of the menu's own actions is triggered instead of showing the
    // menu; any other (or none) shows the menu with its top-left corner at
    // the global position.
    void Popup(const QPoint& pos, QAction* action);
    // A button is held on the menu.
    bool IsDown() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QRXTableMenu(QRXTableMenuPrivate& dd, QWidget* parent);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void actionEvent(QActionEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXTableMenu)
    Q_DISABLE_COPY(QRXTableMenu)
};

#endif
