#ifndef QRXBROWSERTABBARWIDGET_H
#define QRXBROWSERTABBARWIDGET_H

#include "qrxbaseobject.h"

#include <QWidget>

class QRXBrowserTabBar;
class QRXBrowserTabBarWidgetPrivate;

// A browser tab bar over a textured strip with an add-page button at its
// right end; the pages belong to the program.
class RXWIDGETS_EXPORT QRXBrowserTabBarWidget : public QWidget, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXBrowserTabBarWidget(QWidget* parent = nullptr);
    virtual ~QRXBrowserTabBarWidget();

    QRXBrowserTabBar* GetBrowserTabBar() const;

    QSize sizeHint() const override;

signals:
    void TabCreate();
    void TabsCloseOther(int index);
    void TabCloseRequested(int index);

protected:
    QRXBrowserTabBarWidget(QRXBrowserTabBarWidgetPrivate& dd, QWidget* parent);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXBrowserTabBarWidget)
    Q_DISABLE_COPY(QRXBrowserTabBarWidget)
};

#endif
