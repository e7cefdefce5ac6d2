/*
 * Splits the widget into two grid-layout panes, left in column 0 and right in column 1, each
 * holding one content widget. Pane widths are steered only through minimum sizes: the configured
 * left width on each show until a width is set, moves of moveStep pixels, or one pane hidden so
 * the other takes the whole widget. The widget filters pane and content events: a pane resize
 * refits its content, and a content resize records its actual size and shows or hides that side's
 * paging box. The boxes' signals shift the content by PageStep, and every filtered content event
 * puts it back at that offset.
 */
#include "qrxsubfieldwidget.h"
#include "qrxsubfieldwidget_p.h"

#include "qrxconfig.h"
#include "qrxmenu.h"
#include "qrxscrolltoolbox.h"

#include <QAction>
#include <QCoreApplication>
#include <QGridLayout>
#include <QResizeEvent>

namespace {

// Pixels a content widget moves for one page up or page down of its paging box.
const int PageStep = 100;

// Looks the text up in the "public" context, the same context the QT_TRANSLATE_NOOP marks below
// use, so the marked texts are found in the translations.
QString Text(const char* source)
{
    return QCoreApplication::translate("public", source);
}

} // namespace

// The pointers stay null until init creates the layout, panes, menu and boxes; moveStep is set to
// 25 here and again in init.
QRXSubfieldWidgetPrivate::QRXSubfieldWidgetPrivate()
    : layout(nullptr)
    , leftPane(nullptr)
    , rightPane(nullptr)
    , menu(nullptr)
    , moveRightAction(nullptr)
    , moveLeftAction(nullptr)
    , hideRightAction(nullptr)
    , hideLeftAction(nullptr)
    , leftContent(nullptr)
    , rightContent(nullptr)
    , moveStep(25)
    , widthSet(false)
    , leftBox(nullptr)
    , rightBox(nullptr)
{
}

QRXSubfieldWidgetPrivate::~QRXSubfieldWidgetPrivate() = default;

void QRXSubfieldWidgetPrivate::init()
{
    QRX_Q(QRXSubfieldWidget);
    const SubfieldWidgetStruct record = QRXConfig::Instance()->GetSubfieldWidgetConfig();
    leftContent = nullptr;
    rightContent = nullptr;
    layout = new QGridLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    // The configured spacing lies between the two panes, and every width split below subtracts it
    // through Spacing().
    layout->setSpacing(record.spaceWidth);

    leftPane = new QWidget(q);
    leftPane->setObjectName(QStringLiteral("subfield_left_widget"));
    // The widget filters each pane's events so that a pane resize refits its content in
    // eventFilter.
    leftPane->installEventFilter(q);
    layout->addWidget(leftPane, 0, 0);
    rightPane = new QWidget(q);
    rightPane->setObjectName(QStringLiteral("subfield_right_widget"));
    rightPane->installEventFilter(q);
    layout->addWidget(rightPane, 0, 1);
    moveStep = 25;
    // Both panes expand; their widths are then steered only by the minimum sizes set in the width
    // methods, the moves and showEvent.
    leftPane->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    rightPane->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    q->setLayout(layout);
    // With widthSet false the first show applies the configured left width.
    widthSet = false;

    // CreateContextMenu adds its actions to this menu, so the menu has to exist before the call.
    menu = new QRXMenu(q);
    q->CreateContextMenu();

    // Each side gets its own paging box, hidden until its content outgrows the pane; both boxes
    // feed the same two slots, which tell the sides apart by sender().
    leftBox = new QRXScrollToolBox(q);
    leftBox->hide();
    QObject::connect(leftBox, &QRXScrollToolBox::PageUp, this, &QRXSubfieldWidgetPrivate::ScrollUpPage);
    QObject::connect(leftBox, &QRXScrollToolBox::PageDown, this, &QRXSubfieldWidgetPrivate::ScrollDownPage);
    leftPosition = QPoint(0, 0);
    rightBox = new QRXScrollToolBox(q);
    rightBox->hide();
    QObject::connect(rightBox, &QRXScrollToolBox::PageUp, this, &QRXSubfieldWidgetPrivate::ScrollUpPage);
    QObject::connect(rightBox, &QRXScrollToolBox::PageDown, this, &QRXSubfieldWidgetPrivate::ScrollDownPage);
    rightPosition = QPoint(0, 0);
}

// Side holds references to the fields, so whatever is written through it lands in the left side's
// content, position and actual size.
QRXSubfieldWidgetPrivate::Side QRXSubfieldWidgetPrivate::LeftSide()
{
    return { leftPane, leftContent, leftBox, leftPosition, leftActualSize };
}

QRXSubfieldWidgetPrivate::Side QRXSubfieldWidgetPrivate::RightSide()
{
    return { rightPane, rightContent, rightBox, rightPosition, rightActualSize };
}

int QRXSubfieldWidgetPrivate::Spacing() const
{
    return layout->spacing();
}

void QRXSubfieldWidgetPrivate::AddWidget(Side side, QWidget* widget)
{
    QRX_Q(QRXSubfieldWidget);
    // A null widget, or the side's present content again, changes nothing.
    if (!widget || widget == side.content)
        return;
    // The earlier content is only hidden and keeps its parent, so the pane still owns it.
    if (side.content)
        side.content->hide();
    // Assigning through the reference makes the widget the side's content for eventFilter and
    // AdjustChildSize, which match against these fields.
    widget->setParent(side.pane);
    side.content = widget;
    widget->installEventFilter(q);
    // setParent leaves a widget hidden, so it has to be shown again here.
    if (!widget->isVisible())
        widget->show();
    // Fits the new content to its pane's width at once.
    q->AdjustChildSize();
}

void QRXSubfieldWidgetPrivate::SetActualContentSize(Side side, const QSize& size)
{
    // The size is stored whether or not the box changes state, because ScrollDownPage bounds the
    // paging with it. Example: pane 400 tall and content 650 shows the box; content 400 or less
    // lowers and hides it.
    side.actualSize = size;
    if (size.height() > side.pane->height()) {
        side.box->show();
        // The boxes are the widget's children: the pane's geometry places
        // each over its own pane.
        side.box->MoveToCenter(side.pane->geometry());
        side.box->raise();
    } else {
        side.box->lower();
        side.box->hide();
    }
}

void QRXSubfieldWidgetPrivate::TogglePane(QWidget* pane, QWidget* other, QAction* paneAction,
                                          QAction* otherAction, const char* showText, const char* hideText)
{
    QRX_Q(QRXSubfieldWidget);
    // Example: widget 800 wide, spacing 6, pane 300 wide: hiding sets the other pane's minimum to
    // 800; showing again sets it to 800 - 300 - 6 = 494.
    if (!pane->isHidden()) {
        pane->hide();
        other->setMinimumSize(q->size());
        paneAction->setText(Text(showText));
        // The other pane's hide entry disappears while this pane is hidden, so the menu never
        // offers to hide both.
        otherAction->setVisible(false);
    } else {
        // Shrink the other pane first: showing this one lays out at once,
        // and a window would grow to hold both minimum widths.
        other->setMinimumSize(q->width() - pane->width() - Spacing(), q->height());
        pane->show();
        paneAction->setText(Text(hideText));
        otherAction->setVisible(true);
    }
    q->AdjustChildSize();
}

void QRXSubfieldWidgetPrivate::ScrollUpPage()
{
    // Only the two paging boxes are served; a call from any other sender returns at once.
    const bool left = sender() == leftBox;
    if (!left && sender() != rightBox)
        return;
    Side side = left ? LeftSide() : RightSide();
    // Offsets are zero or negative; paging up adds PageStep and stops at 0, for example -250
    // becomes -150, then -50, then 0.
    if (side.position.y() > 0)
        return;
    side.position.setY(qMin(side.position.y() + PageStep, 0));
    if (side.content)
        side.content->move(side.position);
    // Raising the box again keeps it above the content that was just moved.
    side.box->raise();
}

void QRXSubfieldWidgetPrivate::ScrollDownPage()
{
    const bool left = sender() == leftBox;
    if (!left && sender() != rightBox)
        return;
    Side side = left ? LeftSide() : RightSide();
    // How far the content reaches below the pane; when the content fits, this is zero or less and
    // the test below returns at once.
    const int overflow = side.actualSize.height() - side.pane->height();
    if (qAbs(side.position.y()) >= overflow)
        return;
    // Example: overflow 250: the offset goes from 0 to -100, then -200, and the next step's -300
    // is clamped to -250.
    int y = side.position.y() - PageStep;
    // The content's bottom edge stops at the pane's bottom edge.
    if (qAbs(y) > overflow)
        y = -overflow;
    side.position.setY(y);
    if (side.content)
        side.content->move(side.position);
    side.box->raise();
}

QRXSubfieldWidget::QRXSubfieldWidget(QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(*new QRXSubfieldWidgetPrivate)
{
    qrx_d_func()->init();
}

// The protected constructor lets a subclass supply its own private part; init builds the same
// panes, menu and boxes.
QRXSubfieldWidget::QRXSubfieldWidget(QRXSubfieldWidgetPrivate& dd, QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXSubfieldWidget::~QRXSubfieldWidget() = default;

void QRXSubfieldWidget::AddWidgetToLeft(QWidget* widget)
{
    QRX_D(QRXSubfieldWidget);
    d->AddWidget(d->LeftSide(), widget);
}

void QRXSubfieldWidget::AddWidgetToRight(QWidget* widget)
{
    QRX_D(QRXSubfieldWidget);
    d->AddWidget(d->RightSide(), widget);
}

QWidget* QRXSubfieldWidget::LeftWidget() const
{
    return qrx_d_func()->leftPane;
}

QWidget* QRXSubfieldWidget::RightWidget() const
{
    return qrx_d_func()->rightPane;
}

// Laying out the widget's rectangle first gives the panes real sizes before the minimums are set,
// as showEvent does. Example: widget 1000 wide, width 300, spacing 6: minimum widths 300 and 694.
void QRXSubfieldWidget::SetLeftWidgetWidth(int width)
{
    QRX_D(QRXSubfieldWidget);
    d->widthSet = true;
    d->layout->setGeometry(rect());
    d->leftPane->setMinimumSize(width, height());
    d->rightPane->setMinimumSize(this->width() - width - d->Spacing(), height());
    AdjustChildSize();
}

// The same split seen from the right: the left pane's minimum gets the widget width less this
// width and the spacing.
void QRXSubfieldWidget::SetRightWidgetWidth(int width)
{
    QRX_D(QRXSubfieldWidget);
    d->widthSet = true;
    d->leftPane->setMinimumSize(this->width() - width - d->Spacing(), height());
    d->rightPane->setMinimumSize(width, height());
    AdjustChildSize();
}

QSize QRXSubfieldWidget::GetLeftActualContentSize() const
{
    return qrx_d_func()->leftActualSize;
}

QSize QRXSubfieldWidget::GetRightActualContentSize() const
{
    return qrx_d_func()->rightActualSize;
}

void QRXSubfieldWidget::SetLeftActualContentSize(const QSize& size)
{
    QRX_D(QRXSubfieldWidget);
    d->SetActualContentSize(d->LeftSide(), size);
}

void QRXSubfieldWidget::SetRightActualContentSize(const QSize& size)
{
    QRX_D(QRXSubfieldWidget);
    d->SetActualContentSize(d->RightSide(), size);
}

// Starts from the left pane's present width, not its minimum. Example: widget 1000 wide, left 300,
// spacing 6: minimum widths become 325 and 669.
void QRXSubfieldWidget::MoveRight()
{
    QRX_D(QRXSubfieldWidget);
    const int left = d->leftPane->width();
    d->leftPane->setMinimumSize(left + d->moveStep, height());
    d->rightPane->setMinimumSize(width() - left - d->moveStep - d->Spacing(), height());
    AdjustChildSize();
}

// The mirror of MoveRight: the right pane grows by moveStep and the left pane's minimum gets the
// rest.
void QRXSubfieldWidget::MoveLeft()
{
    QRX_D(QRXSubfieldWidget);
    const int right = d->rightPane->width();
    d->rightPane->setMinimumSize(right + d->moveStep, height());
    d->leftPane->setMinimumSize(width() - right - d->moveStep - d->Spacing(), height());
    AdjustChildSize();
}

// The right pane's menu entry switches between its show and hide texts, and the left pane's hide
// entry is gone while the right pane is hidden.
void QRXSubfieldWidget::HideRight()
{
    QRX_D(QRXSubfieldWidget);
    d->TogglePane(d->rightPane, d->leftPane, d->hideRightAction, d->hideLeftAction,
                  QT_TRANSLATE_NOOP("public", "显示右边栏"), QT_TRANSLATE_NOOP("public", "隐藏右边栏"));
}

void QRXSubfieldWidget::HideLeft()
{
    QRX_D(QRXSubfieldWidget);
    d->TogglePane(d->leftPane, d->rightPane, d->hideLeftAction, d->hideRightAction,
                  QT_TRANSLATE_NOOP("public", "显示左边栏"), QT_TRANSLATE_NOOP("public", "隐藏左边栏"));
}

// Called from init once the menu exists; each action is parented to the widget and triggers the
// slot of the same name.
void QRXSubfieldWidget::CreateContextMenu()
{
    QRX_D(QRXSubfieldWidget);
    d->moveRightAction = new QAction(Text(QT_TRANSLATE_NOOP("public", "右移")), this);
    connect(d->moveRightAction, &QAction::triggered, this, &QRXSubfieldWidget::MoveRight);
    d->moveLeftAction = new QAction(Text(QT_TRANSLATE_NOOP("public", "左移")), this);
    connect(d->moveLeftAction, &QAction::triggered, this, &QRXSubfieldWidget::MoveLeft);
    d->hideRightAction = new QAction(Text(QT_TRANSLATE_NOOP("public", "隐藏右边栏")), this);
    connect(d->hideRightAction, &QAction::triggered, this, &QRXSubfieldWidget::HideRight);
    d->hideLeftAction = new QAction(Text(QT_TRANSLATE_NOOP("public", "隐藏左边栏")), this);
    connect(d->hideLeftAction, &QAction::triggered, this, &QRXSubfieldWidget::HideLeft);
    d->menu->addAction(d->moveRightAction);
    d->menu->addAction(d->moveLeftAction);
    d->menu->addAction(d->hideRightAction);
    d->menu->addAction(d->hideLeftAction);
}

// Each content fills its pane's width and is at least as tall as the pane, keeping any greater
// height so paging can bring the rest into view.
void QRXSubfieldWidget::AdjustChildSize()
{
    QRX_D(QRXSubfieldWidget);
    if (d->leftContent) {
        d->leftContent->setGeometry(0, 0, d->leftPane->width(),
                                    qMax(d->leftContent->height(), d->leftPane->height()));
    }
    if (d->rightContent) {
        const QSize before = d->rightContent->size();
        d->rightContent->setGeometry(0, 0, d->rightPane->width(),
                                     qMax(d->rightContent->height(), d->rightPane->height()));
        // Only the right content gets a resize event with its old and new size, posted after
        // setGeometry and delivered later from the event loop.
        QCoreApplication::postEvent(d->rightContent, new QResizeEvent(d->rightContent->size(), before));
    }
}

bool QRXSubfieldWidget::eventFilter(QObject* watched, QEvent* event)
{
    QRX_D(QRXSubfieldWidget);
    // For a pane only resizes count, refitting the content to the pane's new size.
    if (watched == d->leftPane || watched == d->rightPane) {
        if (event->type() == QEvent::Resize)
            AdjustChildSize();
    } else if (watched == d->leftContent || watched == d->rightContent) {
        const bool left = watched == d->leftContent;
        QWidget* content = left ? d->leftContent : d->rightContent;
        if (event->type() == QEvent::Resize) {
            // The content's new size becomes its side's actual size, which shows or hides the
            // paging box.
            const QSize size = static_cast<QResizeEvent*>(event)->size();
            if (left)
                SetLeftActualContentSize(size);
            else
                SetRightActualContentSize(size);
        }
        // Layout and geometry changes put the content back where paging left it.
        const QPoint& position = left ? d->leftPosition : d->rightPosition;
        if (content->pos() != position)
            content->move(position);
    }
    // The event is never consumed, so the watched widget still gets it.
    return QWidget::eventFilter(watched, event);
}

void QRXSubfieldWidget::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
}

void QRXSubfieldWidget::contextMenuEvent(QContextMenuEvent* event)
{
    QWidget::contextMenuEvent(event);
}

void QRXSubfieldWidget::showEvent(QShowEvent* event)
{
    QRX_D(QRXSubfieldWidget);
    // Until a width is set, every show reapplies the configured left width and gives the right
    // pane the rest. Example: widget 1000 wide, configured 250, spacing 6: minimum widths 250 and
    // 744.
    if (!d->widthSet) {
        const int leftWidth = QRXConfig::Instance()->GetSubfieldWidgetConfig().leftWidth;
        d->layout->setGeometry(rect());
        d->leftPane->setMinimumSize(leftWidth, height());
        d->rightPane->setMinimumSize(width() - leftWidth - d->Spacing(), height());
        AdjustChildSize();
    }
    QWidget::showEvent(event);
}
