#include "qrxbrowsertabwidget.h"
#include "qrxbrowsertabwidget_p.h"

#include "qrxbrowsertabbar.h"
#include "qrxbutton.h"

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
    tabBar = new QRXBrowserTabBar(q);
    q->setElideMode(Qt::ElideRight);
    q->setDocumentMode(false);
    q->setTabBar(tabBar);
    addButton = new QRXButton;
    addButton->SetButtonType(QRXButton::OnlyImage);
    addButton->SetNormalImage(QIcon(QStringLiteral(":/images/webbrowser_addtab_normal.png")));
    addButton->SetPressedImage(QIcon(QStringLiteral(":/images/webbrowser_addtab_pressed.png")));
    addButton->SetDisabledImage(QIcon(QStringLiteral(":/images/webbrowser_addtab_disabled.png")));
    q->setCornerWidget(addButton, Qt::TopRightCorner);
}

QRXBrowserTabWidget::QRXBrowserTabWidget(QWidget* parent)
    : QTabWidget(parent)
    , QRXBaseObject(*new QRXBrowserTabWidgetPrivate)
{
    QRX_D(QRXBrowserTabWidget);
    d->init();
    connect(d->addButton, SIGNAL(clicked()), this, SIGNAL(TabCreate()));
    connect(d->tabBar, SIGNAL(tabCloseRequested(int)), this, SIGNAL(tabCloseRequested(int)));
    connect(d->tabBar, SIGNAL(TabCreate()), this, SIGNAL(TabCreate()));
    connect(d->tabBar, SIGNAL(TabsCloseOther(int)), this, SIGNAL(TabsCloseOther(int)));
}

QRXBrowserTabWidget::QRXBrowserTabWidget(QRXBrowserTabWidgetPrivate& dd, QWidget* parent)
    : QTabWidget(parent)
    , QRXBaseObject(dd)
{
    QRX_D(QRXBrowserTabWidget);
    d->init();
    connect(d->addButton, SIGNAL(clicked()), this, SIGNAL(TabCreate()));
    connect(d->tabBar, SIGNAL(tabCloseRequested(int)), this, SIGNAL(tabCloseRequested(int)));
    connect(d->tabBar, SIGNAL(TabCreate()), this, SIGNAL(TabCreate()));
    connect(d->tabBar, SIGNAL(TabsCloseOther(int)), this, SIGNAL(TabsCloseOther(int)));
}

QRXBrowserTabWidget::~QRXBrowserTabWidget() = default;

void QRXBrowserTabWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.drawImage(0, 0, qrx_d_func()->cache);
    painter.end();
    QTabWidget::paintEvent(event);
}

void QRXBrowserTabWidget::resizeEvent(QResizeEvent* event)
{
    QRX_D(QRXBrowserTabWidget);
    const int barHeight = d->tabBar->height();
    d->cache = QImage(width(), barHeight, QImage::Format_ARGB32_Premultiplied);
    d->cache.fill(Qt::transparent);
    QPainter painter(&d->cache);
    painter.initFrom(this);
    painter.drawTiledPixmap(QRect(0, 0, width(), barHeight),
                            QPixmap(QStringLiteral(":/images/webbrowser_tabbar_background.png")));
    painter.end();
    QTabWidget::resizeEvent(event);
}

void QRXBrowserTabWidget::contextMenuEvent(QContextMenuEvent* event)
{
    QRX_D(QRXBrowserTabWidget);
    if (childAt(event->pos())) {
        QTabWidget::contextMenuEvent(event);
        return;
    }
    d->tabBar->ContextMenuRequested(d->tabBar->mapFrom(this, event->pos()));
}
