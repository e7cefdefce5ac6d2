#ifndef QRXBROWSERTABBARWIDGET_P_H
#define QRXBROWSERTABBARWIDGET_P_H

#include "qrxbrowsertabbarwidget.h"

#include <QImage>

class QRXButton;

class RXWIDGETS_TEST_EXPORT QRXBrowserTabBarWidgetPrivate : public QRXBaseObjectPrivate
{
    Q_OBJECT
    QRX_DECLARE_PUBLIC(QRXBrowserTabBarWidget)
public:
    QRXBrowserTabBarWidgetPrivate();
    ~QRXBrowserTabBarWidgetPrivate() override;

    void init();
    // Bar at the left margin, add button at the right end, both on the bottom.
    void PlaceChildren();
    // The bar's and the add button's requests become the widget's signals.
    void ConnectRequests();

    QImage cache;
    int leftMargin;
    QRXBrowserTabBar* tabBar;
    QRXButton* addButton;
};

#endif
