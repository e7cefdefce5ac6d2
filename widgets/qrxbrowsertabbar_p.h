/*
 * Holds the tab bar's private state: the fixed metrics, the two tab-face images and the slots that
 * turn menu actions and the close button into the bar's close signals.
 */
#ifndef QRXBROWSERTABBAR_P_H
#define QRXBROWSERTABBAR_P_H

#include "qrxbrowsertabbar.h"

#include <QPixmap>

class QPainter;
class QStyleOptionTab;

class RXWIDGETS_TEST_EXPORT QRXBrowserTabBarPrivate : public QRXBaseObjectPrivate
{
    Q_OBJECT
    QRX_DECLARE_PUBLIC(QRXBrowserTabBar)
public:
    QRXBrowserTabBarPrivate();
    ~QRXBrowserTabBarPrivate() override;

    void init();
    // Right edge of the button on the right edge of the tab.
    void PlaceTabButton(int index, QWidget* button);
    void DrawTab(QPainter* painter, QStyleOptionTab& option, int index, bool current);

    int tabHeight;
    // This is the width from the last resize event. It limits sizeHint and sets the share each tab
    // gets when tabs do not fit.
    int barWidth;
    int textMarginLeft;
    int textMarginRight;
    // Each tab's width when all tabs fit in barWidth.
    int maxTabWidth;
    QPixmap otherTabImage;
    QPixmap currentTabImage;

private slots:
    void CloseTab();
    void CloseTabWithTabButtonClicked();
    void CloseOtherTabs();
};

#endif
