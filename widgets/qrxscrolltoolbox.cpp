/*
 * Builds two image-only buttons stacked with an 8-pixel gap, sizes the box to fit them, and
 * forwards their clicks as PageUp and PageDown. init() must run before ConnectButtons(), which
 * uses the buttons it creates; both constructors keep that order.
 */
#include "qrxscrolltoolbox.h"
#include "qrxscrolltoolbox_p.h"

#include "qrxbutton.h"

QRXScrollToolBoxPrivate::QRXScrollToolBoxPrivate()
    : pageUpButton(nullptr)
    , pageDownButton(nullptr)
{
}

QRXScrollToolBoxPrivate::~QRXScrollToolBoxPrivate() = default;

void QRXScrollToolBoxPrivate::init()
{
    QRX_Q(QRXScrollToolBox);
    pageUpButton = new QRXButton(q);
    pageUpButton->SetButtonType(QRXButton::OnlyImage);
    pageUpButton->SetNormalImage(QIcon(QStringLiteral(":/images/scroll_pageup.png")));
    pageUpButton->move(0, 0);

    pageDownButton = new QRXButton(q);
    pageDownButton->SetButtonType(QRXButton::OnlyImage);
    pageDownButton->SetNormalImage(QIcon(QStringLiteral(":/images/scroll_pagedown.png")));
    // The lower button starts at its own height plus 8, so with equal heights there is an 8-pixel
    // gap: two 24-pixel buttons put it at y 32.
    pageDownButton->move(0, pageDownButton->height() + 8);

    q->resize(qMax(pageUpButton->width(), pageDownButton->width()),
              pageUpButton->height() + pageDownButton->height() + 8);
}

void QRXScrollToolBoxPrivate::ConnectButtons()
{
    QRX_Q(QRXScrollToolBox);
    QObject::connect(pageUpButton, &QRXButton::clicked, q, &QRXScrollToolBox::PageUp);
    QObject::connect(pageDownButton, &QRXButton::clicked, q, &QRXScrollToolBox::PageDown);
}

QRXScrollToolBox::QRXScrollToolBox(QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(*new QRXScrollToolBoxPrivate)
{
    qrx_d_func()->init();
    qrx_d_func()->ConnectButtons();
}

QRXScrollToolBox::QRXScrollToolBox(QRXScrollToolBoxPrivate& dd, QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
    qrx_d_func()->ConnectButtons();
}

QRXScrollToolBox::~QRXScrollToolBox() = default;

void QRXScrollToolBox::MoveToCenter(const QRect& r)
{
    // Example: with r 400 by 300 and a 30 by 56 box, the box moves to (185, 236).
    move(r.x() + (r.width() - width()) / 2, r.height() - height() - 8);
}

void QRXScrollToolBox::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
}

void QRXScrollToolBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}
