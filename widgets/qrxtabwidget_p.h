/*
 * Private state of the tab widget: the bar made in init, parented to the widget, and the current
 * style type.
 */
#ifndef QRXTABWIDGET_P_H
#define QRXTABWIDGET_P_H

#include "qrxtabwidget.h"

class QRXTabBar;

class RXWIDGETS_TEST_EXPORT QRXTabWidgetPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXTabWidget)
public:
    QRXTabWidgetPrivate();
    ~QRXTabWidgetPrivate() override;

    void init();

    QRXTabBar* tabBar;
    QRXTabWidget::StyleType styleType;
};

#endif
