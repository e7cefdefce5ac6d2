/*
 * Tab metrics from configuration plus the bar's last width, which the size hint shares among tabs.
 */
#ifndef QRXTABBAR_P_H
#define QRXTABBAR_P_H

#include "qrxtabbar.h"

class RXWIDGETS_TEST_EXPORT QRXTabBarPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXTabBar)
public:
    QRXTabBarPrivate();
    ~QRXTabBarPrivate() override;

    void init();

    int height;
    int barWidth;
    int paddingLeft;
    int tabTextImageSpace;
    int maxTabWidth;
};

#endif
