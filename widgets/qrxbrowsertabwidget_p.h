#ifndef QRXBROWSERTABWIDGET_P_H
#define QRXBROWSERTABWIDGET_P_H

#include "qrxbrowsertabwidget.h"

#include <QImage>

class QRXBrowserTabBar;
class QRXButton;

class RXWIDGETS_TEST_EXPORT QRXBrowserTabWidgetPrivate : public QRXBaseObjectPrivate
{
    Q_OBJECT
    QRX_DECLARE_PUBLIC(QRXBrowserTabWidget)
public:
    QRXBrowserTabWidgetPrivate();
    ~QRXBrowserTabWidgetPrivate() override;

    void init();
    // The bar's and the add button's requests become the widget's signals.
    void ConnectRequests();

    QImage cache;
    QRXBrowserTabBar* tabBar;
    QRXButton* addButton;
};

#endif
