/*
 * The widget holds a browser tab bar and an add-page button on a background tiled from an image. A
 * bottom split line is drawn into a cache that is rebuilt on each resize. init() creates the
 * children first, and ConnectRequests() then forwards their requests as the widget's own signals,
 * so that order must be kept. Resizes move the children and rebuild the cache. Context clicks on
 * empty areas open the bar's page menu.
 */
#include "qrxbrowsertabbarwidget.h"
#include "qrxbrowsertabbarwidget_p.h"

#include "qrxbrowsertabbar.h"
#include "qrxbutton.h"
#include "qrxglobalconfig.h"
#include "rxtabbuttons.h"

#include <QContextMenuEvent>
#include <QPainter>

QRXBrowserTabBarWidgetPrivate::QRXBrowserTabBarWidgetPrivate()
    : leftMargin(10)
    , tabBar(nullptr)
    , addButton(nullptr)
{
}

QRXBrowserTabBarWidgetPrivate::~QRXBrowserTabBarWidgetPrivate() = default;

void QRXBrowserTabBarWidgetPrivate::init()
{
    QRX_Q(QRXBrowserTabBarWidget);
    tabBar = new QRXBrowserTabBar(q);
    // The background image goes in through the palette. Automatic filling paints it behind the
    // children, and paintEvent adds only the cached line.
    q->setAutoFillBackground(true);
    QPalette palette = q->palette();
    palette.setBrush(QPalette::Window, QBrush(QImage(QStringLiteral(":/images/webbrowser_tabbar_background.png"))));
    q->setPalette(palette);
    leftMargin = 10;
    // The widget is 2 px taller than the bar. With the bar's 26 px this gives 28 px.
    q->setGeometry(0, 0, QRXGlobalConfig::MainSize().width(), tabBar->height() + 2);

    addButton = NewAddTabButton(q);
    PlaceChildren();
}

void QRXBrowserTabBarWidgetPrivate::ConnectRequests()
{
    QRX_Q(QRXBrowserTabBarWidget);
    // Each request is re-emitted unchanged as this widget's signal. The add button and the bar's
    // menu both emit TabCreate.
    QObject::connect(addButton, &QRXButton::clicked, q, &QRXBrowserTabBarWidget::TabCreate);
    QObject::connect(tabBar, &QRXBrowserTabBar::tabCloseRequested, q, &QRXBrowserTabBarWidget::TabCloseRequested);
    QObject::connect(tabBar, &QRXBrowserTabBar::TabCreate, q, &QRXBrowserTabBarWidget::TabCreate);
    QObject::connect(tabBar, &QRXBrowserTabBar::TabsCloseOther, q, &QRXBrowserTabBarWidget::TabsCloseOther);
}

void QRXBrowserTabBarWidgetPrivate::PlaceChildren()
{
    QRX_Q(QRXBrowserTabBarWidget);
    // The bar sits 10 px from the left, 2 px above the bottom. In a 28 px widget that puts its top
    // at y 0.
    tabBar->move(leftMargin, q->height() - tabBar->height() - 2);
    // The add button keeps 10 px from the right edge, and its bottom stays 3 px above the bottom
    // pixel row.
    addButton->move(q->width() - addButton->width() - 10, q->rect().bottom() - addButton->height() - 2);
}

QRXBrowserTabBarWidget::QRXBrowserTabBarWidget(QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(*new QRXBrowserTabBarWidgetPrivate)
{
    QRX_D(QRXBrowserTabBarWidget);
    d->init();
    d->ConnectRequests();
}

QRXBrowserTabBarWidget::QRXBrowserTabBarWidget(QRXBrowserTabBarWidgetPrivate& dd, QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(dd)
{
    QRX_D(QRXBrowserTabBarWidget);
    d->init();
    d->ConnectRequests();
}

QRXBrowserTabBarWidget::~QRXBrowserTabBarWidget() = default;

QRXBrowserTabBar* QRXBrowserTabBarWidget::GetBrowserTabBar() const
{
    return qrx_d_func()->tabBar;
}

QSize QRXBrowserTabBarWidget::sizeHint() const
{
    const int barHeight = qrx_d_func()->tabBar->height();
    // When the widget is shorter than the bar plus 2 px, this asks for that height. Otherwise the
    // current size is kept.
    if (height() < barHeight + 2)
        return QSize(width(), barHeight + 2);
    return size();
}

void QRXBrowserTabBarWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, qrx_d_func()->cache);
    adjustSize();
}

void QRXBrowserTabBarWidget::resizeEvent(QResizeEvent* event)
{
    QRX_D(QRXBrowserTabBarWidget);
    d->PlaceChildren();
    // The cache is a transparent image of the new size. For a 28 px height, the split image is
    // stretched over rows 25 and 26 across the full width.
    d->cache = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    d->cache.fill(Qt::transparent);
    QPainter painter(&d->cache);
    painter.drawImage(QRect(0, rect().bottom() - 2, width(), 2), QImage(QStringLiteral(":/images/split.png")));
    painter.end();
    QWidget::resizeEvent(event);
}

void QRXBrowserTabBarWidget::contextMenuEvent(QContextMenuEvent* event)
{
    QRX_D(QRXBrowserTabBarWidget);
    // A press on the bar or on the button goes to the default handling. Only empty areas open the
    // page menu here.
    if (childAt(event->pos())) {
        QWidget::contextMenuEvent(event);
        return;
    }
    // The bar looks tabs up in its own coordinates.
    d->tabBar->ContextMenuRequested(d->tabBar->mapFrom(this, event->pos()));
}
