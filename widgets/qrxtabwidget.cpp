/*
 * Wraps QTabWidget around a QRXTabBar made in init, with right elision, no document mode and no
 * focus. Tab-bar properties and close buttons go straight through to that bar, and its close
 * requests come back out as this widget's own signal. The style type lives in the private object,
 * and setting a new one only repaints. Each resize stretches the bar to the widget's full width
 * before the base class lays out the pages.
 */
#include "qrxtabwidget.h"
#include "qrxtabwidget_p.h"

#include "qrxtabbar.h"

#include <QResizeEvent>

QRXTabWidgetPrivate::QRXTabWidgetPrivate()
    : tabBar(nullptr)
    , styleType(QRXTabWidget::Common)
{
}

QRXTabWidgetPrivate::~QRXTabWidgetPrivate() = default;

void QRXTabWidgetPrivate::init()
{
    QRX_Q(QRXTabWidget);
    tabBar = new QRXTabBar(q);
    q->setTabBar(tabBar);
    q->setElideMode(Qt::ElideRight);
    q->setDocumentMode(false);
    q->setFocusPolicy(Qt::NoFocus);
    styleType = QRXTabWidget::Common;
}

QRXTabWidget::QRXTabWidget(QWidget* parent)
    : QTabWidget(parent)
    , QRXBaseObject(*new QRXTabWidgetPrivate)
{
    QRX_D(QRXTabWidget);
    d->init();
    // The signal is forwarded to a signal, so receivers connect to the widget and never to the
    // private bar.
    connect(d->tabBar, &QRXTabBar::tabCloseRequested, this, &QRXTabWidget::tabCloseRequested);
}

QRXTabWidget::QRXTabWidget(QRXTabWidgetPrivate& dd, QWidget* parent)
    : QTabWidget(parent)
    , QRXBaseObject(dd)
{
    QRX_D(QRXTabWidget);
    d->init();
    connect(d->tabBar, &QRXTabBar::tabCloseRequested, this, &QRXTabWidget::tabCloseRequested);
}

QRXTabWidget::~QRXTabWidget() = default;

void QRXTabWidget::SetStyleType(const StyleType& type)
{
    QRX_D(QRXTabWidget);
    // Setting the current type again skips the repaint.
    if (d->styleType == type)
        return;
    d->styleType = type;
    update();
}

QRXTabWidget::StyleType QRXTabWidget::GetStyleType() const
{
    return qrx_d_func()->styleType;
}

void QRXTabWidget::SetTabBarProperty(const TabBarStruct& property)
{
    qrx_d_func()->tabBar->SetTabBarProperty(property);
}

TabBarStruct* QRXTabWidget::GetTabBarProperty() const
{
    return qrx_d_func()->tabBar->GetTabBarProperty();
}

void QRXTabWidget::SetTabCloseButton(int index)
{
    qrx_d_func()->tabBar->SetTabCloseButton(index);
}

void QRXTabWidget::resizeEvent(QResizeEvent* event)
{
    QRXTabBar* bar = qrx_d_func()->tabBar;
    // Only the width follows the event; the bar keeps its own height.
    bar->resize(event->size().width(), bar->height());
    QTabWidget::resizeEvent(event);
}
