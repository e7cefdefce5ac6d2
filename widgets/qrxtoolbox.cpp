/*
 * A horizontal strip of widgets, each placed just after an item-split slot, laid out in a child
 * container. The container scrolls sideways between two arrow buttons when the content is wider
 * than the strip. AdjustWidgetsPoint sizes the arrows and sums contentWidth. It then either
 * centres the content in a full-width container, or gives the container the full content width and
 * shows the right arrow. MoveLeft and MoveRight shift the container by moveStep within leftLimit
 * and rightLimit. Buttons added to the strip become checkable and are filtered, so a left press
 * clicks them and pressedButton tracks the one left checked; the container's paint events are
 * filtered as well, to draw the item splits.
 */
#include "qrxtoolbox.h"
#include "qrxtoolbox_p.h"

#include "qrxbutton.h"
#include "qrxconfig.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

QRXToolBoxPrivate::QRXToolBoxPrivate()
    : height(0)
    , width(0)
    , marginHSpace(0)
    , contentWidth(0)
    , moveStep(0)
    , leftLimit(0)
    , rightLimit(0)
    , topSplitVisible(false)
    , bottomSplitVisible(true)
    , leftArrow(nullptr)
    , rightArrow(nullptr)
    , pressedButton(nullptr)
    , container(nullptr)
{
}

QRXToolBoxPrivate::~QRXToolBoxPrivate()
{
    // The widgets are children of the strip and go with it.
    splitRects.clear();
    items.clear();
    pressedButton = nullptr;
}

void QRXToolBoxPrivate::init()
{
    QRX_Q(QRXToolBox);
    const ToolBoxStruct record = QRXConfig::Instance()->GetToolBoxConfig();

    topSplitVisible = false;
    bottomSplitVisible = true;

    QPalette palette = q->palette();
    // An invalid configured color keeps the palette's text colors; a valid one sets both the
    // window text and the button text.
    if (record.color.isValid()) {
        palette.setColor(QPalette::WindowText, record.color);
        palette.setColor(QPalette::ButtonText, record.color);
    }
    q->setPalette(palette);
    q->setFont(record.font);

    height = record.height;
    width = record.width;
    marginHSpace = record.marginHSpace;
    contentWidth = 0;

    // Each arrow gets both images, starts hidden and raised above the container, and is widened by
    // marginHSpace on each side, so 20 wide with a margin of 5 gives 30.
    auto makeArrow = [q, this](const char* normal, const char* pressed) {
        QRXButton* arrow = new QRXButton(q);
        arrow->SetNormalImage(QIcon(QLatin1String(normal)));
        arrow->SetPressedImage(QIcon(QLatin1String(pressed)));
        arrow->hide();
        arrow->raise();
        arrow->SetFlat(false, false);
        arrow->resize(arrow->width() + 2 * marginHSpace, arrow->height());
        return arrow;
    };
    leftArrow = makeArrow(":/images/left_arrow.png", ":/images/left_arrow_pressed.png");
    rightArrow = makeArrow(":/images/right_arrow.png", ":/images/right_arrow_pressed.png");
    // The private object receives the clicks, so the arrows move the container directly.
    QObject::connect(leftArrow, &QRXButton::clicked, this, &QRXToolBoxPrivate::MoveLeft);
    QObject::connect(rightArrow, &QRXButton::clicked, this, &QRXToolBoxPrivate::MoveRight);

    edgeSplitImage = QImage(QStringLiteral(":/images/split.png"));
    itemSplitImage = QImage(QStringLiteral(":/images/toolbox_split.png"));

    q->resize(width, height);
    pressedButton = nullptr;

    // The container is lowered beneath the arrows and filtered by the public widget, which draws
    // the item splits on it when it paints.
    container = new QWidget(q);
    container->lower();
    container->installEventFilter(q);

    moveStep = record.moveStep;
    leftLimit = 0;
    rightLimit = 0;
}

void QRXToolBoxPrivate::PaintSplits()
{
    QPainter painter(container);
    const QRect area = container->rect();
    // Index 0 is skipped, so no split is drawn before the first item; only splits wholly inside
    // the container are painted.
    for (int i = 1; i < splitRects.size(); ++i) {
        const QRect& r = splitRects.at(i);
        if (area.contains(r))
            painter.drawImage(r, itemSplitImage);
    }
}

void QRXToolBoxPrivate::MoveLeft()
{
    // Measures from the container's x to leftLimit. Less than one step snaps to the limit and
    // hides the left arrow; otherwise the container moves one step right. With leftLimit 30, x -20
    // and step 40, it goes to x 20, then snaps to 30.
    const int distance = qAbs(leftLimit - container->x());
    if (distance < moveStep) {
        container->move(leftLimit, container->y());
        leftArrow->hide();
    } else {
        container->move(container->x() + moveStep, container->y());
    }
    // The right arrow shows again while the content's right end lies beyond leftLimit.
    rightArrow->setVisible(container->x() + contentWidth > leftLimit);
}

void QRXToolBoxPrivate::MoveRight()
{
    // Measures from the container's x to the right edge of the visible span. rest is the content
    // still hidden to the right: with content 600, visible 300 and x at leftLimit 30, it is 300.
    const int shown = qAbs(rightLimit - container->x());
    // Already past the content's end: nothing moves.
    if (shown > contentWidth)
        return;
    const int rest = contentWidth - shown;
    // A remainder no wider than the right arrow is scrolled in one go and hides that arrow;
    // otherwise the container moves one step, and the left arrow shows.
    if (rest <= rightArrow->width()) {
        container->move(container->x() - rest, container->y());
        rightArrow->hide();
    } else {
        container->move(container->x() - moveStep, container->y());
        leftArrow->show();
    }
}

QRXToolBox::QRXToolBox(QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(*new QRXToolBoxPrivate)
{
    qrx_d_func()->init();
}

QRXToolBox::QRXToolBox(QRXToolBoxPrivate& dd, QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXToolBox::~QRXToolBox() = default;

void QRXToolBox::AddWidget(QWidget* widget)
{
    QRX_D(QRXToolBox);
    // Null and duplicate widgets are ignored.
    if (!widget || d->items.contains(widget))
        return;
    // Reparenting hides a widget; one that was not hidden on purpose shows
    // again with the strip.
    const bool explicitlyHidden = widget->testAttribute(Qt::WA_WState_ExplicitShowHide)
                                  && widget->testAttribute(Qt::WA_WState_Hidden);
    widget->setParent(d->container);
    // Shown now only while the container is visible; otherwise the widget appears along with it.
    if (!explicitlyHidden && d->container->isVisible())
        widget->show();
    d->items.append(widget);

    if (QAbstractButton* button = qobject_cast<QAbstractButton*>(widget)) {
        // The strip filters the button, turning a left press into click() and tracking the checked
        // one in eventFilter.
        button->installEventFilter(this);
        button->setCheckable(true);
        // A button added checked unchecks the previously pressed one; only a QRXButton becomes
        // pressedButton.
        if (button->isChecked()) {
            if (d->pressedButton)
                d->pressedButton->setChecked(false);
            if (QRXButton* rx = qobject_cast<QRXButton*>(button))
                d->pressedButton = rx;
        }
    }
    // Every addition lays the strip out again.
    AdjustWidgetsPoint();
}

void QRXToolBox::ClearToolBars()
{
    QRX_D(QRXToolBox);
    const QList<QWidget*> items = d->items;
    for (QWidget* item : items)
        delete item;
    d->contentWidth = 0;
    // Cleared along with the items, so no pointer to a deleted button remains.
    d->pressedButton = nullptr;
    d->splitRects.clear();
    d->items.clear();
    d->leftArrow->hide();
    d->rightArrow->hide();
    // Lays out the empty strip: no arrows, and the container at full width.
    AdjustWidgetsPoint();
}

void QRXToolBox::AdjustWidgetsPoint()
{
    QRX_D(QRXToolBox);
    const int W = width();
    const int Ht = height();
    d->splitRects.clear();

    const int top = d->topSplitVisible ? d->edgeSplitImage.height() : 0;
    const int bottom = d->bottomSplitVisible ? d->edgeSplitImage.height() : 0;
    // H is the height between the edge splits; the arrows, the container and the vertical centring
    // all use it.
    const int H = Ht - top - bottom;

    d->leftArrow->resize(d->leftArrow->width(), H);
    d->rightArrow->resize(d->rightArrow->width(), H);
    // The width between the two arrows, used as the visible span when scrolling.
    const int visible = W - d->leftArrow->width() - d->rightArrow->width();

    const int sw = d->itemSplitImage.width();
    const int sh = d->itemSplitImage.height();
    d->contentWidth = 0;
    for (QWidget* item : qAsConst(d->items))
        d->contentWidth += sw + item->width();

    int x = 0;
    // Content that fits is centred with no arrows, so a strip 300 wide with content 186 starts at
    // x 57.
    if (d->contentWidth <= W) {
        x = (W - d->contentWidth) / 2;
        d->container->resize(W, H);
        d->container->move(0, top);
        d->leftArrow->hide();
        d->rightArrow->hide();
    } else {
        // When the content is too wide, it starts at the container's left, and the container sits
        // just right of the left arrow. The limits mark the visible span between the arrows.
        x = 0;
        d->leftArrow->hide();
        d->rightArrow->show();
        d->container->resize(d->contentWidth, H);
        d->container->move(d->leftArrow->width(), top);
        d->leftLimit = d->leftArrow->width();
        d->rightLimit = d->leftArrow->width() + visible;
    }

    for (QWidget* item : qAsConst(d->items)) {
        // A split shorter than H is centred vertically; a taller one is given height H at y top.
        if (H > sh)
            d->splitRects.append(QRect(x, (H - sh) / 2, sw, sh));
        else
            d->splitRects.append(QRect(x, top, sw, H));
        // The item sits right after its split, centred in H.
        item->move(x + sw, (H - item->height()) / 2);
        x += item->width() + sw;
    }

    // The arrows sit below the top split, one at each end.
    d->leftArrow->move(0, top);
    d->rightArrow->move(W - d->rightArrow->width(), top);
    update();
}

void QRXToolBox::SetTopSplitImageVisible(bool visible)
{
    qrx_d_func()->topSplitVisible = visible;
    AdjustWidgetsPoint();
}

void QRXToolBox::SetBottomSplitImageVisible(bool visible)
{
    qrx_d_func()->bottomSplitVisible = visible;
    AdjustWidgetsPoint();
}

void QRXToolBox::RestorePressedButtonState()
{
    QRX_D(QRXToolBox);
    // Unchecks and forgets the tracked button; with none tracked, nothing happens.
    if (d->pressedButton) {
        d->pressedButton->setChecked(false);
        d->pressedButton = nullptr;
    }
}

bool QRXToolBox::eventFilter(QObject* watched, QEvent* event)
{
    QRX_D(QRXToolBox);
    // The splits are drawn on the container, and returning false lets the container handle the
    // paint as well.
    if (watched == d->container && event->type() == QEvent::Paint) {
        d->PaintSplits();
        return false;
    }
    // Only left presses are handled; every other event passes on.
    if (event->type() != QEvent::MouseButtonPress
        || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return false;
    // A press on the button already pressed passes through untouched.
    if (d->pressedButton && watched == d->pressedButton)
        return false;

    // Any other left press unchecks the tracked button first.
    if (d->pressedButton) {
        d->pressedButton->setChecked(false);
        d->pressedButton = nullptr;
    }
    // From here on the press is consumed, so the watched object never receives it; a QRXButton is
    // clicked by the strip instead.
    if (QRXButton* button = qobject_cast<QRXButton*>(watched)) {
        // A click handler may clear the strip, which deletes the button.
        QPointer<QRXButton> guard(button);
        button->click();
        if (guard)
            d->pressedButton = button;
    }
    return true;
}

void QRXToolBox::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
}

void QRXToolBox::paintEvent(QPaintEvent*)
{
    QRX_D(QRXToolBox);
    QPainter painter(this);
    if (d->bottomSplitVisible)
        painter.drawImage(QPoint(0, height() - d->edgeSplitImage.height()), d->edgeSplitImage);
    if (d->topSplitVisible)
        painter.drawImage(QPoint(0, 0), d->edgeSplitImage);
}

void QRXToolBox::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first, then the layout for the new size.
    QWidget::resizeEvent(event);
    AdjustWidgetsPoint();
}
