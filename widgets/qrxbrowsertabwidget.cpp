/*
 * Builds a tab widget whose bar is a browser tab bar and whose top-right corner holds an add
 * button, and forwards their requests as the widget's own signals. Both constructors run init
 * before ConnectRequests, because the connections need the bar and button that init creates. A
 * resize renders the tiled bar background into a cache at the bar's height, and each paint draws
 * that cache before the tab widget's own painting.
 */
#include "qrxbrowsertabwidget.h"
#include "qrxbrowsertabwidget_p.h"

#include "qrxbrowsertabbar.h"
#include "qrxbutton.h"
#include "rxtabbuttons.h"

#include <QContextMenuEvent>
#include <QPainter>

QRXBrowserTabWidgetPrivate::QRXBrowserTabWidgetPrivate()
    : tabBar(nullptr)
    , addButton(nullptr)
{
}

QRXBrowserTabWidgetPrivate::~QRXBrowserTabWidgetPrivate() = default;

void QRXBrowserTabWidgetPrivate::init()
{
    QRX_Q(QRXBrowserTabWidget);
    // The bar is parented to q and installed with setTabBar before any connection is made.
    tabBar = new QRXBrowserTabBar(q);
    q->setElideMode(Qt::ElideRight);
    q->setDocumentMode(false);
    q->setTabBar(tabBar);
    // Created without a parent; setCornerWidget then reparents it to the tab widget.
    addButton = NewAddTabButton(nullptr);
    q->setCornerWidget(addButton, Qt::TopRightCorner);
}

void QRXBrowserTabWidgetPrivate::ConnectRequests()
{
    QRX_Q(QRXBrowserTabWidget);
    // The button's click and the bar's own TabCreate both end up in the one TabCreate signal.
    QObject::connect(addButton, &QRXButton::clicked, q, &QRXBrowserTabWidget::TabCreate);
    QObject::connect(tabBar, &QRXBrowserTabBar::tabCloseRequested, q, &QRXBrowserTabWidget::tabCloseRequested);
    QObject::connect(tabBar, &QRXBrowserTabBar::TabCreate, q, &QRXBrowserTabWidget::TabCreate);
    QObject::connect(tabBar, &QRXBrowserTabBar::TabsCloseOther, q, &QRXBrowserTabWidget::TabsCloseOther);
}

QRXBrowserTabWidget::QRXBrowserTabWidget(QWidget* parent)
    : QTabWidget(parent)
    , QRXBaseObject(*new QRXBrowserTabWidgetPrivate)
{
    QRX_D(QRXBrowserTabWidget);
    d->init();
    d->ConnectRequests();
}

QRXBrowserTabWidget::QRXBrowserTabWidget(QRXBrowserTabWidgetPrivate& dd, QWidget* parent)
    : QTabWidget(parent)
    , QRXBaseObject(dd)
{
    QRX_D(QRXBrowserTabWidget);
    d->init();
    d->ConnectRequests();
}

QRXBrowserTabWidget::~QRXBrowserTabWidget() = default;

void QRXBrowserTabWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The cache is empty until the first resize, so nothing is drawn under the tabs before then.
    painter.drawImage(0, 0, qrx_d_func()->cache);
    painter.end();
    QTabWidget::paintEvent(event);
}

void QRXBrowserTabWidget::resizeEvent(QResizeEvent* event)
{
    QRX_D(QRXBrowserTabWidget);
    const int barHeight = d->tabBar->height();
    // The cache covers only the bar's strip. For example, an 800 px wide widget with a 30 px bar
    // gets an 800x30 image.
    d->cache = QImage(width(), barHeight, QImage::Format_ARGB32_Premultiplied);
    d->cache.fill(Qt::transparent);
    QPainter painter(&d->cache);
    painter.drawTiledPixmap(QRect(0, 0, width(), barHeight),
                            QPixmap(QStringLiteral(":/images/webbrowser_tabbar_background.png")));
    painter.end();
    QTabWidget::resizeEvent(event);
}

void QRXBrowserTabWidget::contextMenuEvent(QContextMenuEvent* event)
{
    QRX_D(QRXBrowserTabWidget);
    // A click on any child, the bar included, gets the default handling. Only the widget's bare
    // area goes to the bar's menu, at the position mapped into bar coordinates.
    if (childAt(event->pos())) {
        QTabWidget::contextMenuEvent(event);
        return;
    }
    d->tabBar->ContextMenuRequested(d->tabBar->mapFrom(this, event->pos()));
}
