#ifndef QRXSUBFIELDWIDGET_H
#define QRXSUBFIELDWIDGET_H

#include "qrxbaseobject.h"

#include <QWidget>

class QRXSubfieldWidgetPrivate;

// Two panes side by side, each holding one content widget of the program.
// Widths start from the configuration, can be set, moved by 25 pixels or
// given wholly to one pane. Content taller than its pane pages by 100
// pixels through a paging box over the pane.
class RXWIDGETS_EXPORT QRXSubfieldWidget : public QWidget, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXSubfieldWidget(QWidget* parent = nullptr);
    virtual ~QRXSubfieldWidget();

    // A different earlier content widget of the side is hidden, not deleted.
    void AddWidgetToLeft(QWidget* widget);
    void AddWidgetToRight(QWidget* widget);
    // The panes, not their content widgets.
    QWidget* LeftWidget() const;
    QWidget* RightWidget() const;
    // From the first of these on, shows no longer restore the configured widths.
    void SetLeftWidgetWidth(int width);
    void SetRightWidgetWidth(int width);

    QSize GetLeftActualContentSize() const;
    QSize GetRightActualContentSize() const;
    // A content taller than its pane gets the pane's paging box.
    void SetLeftActualContentSize(const QSize& size);
    void SetRightActualContentSize(const QSize& size);

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void MoveRight();
    void MoveLeft();
    void HideRight();
    void HideLeft();

protected:
    QRXSubfieldWidget(QRXSubfieldWidgetPrivate& dd, QWidget* parent);

    void CreateContextMenu();
    void AdjustChildSize();

    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXSubfieldWidget)
    Q_DISABLE_COPY(QRXSubfieldWidget)
};

#endif
