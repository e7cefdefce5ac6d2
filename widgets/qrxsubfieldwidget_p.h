#ifndef QRXSUBFIELDWIDGET_P_H
#define QRXSUBFIELDWIDGET_P_H

#include "qrxsubfieldwidget.h"

#include <QPoint>
#include <QSize>

class QAction;
class QGridLayout;
class QRXMenu;
class QRXScrollToolBox;

class RXWIDGETS_TEST_EXPORT QRXSubfieldWidgetPrivate : public QRXBaseObjectPrivate
{
    Q_OBJECT
    QRX_DECLARE_PUBLIC(QRXSubfieldWidget)
public:
    QRXSubfieldWidgetPrivate();
    ~QRXSubfieldWidgetPrivate() override;

    void init();
    // One side of the widget: its pane, content, paging box and position.
    struct Side
    {
        QWidget* pane;
        QWidget*& content;
        QRXScrollToolBox* box;
        QPoint& position;
        QSize& actualSize;
    };
    Side LeftSide();
    Side RightSide();
    void AddWidget(Side side, QWidget* widget);
    void SetActualContentSize(Side side, const QSize& size);
    int Spacing() const;
    // Hides a shown pane (the other takes the whole widget) or shows a
    // hidden one again, with the menu entries following.
    void TogglePane(QWidget* pane, QWidget* other, QAction* paneAction, QAction* otherAction,
                    const char* showText, const char* hideText);

    QGridLayout* layout;
    QWidget* leftPane;
    QWidget* rightPane;
    QRXMenu* menu;
    QAction* moveRightAction;
    QAction* moveLeftAction;
    QAction* hideRightAction;
    QAction* hideLeftAction;
    QWidget* leftContent;
    QWidget* rightContent;
    int moveStep;
    bool widthSet;
    QRXScrollToolBox* leftBox;
    QRXScrollToolBox* rightBox;
    QPoint leftPosition;
    QPoint rightPosition;
    QSize leftActualSize;
    QSize rightActualSize;

public slots:
    void ScrollUpPage();
    void ScrollDownPage();
};

#endif
