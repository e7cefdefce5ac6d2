/*
 * Category-filtered action list for the left settings column. The widget's actions are the items.
 * A top strip of text buttons, one per category, sets currentClassify, and an action shows when
 * its data carries that category, or always while the category is -1. RenderItems paints the shown
 * items into an image and records each row's rectangle under the action's index in actions().
 * Mouse presses use those rectangles to find the pressed action and trigger it 50 ms later.
 */
#include "qrxsettingmenu.h"
#include "qrxsettingmenu_p.h"

#include "qrxbutton.h"
#include "qrxconfig.h"
#include "qrxpainterhelper.h"
#include "qrxtoolbox.h"

#include <QAction>
#include <QActionEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

// Category buttons are named this prefix plus the category key, e.g. "btnClassify3".
// SetCurrentSettingClassify finds buttons by that name, and ChangedClassify reads the key back
// from it.
const QString ButtonPrefix = QStringLiteral("btnClassify");

bool categoryOf(const QAction* action, int* category)
{
    const QVariant data = action->data();
    // Actions whose data is empty or of another type have no category and return false.
    if (data.userType() != qMetaTypeId<ControlPanelInterfaceData>())
        return false;
    *category = data.value<ControlPanelInterfaceData>().category;
    return true;
}

} // namespace

QRXSettingMenuPrivate::QRXSettingMenuPrivate()
    : menuSize(0, 0)
    , down(false)
    , classifyTitleHeight(0)
    , itemHeight(0)
    , iconWidth(0)
    , iconTextSpace(0)
    , displayMode(QRXSettingMenu::SingleClassify)
    , currentClassify(-1)
    , toolBox(nullptr)
    , pressAction(nullptr)
{
}

QRXSettingMenuPrivate::~QRXSettingMenuPrivate() = default;

void QRXSettingMenuPrivate::init()
{
    QRX_Q(QRXSettingMenu);
    qRegisterMetaType<ControlPanelInterfaceData>("ControlPanelInterfaceData");
    q->setFocusPolicy(Qt::NoFocus);
    q->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    q->setMouseTracking(true);
    menuSize = QSize(0, 0);
    down = false;
    pressAction = nullptr;

    const SettingMenuStruct record = QRXConfig::Instance()->GetSettingMenuConfig();
    classifyTitleHeight = record.titleHeight;
    itemHeight = record.itemHeight;
    iconWidth = record.iconWidth;
    iconTextSpace = record.iconTextSpace;
    splitImage = QImage(QStringLiteral(":/images/controlpanel_split.png"));

    q->setAutoFillBackground(true);
    QPalette palette = q->palette();
    palette.setBrush(QPalette::Window, QBrush(QColor(30, 43, 57, 255)));
    if (record.color.isValid()) {
        palette.setColor(QPalette::WindowText, record.color);
        palette.setColor(QPalette::ButtonText, record.color);
    }
    q->setPalette(palette);
    q->setFont(record.font);

    currentClassify = -1;
    displayMode = QRXSettingMenu::SingleClassify;
    // The category strip stays hidden until InitSystemCategoryMap fills it.
    toolBox = new QRXToolBox(q);
    toolBox->hide();
}

bool QRXSettingMenuPrivate::IsShown(const QAction* action) const
{
    // -1 means no category is chosen: every action shows, including those without category data.
    if (currentClassify == -1)
        return true;
    int category = 0;
    return categoryOf(action, &category) && category == currentClassify;
}

void QRXSettingMenuPrivate::UpdateMenuSize()
{
    QRX_Q(QRXSettingMenu);
    const QList<QAction*> actions = q->actions();
    int height = classifyTitleHeight;
    // Example for SingleClassify: title 40, rows 36 and three shown actions give 40 + 3 × 36 =
    // 148. In the other mode there is one title per category and a row for every action: three
    // categories and five actions give 40 + 2 × 40 + 5 × 36 = 300.
    if (displayMode == QRXSettingMenu::SingleClassify) {
        for (const QAction* action : actions) {
            if (IsShown(action))
                height += itemHeight;
        }
    } else {
        // qMax keeps an empty category map from subtracting a title.
        height += classifyTitleHeight * qMax(0, classifyMap.size() - 1);
        height += itemHeight * actions.size();
    }
    menuSize = QSize(q->width(), height);
}

void QRXSettingMenuPrivate::RenderItems()
{
    QRX_Q(QRXSettingMenu);
    itemsImage = QImage(menuSize, QImage::Format_ARGB32_Premultiplied);
    itemRects.clear();
    // A zero-sized menu gives a null image; the rows stay cleared, so presses hit nothing and
    // paintEvent draws nothing from it.
    if (itemsImage.isNull())
        return;
    itemsImage.fill(Qt::transparent);

    QPainter painter(&itemsImage);
    painter.setFont(q->font());
    painter.setPen(q->palette().color(QPalette::WindowText));
    const QRect content = q->GetSettingLeftContentSize();
    const int splitHeight = splitImage.height();
    const QIcon::Mode mode = q->isEnabled() ? QIcon::Normal : QIcon::Disabled;
    int y = classifyTitleHeight;

    const QList<QAction*> actions = q->actions();
    for (int i = 0; i < actions.size(); ++i) {
        const QAction* action = actions.at(i);
        if (!IsShown(action))
            continue;
        QRect row(content.x(), y, content.width(), itemHeight);
        // The key is the action's index in the full actions() list, hidden actions included, so
        // mousePressEvent can map a row back with list.at().
        itemRects.insert(i, row);
        QSize iconSize(iconWidth, itemHeight);
        if (!action->icon().isNull()) {
            iconSize = action->icon().actualSize(iconSize, mode, QIcon::Off);
            painter.drawPixmap(row.x() + iconTextSpace, row.y() + (row.height() - splitHeight - iconSize.height()) / 2,
                               action->icon().pixmap(iconSize, mode, QIcon::Off));
        }
        // After the shift, the text starts two gaps plus the icon width from the content edge:
        // content x 1, gap 10 and icon 24 put the icon at 11 and the text at 45.
        row.translate(iconTextSpace, 0);
        painter.drawText(QRect(row.x() + iconSize.width() + iconTextSpace, row.y(),
                               row.width() - iconSize.width() + 2 * iconTextSpace, row.height() - splitHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, action->text());
        const int bottom = y + itemHeight - 1;
        // Each row ends with the split image across the content width, with its bottom on the
        // row's last pixel.
        painter.drawImage(QRect(content.x(), bottom - splitHeight, content.width(), splitHeight), splitImage);
        y += itemHeight;
    }
    // Empty rows' lines down to the bottom edge, so the column reads as a list.
    while (itemHeight > 0 && y <= menuSize.height()) {
        // Runs only for positive row heights, so y always grows; the last line may fall partly
        // below the image and is clipped there.
        const int bottom = y + itemHeight - 1;
        painter.drawImage(QRect(content.x(), bottom - splitHeight, content.width(), splitHeight), splitImage);
        y += itemHeight;
    }
}

void QRXSettingMenuPrivate::InitClassifyButtons()
{
    QRX_Q(QRXSettingMenu);
    toolBox->ClearToolBars();
    toolBox->show();
    toolBox->SetTopSplitImageVisible(false);
    toolBox->SetBottomSplitImageVisible(false);
    for (auto it = classifyMap.constBegin(); it != classifyMap.constEnd(); ++it) {
        QRXButton* button = new QRXButton(toolBox);
        button->SetButtonType(QRXButton::OnlyText);
        button->SetText(it.value());
        button->setObjectName(ButtonPrefix + QString::number(it.key()));
        // The menu filters each button's events, so a release repaints the menu (see eventFilter).
        button->installEventFilter(q);
        if (it.key() == currentClassify) {
            button->setCheckable(true);
            button->setChecked(true);
        }
        toolBox->AddWidget(button);
        QObject::connect(button, &QAbstractButton::clicked, q, &QRXSettingMenu::ChangedClassify);
    }
    toolBox->setGeometry(0, 0, q->width(), classifyTitleHeight);
    toolBox->AdjustWidgetsPoint();
}

void QRXSettingMenuPrivate::DelayAction()
{
    if (pendingActions.isEmpty())
        return;
    // The oldest press is handled first. QPointer turns null if the action was deleted during the
    // delay, and then nothing is triggered.
    const QPointer<QAction> action = pendingActions.takeFirst();
    if (action)
        action->trigger();
}

QRXSettingMenu::QRXSettingMenu(QWidget* parent)
    : QRXSettingLeft(*new QRXSettingMenuPrivate, parent)
{
    qrx_d_func()->init();
}

QRXSettingMenu::QRXSettingMenu(QRXSettingMenuPrivate& dd, QWidget* parent)
    : QRXSettingLeft(dd, parent)
{
    qrx_d_func()->init();
}

QRXSettingMenu::~QRXSettingMenu() = default;

void QRXSettingMenu::InitSystemCategoryMap(QMap<int, QString>& categories, int current)
{
    QRX_D(QRXSettingMenu);
    // The map is copied, so later changes to the caller's map are not seen.
    d->classifyMap = categories;
    // current should be a key of categories or -1; otherwise no button is checked.
    d->currentClassify = current;
    d->InitClassifyButtons();
    d->RenderItems();
    update();
}

void QRXSettingMenu::SetSettingClassifyDisPlayMode(SettingClassifyDisPlayMode mode)
{
    QRX_D(QRXSettingMenu);
    if (d->displayMode == mode)
        return;
    d->displayMode = mode;
    update();
}

QRXSettingMenu::SettingClassifyDisPlayMode QRXSettingMenu::GettingClassifyDisPlayMode() const
{
    return qrx_d_func()->displayMode;
}

int QRXSettingMenu::GetCurrentSettingClassify() const
{
    return qrx_d_func()->currentClassify;
}

void QRXSettingMenu::SetCurrentSettingClassify(int category)
{
    QRX_D(QRXSettingMenu);
    // Unknown categories and the current one are ignored. The change is asynchronous:
    // GetCurrentSettingClassify returns the old value until the posted press is handled.
    if (!d->classifyMap.contains(category) || category == d->currentClassify)
        return;
    QRXButton* button = d->toolBox->findChild<QRXButton*>(ButtonPrefix + QString::number(category));
    if (!button)
        return;
    // The tool box's own press handling clicks the button and keeps it as
    // the pressed one.
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, QPointF(0, 0), Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
}

void QRXSettingMenu::SetPressAction(QAction* action)
{
    QRX_D(QRXSettingMenu);
    // Null is ignored. Unlike a mouse press, this triggers the action at once, not after the
    // delay.
    if (!action)
        return;
    d->pressAction = action;
    update();
    action->trigger();
}

QAction* QRXSettingMenu::GetPressAction() const
{
    return qrx_d_func()->pressAction;
}

bool QRXSettingMenu::IsDown() const
{
    return qrx_d_func()->down;
}

void QRXSettingMenu::ChangedClassify()
{
    QRX_D(QRXSettingMenu);
    const QObject* button = sender();
    if (!button || button->objectName().isEmpty())
        return;
    // "btnClassify3".mid(11) gives "3", so category 3; a name with no number after the prefix
    // gives 0.
    d->currentClassify = button->objectName().mid(ButtonPrefix.size()).toInt();
    d->RenderItems();
    update();
}

bool QRXSettingMenu::eventFilter(QObject* watched, QEvent* event)
{
    // Releases on the category buttons repaint the menu; the event still goes on to the base
    // filter.
    if (event->type() == QEvent::MouseButtonRelease && watched != this)
        update();
    return QRXSettingLeft::eventFilter(watched, event);
}

QSize QRXSettingMenu::sizeHint() const
{
    const QSize size = qrx_d_func()->menuSize;
    return size.isEmpty() ? QSize(10, 10) : size;
}

QSize QRXSettingMenu::minimumSizeHint() const
{
    return qrx_d_func()->menuSize;
}

void QRXSettingMenu::mousePressEvent(QMouseEvent* event)
{
    QRX_D(QRXSettingMenu);
    d->down = true;
    QRXSettingLeft::mousePressEvent(event);
    update();
    const QList<QAction*> list = actions();
    for (auto it = d->itemRects.constBegin(); it != d->itemRects.constEnd(); ++it) {
        // The index check skips rows recorded for actions that have since left the list.
        if (it.value().contains(event->pos()) && it.key() < list.size()) {
            d->pressAction = list.at(it.key());
            // Each press triggers what it pressed, even when a second press
            // comes within the delay.
            d->pendingActions.append(d->pressAction);
            // The press returns first; the action runs from the event loop 50 ms later, with the
            // private part as the timer's context.
            QTimer::singleShot(50, d, &QRXSettingMenuPrivate::DelayAction);
            break;
        }
    }
}

void QRXSettingMenu::mouseReleaseEvent(QMouseEvent* event)
{
    qrx_d_func()->down = false;
    QRXSettingLeft::mouseReleaseEvent(event);
    update();
}

void QRXSettingMenu::mouseMoveEvent(QMouseEvent* event)
{
    QRXSettingLeft::mouseMoveEvent(event);
    update();
}

void QRXSettingMenu::leaveEvent(QEvent* event)
{
    QRXSettingLeft::leaveEvent(event);
    update();
}

void QRXSettingMenu::paintEvent(QPaintEvent* event)
{
    QRX_D(QRXSettingMenu);
    QRXSettingLeft::paintEvent(event);
    QPainter painter(this);
    // The highlight is drawn only while the pressed action is still in the list and in the shown
    // category.
    const int index = d->pressAction ? actions().indexOf(d->pressAction) : -1;
    if (index >= 0 && d->IsShown(d->pressAction)) {
        const QRect row = d->itemRects.value(index);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QRXPainterHelper::GenerationMoveAndPressedBackgroundColor());
        // The highlight stops above the split line, and the item image is painted over it so the
        // icons and text stay visible.
        painter.drawRect(row.adjusted(0, 0, 0, -d->splitImage.height()));
    }
    painter.drawImage(QPoint(0, 0), d->itemsImage);
}

void QRXSettingMenu::resizeEvent(QResizeEvent* event)
{
    QRX_D(QRXSettingMenu);
    QRXSettingLeft::resizeEvent(event);
    // After a resize the height is the widget's own, not the computed one, until actionEvent
    // recomputes it.
    d->menuSize = event->size();
    d->toolBox->setGeometry(0, 0, width(), d->classifyTitleHeight);
    d->toolBox->AdjustWidgetsPoint();
    d->RenderItems();
}

void QRXSettingMenu::actionEvent(QActionEvent* event)
{
    QRX_D(QRXSettingMenu);
    // Runs on each added, changed or removed action: recomputes the height and resizes, and a size
    // change then brings resizeEvent, which re-renders the items.
    d->UpdateMenuSize();
    resize(d->menuSize);
    QRXSettingLeft::actionEvent(event);
}
