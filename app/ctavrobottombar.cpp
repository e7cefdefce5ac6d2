#include "ctavrobottombar.h"
#include "ctavrobottombar_p.h"

#include "ctavrobutton.h"
#include "ctavropainterhelper.h"

#include <QPainter>
#include <QResizeEvent>

CTavroBottomBarPrivate::CTavroBottomBarPrivate()
    : splitNumber(0)
    , areaWidth(0)
{
}

CTavroBottomBarPrivate::~CTavroBottomBarPrivate() = default;

void CTavroBottomBarPrivate::init()
{
    TAVRO_Q(CTavroBottomBar);
    q->setGeometry(0, 0, 600, 55);
    QPalette palette = q->palette();
    palette.setColor(QPalette::ButtonText, QColor(255, 0, 0, 255));
    q->setPalette(palette);
    splitNumber = 7;
    areaWidth = SlotWidth(q->width());
    ResetSlots();
}

int CTavroBottomBarPrivate::SlotWidth(int barWidth) const
{
    return splitNumber > 0 ? barWidth / splitNumber : 0;
}

void CTavroBottomBarPrivate::ResetSlots()
{
    buttonList.clear();
    for (int i = 0; i < splitNumber; ++i)
        buttonList.append(nullptr);
}

void CTavroBottomBarPrivate::RebuildBackground()
{
    TAVRO_Q(CTavroBottomBar);
    background = QImage(q->size(), QImage::Format_ARGB32_Premultiplied);
    background.fill(0);
    QPainter painter(&background);
    painter.setPen(q->palette().color(q->foregroundRole()));
    painter.setFont(q->font());
    painter.drawTiledPixmap(QRect(0, 0, q->width(), q->height()), QPixmap(QStringLiteral(":/images/bottombar.png")), QPoint(0, 0));
}

CTavroBottomBar::CTavroBottomBar(QWidget* parent)
    : QWidget(parent)
    , CTavroBaseObject(*new CTavroBottomBarPrivate)
{
    tavro_d_func()->init();
}

CTavroBottomBar::CTavroBottomBar(CTavroBottomBarPrivate& dd, QWidget* parent)
    : QWidget(parent)
    , CTavroBaseObject(dd)
{
    tavro_d_func()->init();
}

CTavroBottomBar::~CTavroBottomBar() = default;

void CTavroBottomBar::AddWidgetToBottomBar(int index, CTavroButton* button)
{
    TAVRO_D(CTavroBottomBar);
    if (!button || d->buttonList.contains(button) || index < 0 || index >= d->splitNumber)
        return;
    button->setParent(this);
    if (button->isHidden())
        button->show();
    button->setUnderMoveAndPressedBackground(CTavroPainterHelper::GenerationMoveAndPressedBackgroundColor());
    d->buttonList[index] = button;
}

void CTavroBottomBar::AdjustBottomBar()
{
    TAVRO_D(CTavroBottomBar);
    int x = rect().right();
    CTavroButton* previous = nullptr;
    for (int i = d->buttonList.size() - 1; i >= 0; --i) {
        CTavroButton* button = d->buttonList.at(i);
        if (!button) {
            previous = nullptr;
            continue;
        }
        // Every button takes one slot, however wide it was.
        if (button->width() <= d->areaWidth) {
            button->resize(d->areaWidth, height() - 4);
            x -= d->areaWidth;
        } else {
            button->resize(d->areaWidth, height() - 4);
            const bool previousWide = previous && previous->width() > d->areaWidth;
            x -= button->width() + (previousWide ? 6 : 0);
        }
        button->move(x, 2);
        previous = button;
    }
}

QList<CTavroButton*>& CTavroBottomBar::GetBottomBarList()
{
    return tavro_d_func()->buttonList;
}

void CTavroBottomBar::clearButtomToolBars()
{
    TAVRO_D(CTavroBottomBar);
    for (CTavroButton* button : qAsConst(d->buttonList)) {
        if (button && !button->isHidden())
            button->hide();
    }
    d->ResetSlots();
}

int CTavroBottomBar::GetBottombarAreaWidth() const
{
    return tavro_d_func()->areaWidth;
}

int CTavroBottomBar::GetBottombarSplitNumber() const
{
    return tavro_d_func()->splitNumber;
}

void CTavroBottomBar::resizeEvent(QResizeEvent* event)
{
    TAVRO_D(CTavroBottomBar);
    d->areaWidth = d->SlotWidth(width());
    d->RebuildBackground();
    AdjustBottomBar();
    QWidget::resizeEvent(event);
}

void CTavroBottomBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, tavro_d_func()->background);
}
