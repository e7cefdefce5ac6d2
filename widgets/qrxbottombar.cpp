#include "qrxbottombar.h"
#include "qrxbottombar_p.h"

#include "qrxbutton.h"
#include "qrxconfig.h"
#include "qrxpainterhelper.h"

#include <QPainter>
#include <QResizeEvent>

QRXBottomBarPrivate::QRXBottomBarPrivate()
    : splitNumber(0)
    , areaWidth(0)
{
}

QRXBottomBarPrivate::~QRXBottomBarPrivate() = default;

void QRXBottomBarPrivate::init()
{
    QRX_Q(QRXBottomBar);
    const BottomBarStruct record = QRXConfig::Instance()->GetBottomBarConfig();
    q->setGeometry(0, 0, record.width, record.height);
    QPalette palette = q->palette();
    if (record.color.isValid())
        palette.setColor(QPalette::ButtonText, record.color);
    q->setPalette(palette);
    q->setFont(record.font);
    // A copy on disk may give no or a negative slot count: the bar then
    // simply has no slots.
    splitNumber = qMax(0, record.splitNumber);
    areaWidth = SlotWidth(q->width());
    ResetSlots();
}

int QRXBottomBarPrivate::SlotWidth(int barWidth) const
{
    return splitNumber > 0 ? barWidth / splitNumber : 0;
}

void QRXBottomBarPrivate::ResetSlots()
{
    buttonList.clear();
    for (int i = 0; i < splitNumber; ++i)
        buttonList.append(nullptr);
}

void QRXBottomBarPrivate::RebuildBackground()
{
    QRX_Q(QRXBottomBar);
    background = QImage(q->size(), QImage::Format_ARGB32_Premultiplied);
    background.fill(0);
    QPainter painter(&background);
    painter.setPen(q->palette().color(q->foregroundRole()));
    painter.setFont(q->font());
    painter.drawTiledPixmap(QRect(0, 0, q->width(), q->height()), QPixmap(QStringLiteral(":/images/bottombar.png")), QPoint(0, 0));
}

QRXBottomBar::QRXBottomBar(QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(*new QRXBottomBarPrivate)
{
    qrx_d_func()->init();
}

QRXBottomBar::QRXBottomBar(QRXBottomBarPrivate& dd, QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXBottomBar::~QRXBottomBar() = default;

void QRXBottomBar::AddWidgetToBottomBar(int index, QRXButton* button)
{
    QRX_D(QRXBottomBar);
    if (!button || d->buttonList.contains(button) || index < 0 || index >= d->splitNumber)
        return;
    button->setParent(this);
    if (button->isHidden())
        button->show();
    button->setUnderMoveAndPressedBackground(QRXPainterHelper::GenerationMoveAndPressedBackgroundColor());
    d->buttonList[index] = button;
}

void QRXBottomBar::AdjustBottomBar()
{
    QRX_D(QRXBottomBar);
    int x = rect().right();
    QRXButton* previous = nullptr;
    for (int i = d->buttonList.size() - 1; i >= 0; --i) {
        QRXButton* button = d->buttonList.at(i);
        if (!button) {
            previous = nullptr;
            continue;
        }
        if (button->width() <= d->areaWidth) {
            button->resize(d->areaWidth, height() - 4);
            x -= d->areaWidth;
        } else {
            const bool previousWide = previous && previous->width() > d->areaWidth;
            button->resize(button->width(), height() - 4);
            x -= button->width() + (previousWide ? 6 : 0);
        }
        button->move(x, 2);
        previous = button;
    }
}

QList<QRXButton*>& QRXBottomBar::GetBottomBarList()
{
    return qrx_d_func()->buttonList;
}

void QRXBottomBar::clearButtomToolBars()
{
    QRX_D(QRXBottomBar);
    for (QRXButton* button : qAsConst(d->buttonList)) {
        if (button && !button->isHidden())
            button->hide();
    }
    d->ResetSlots();
}

int QRXBottomBar::GetBottombarAreaWidth() const
{
    return qrx_d_func()->areaWidth;
}

int QRXBottomBar::GetBottombarSplitNumber() const
{
    return qrx_d_func()->splitNumber;
}

void QRXBottomBar::resizeEvent(QResizeEvent* event)
{
    QRX_D(QRXBottomBar);
    d->areaWidth = d->SlotWidth(width());
    d->RebuildBackground();
    AdjustBottomBar();
    QWidget::resizeEvent(event);
}

void QRXBottomBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, qrx_d_func()->background);
}
