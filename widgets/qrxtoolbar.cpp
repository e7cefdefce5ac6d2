/*
 * Lays out a horizontal bar of widgets and separators by hand. The private items list holds the
 * widgets in order, with null entries for separators, and stretchPositions holds the indices of
 * items that take a share of the spare width. AdjustToolBarPosition filters the items through
 * PlacedItems and works out the stretch share. It then moves each widget along x and collects
 * separator rectangles, and with no stretch point it pins the last widget to the right edge.
 * paintEvent draws the cached background, those rectangles and the bottom split line.
 */
#include "qrxtoolbar.h"
#include "qrxtoolbar_p.h"

#include "qrxbutton.h"
#include "qrxconfig.h"
#include "qrxglobalconfig.h"
#include "qrxtitlebar_p.h"

#include <QMetaMethod>
#include <QPainter>
#include <QResizeEvent>

QRXToolBarPrivate::QRXToolBarPrivate() = default;

QRXToolBarPrivate::~QRXToolBarPrivate() = default;

void QRXToolBarPrivate::init()
{
    QRX_Q(QRXToolBar);
    const ToolBarStruct record = QRXConfig::Instance()->GetToolBarConfig();
    q->setGeometry(0, 0, record.width, record.height);
    separatorImage = QImage(QStringLiteral(":/images/toolbar_split.png"));
    bottomSplitImage = QImage(QStringLiteral(":/images/split.png"));
    bottomSplitVisible = true;
    items.clear();
    startX = record.startPointx;
    widgetSpace = record.widgetSpace;
}

QList<int> QRXToolBarPrivate::PlacedItems() const
{
    // A separator takes room only after a visible widget, or at a stretch
    // point; so separators never pile up around hidden widgets.
    QList<int> placed;
    // Counts visible widgets since the last plain separator was placed. For items [A, sep, hidden
    // B, sep, C], it places A, the first separator and C; the second separator follows no visible
    // widget.
    int widgetsSinceSeparator = 0;
    for (int j = 0; j < items.size(); ++j) {
        QWidget* w = items.at(j);
        if (w) {
            if (w->isHidden())
                continue;
            ++widgetsSinceSeparator;
            placed.append(j);
            continue;
        }
        const bool stretch = stretchPositions.contains(j);
        if (widgetsSinceSeparator <= 0 && !stretch)
            continue;
        // A stretch separator leaves the count as it is, so a plain separator right after it is
        // still placed when widgets came before.
        if (!stretch)
            widgetsSinceSeparator = 0;
        placed.append(j);
    }
    return placed;
}

int QRXToolBarPrivate::StretchShare(const QList<int>& placed) const
{
    // With no stretch points, no spare width is shared out, and there is no division by zero.
    if (stretchPositions.isEmpty())
        return 0;
    int content = startX;
    for (int j : placed) {
        QWidget* w = items.at(j);
        content += (w ? w->width() : separatorImage.width()) + widgetSpace;
    }
    // Spare width is split evenly: a bar 800 wide with content 620 and two stretch points gives 90
    // each. Content wider than the bar gives a negative share, which pulls the following items
    // left.
    return (qrx_q_func()->width() - content) / stretchPositions.size();
}

QRect QRXToolBarPrivate::SeparatorRect(int x, int splitHeight) const
{
    const int room = qrx_q_func()->height() - splitHeight;
    // A separator shorter than the room above the split line is centred in it (room 40, image 20
    // gives y 10). A taller one is squeezed to the room's height from the top.
    if (separatorImage.height() < room)
        return QRect(x, (room - separatorImage.height()) / 2, separatorImage.width(), separatorImage.height());
    return QRect(x, 0, separatorImage.width(), room);
}

QRXToolBar::QRXToolBar(QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(*new QRXToolBarPrivate)
{
    qrx_d_func()->init();
}

QRXToolBar::QRXToolBar(QRXToolBarPrivate& dd, QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXToolBar::~QRXToolBar() = default;

namespace {

// Reparents the widget into the bar, and shows it only when it is neither visible nor reported
// hidden.
void adopt(QRXToolBar* bar, QWidget* widget)
{
    widget->setParent(bar);
    // A widget hidden on purpose stays hidden.
    if (!widget->isVisible() && !widget->isHidden())
        widget->show();
}

} // namespace

void QRXToolBar::AddWidgetToToolBar(QWidget* widget)
{
    QRX_D(QRXToolBar);
    // Null and duplicate widgets are ignored, so Add and Insert never put a widget into the row
    // twice.
    if (!widget || d->items.contains(widget))
        return;
    adopt(this, widget);
    d->items.append(widget);
}

void QRXToolBar::InsertWidgetToToolBar(int index, QWidget* widget)
{
    QRX_D(QRXToolBar);
    // The index must name an existing item; appending at the end is left to AddWidgetToToolBar.
    if (!widget || index < 0 || index >= d->items.size() || d->items.contains(widget))
        return;
    adopt(this, widget);
    d->items.insert(index, widget);
    // Stretch points at or after the index move one along to stay on the same items, so a stretch
    // at 3 with an insert at 2 becomes 4.
    for (int& p : d->stretchPositions)
        if (p >= index)
            ++p;
}

void QRXToolBar::RemoveWidgetToToolBar(QWidget* widget, int from)
{
    QRX_D(QRXToolBar);
    if (!widget || !d->items.contains(widget))
        return;
    const int index = d->items.indexOf(widget, from);
    // Not found from there: the widget stays in the row, so it must live on.
    if (index < 0)
        return;
    d->items.removeAt(index);
    delete widget;
    // Stretch points after the removed index shift back by one. A point on the removed item moves
    // to the item before it, and a point at 0 stays at 0.
    for (int& p : d->stretchPositions)
        if (p >= index && p != 0)
            --p;
}

int QRXToolBar::GetWidgetIndexOfToolBar(QWidget* widget, int from) const
{
    return qrx_d_func()->items.indexOf(widget, from);
}

void QRXToolBar::AddSeparateToToolBar()
{
    // A null entry is a separator; PlacedItems gives it room only after a visible widget or at a
    // stretch point.
    qrx_d_func()->items.append(nullptr);
}

void QRXToolBar::AddStretch()
{
    QRX_D(QRXToolBar);
    // The stretch point is the current last item, and spare width goes after it; on an empty bar
    // nothing is recorded.
    if (!d->items.isEmpty())
        d->stretchPositions.append(d->items.size() - 1);
}

void QRXToolBar::AdjustToolBarPosition()
{
    QRX_D(QRXToolBar);
    // The rectangles are rebuilt on every layout, and paintEvent draws exactly these.
    d->separatorRects.clear();
    // Widgets are centred in the height above the bottom split line, so a height of 50, a split of
    // 2 and a widget of 30 give y 9.
    const int splitHeight = d->bottomSplitVisible ? d->bottomSplitImage.height() : 0;
    const QList<int> placed = d->PlacedItems();
    const int share = d->StretchShare(placed);
    int x = d->startX;
    for (int j : placed) {
        const int extra = d->stretchPositions.contains(j) ? share : 0;
        QWidget* w = d->items.at(j);
        if (w) {
            w->move(x, (height() - w->height() - splitHeight) / 2);
            // The next x comes from the widget's actual position plus the spacing, plus the share
            // when this item is a stretch point.
            x = w->x() + w->width() + d->widgetSpace + extra;
        } else {
            d->separatorRects.append(d->SeparatorRect(x, splitHeight));
            x += d->separatorImage.width() + d->widgetSpace + extra;
        }
    }

    // With no stretch point and a visible last item, that item is pinned to the right edge. When
    // the item before it is a separator, the last collected separator rectangle is dropped first.
    // Either way, a separator is drawn widgetSpace to the left of the pinned widget.
    QWidget* last = d->items.isEmpty() ? nullptr : d->items.last();
    if (d->stretchPositions.isEmpty() && last && !last->isHidden()) {
        if (d->items.size() > 1 && !d->items.at(d->items.size() - 2) && !d->separatorRects.isEmpty())
            d->separatorRects.removeLast();
        d->separatorRects.append(d->SeparatorRect(width() - last->width() - d->widgetSpace, splitHeight));
        last->move(width() - last->width(), (height() - last->height() - splitHeight) / 2);
    }
    update();
}

void QRXToolBar::CreateDefaultWidgets()
{
    // The parent is the window whose slots the buttons call; it may be null.
    QObject* window = parent();
    const QList<UsuallyFunction> records = QRXGlobalConfig::GetUsuallyFunctionList();
    // -1 means no group has been seen yet, so the first button gets no separator before it.
    int lastGroup = -1;
    for (const UsuallyFunction& record : records) {
        QRXButton* button = new QRXButton(this);
        QRXGlobalConfig::SetModuleButton(record.name, button, record.secondName);
        if (!record.visible)
            button->hide();

        // Any name other than the five checked below falls back to CreateMyProcess().
        const char* slot = "CreateMyProcess()";
        if (record.name == QLatin1String("home"))
            slot = "Desktop()";
        else if (record.name == QLatin1String("help"))
            slot = "Help()";
        else if (record.name == QLatin1String("print"))
            slot = "Print()";
        else if (record.name == QLatin1String("exitprogram"))
            slot = "ExitProgram()";
        else if (record.name == QLatin1String("version"))
            slot = "AppVersion()";
        // A bar outside a module window gets its buttons unconnected. Any
        // window class with these slots will do, so the slot is found by name;
        // the window stays the receiver, so its slots still see the button as sender().
        const int index = window ? window->metaObject()->indexOfSlot(slot) : -1;
        if (index >= 0) {
            const QMetaMethod method = window->metaObject()->method(index);
            connect(button, &QRXButton::clicked, window,
                    [window, method] { method.invoke(window, Qt::DirectConnection); });
        }

        // A separator goes between consecutive records whose group ids differ, and one always
        // follows exitprogram.
        if (record.groupId != lastGroup && lastGroup != -1)
            AddSeparateToToolBar();
        lastGroup = record.groupId;
        AddWidgetToToolBar(button);
        if (record.name == QLatin1String("exitprogram"))
            AddSeparateToToolBar();
    }
    // The row is laid out once, after all the buttons are in.
    AdjustToolBarPosition();
}

void QRXToolBar::SetUsuallyFunctionVisible(const QString& name, bool visible)
{
    // findChild matches the object name through all descendants; with no match, the call only lays
    // the row out again.
    if (QWidget* w = findChild<QWidget*>(name))
        w->setVisible(visible);
    AdjustToolBarPosition();
}

void QRXToolBar::SetHorizontalBottomSplitVisible(bool visible)
{
    qrx_d_func()->bottomSplitVisible = visible;
    AdjustToolBarPosition();
}

void QRXToolBar::paintEvent(QPaintEvent*)
{
    QRX_D(QRXToolBar);
    QPainter painter(this);
    // The background stays empty until the first resize, and drawing an empty image paints
    // nothing.
    painter.drawImage(0, 0, d->background);
    for (const QRect& rect : d->separatorRects)
        painter.drawImage(rect, d->separatorImage);
    if (!d->bottomSplitImage.isNull() && d->bottomSplitVisible)
        painter.drawImage(0, height() - d->bottomSplitImage.height(), d->bottomSplitImage);
}

void QRXToolBar::resizeEvent(QResizeEvent* event)
{
    // The background is rendered before the layout, so the repaint that AdjustToolBarPosition asks
    // for uses the new image.
    qrx_d_func()->background = RxTiledBarBackground(this);
    AdjustToolBarPosition();
    QWidget::resizeEvent(event);
}
