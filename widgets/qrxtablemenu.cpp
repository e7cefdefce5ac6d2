/*
 * Pop-up grid menu. Init reads colour, font, row height, icon box and the number of cells per row
 * from QRXConfig and loads the background, splitter and pressed images. Adding or removing actions
 * only recomputes menuSize; Popup renders the whole grid into menuImage and records each action's
 * cell. Painting lays the pressed image under the pressed or hovered cell and draws menuImage over
 * it, and pressing inside a cell triggers that action.
 */
#include "qrxtablemenu.h"
#include "qrxtablemenu_p.h"

#include "qrxconfig.h"

#include <QAction>
#include <QActionEvent>
#include <QMouseEvent>
#include <QPainter>

QRXTableMenuPrivate::QRXTableMenuPrivate()
    : cellsPerRow(1)
    , down(false)
    , recordHeight(0)
{
}

QRXTableMenuPrivate::~QRXTableMenuPrivate() = default;

void QRXTableMenuPrivate::init()
{
    QRX_Q(QRXTableMenu);
    q->setFocusPolicy(Qt::NoFocus);
    q->setWindowFlags(Qt::Popup);
    q->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    q->setAttribute(Qt::WA_TranslucentBackground, true);
    q->setMouseTracking(true);

    QRXConfig* config = QRXConfig::Instance();
    const TableMenuStruct record = config->GetTableMenuConfig();
    // An invalid configured colour keeps the palette the widget already has.
    if (record.color.isValid()) {
        QPalette palette = q->palette();
        palette.setColor(QPalette::ButtonText, record.color);
        palette.setColor(QPalette::WindowText, record.color);
        q->setPalette(palette);
    }
    q->setFont(record.font);
    recordHeight = record.height;
    iconBox = QSize(record.iconWidth, record.iconHeight);

    menuSize = QSize(0, 0);
    backgroundImage = QImage(QStringLiteral(":/images/menu_h_bg.png"));
    rowSplitImage = QImage(QStringLiteral(":/images/menu_h_bg_h_split.png"));
    columnSplitImage = QImage(QStringLiteral(":/images/menu_h_bg_v_split.png"));
    pressedImage = QImage(QStringLiteral(":/images/menu_h_pressed.png"));
    // A configuration on disk may say 0 or less; the layout divides by it.
    cellsPerRow = qMax(1, config->GetBottomBarConfig().splitNumber);
    down = false;
    hoverPos = QPoint(0, 0);
    pressPos = QPoint(0, 0);
}

int QRXTableMenuPrivate::RowCount() const
{
    const int actions = qrx_q_func()->actions().size();
    // Rounds up: 7 actions at 3 per row give 2 full rows plus 1, so 3; no actions give 0 rows.
    return actions / cellsPerRow + (actions % cellsPerRow ? 1 : 0);
}

int QRXTableMenuPrivate::RowHeight() const
{
    // A row is as tall as the configured height or the background image, whichever is larger.
    return qMax(recordHeight, backgroundImage.height());
}

void QRXTableMenuPrivate::UpdateMenuSize()
{
    // Width is the background image's; height includes one row splitter per row, e.g. 3 rows of 40
    // with a 2-pixel splitter give 126.
    menuSize = QSize(backgroundImage.width(), RowCount() * (RowHeight() + rowSplitImage.height()));
}

void QRXTableMenuPrivate::RenderMenu()
{
    QRX_Q(QRXTableMenu);
    menuImage = QImage(menuSize, QImage::Format_ARGB32_Premultiplied);
    menuImage.fill(Qt::transparent);
    cellRects.clear();
    // With no actions menuSize is empty, so the image is null and no cells are recorded.
    if (menuImage.isNull())
        return;

    QPainter painter(&menuImage);
    painter.setFont(q->font());
    painter.setPen(q->palette().color(QPalette::WindowText));

    const int rows = RowCount();
    const int rowHeight = RowHeight();
    // Splitter positions use the main window width from the configuration, while the cells below
    // use menuSize's width.
    const int columnWidth = QRXConfig::Instance()->GetMainConfig().width / cellsPerRow;
    int y = 0;
    for (int row = 0; row < rows; ++row) {
        for (int i = 0; i < cellsPerRow - 1; ++i) {
            // With columns 200 wide and a 4-pixel splitter, splitters start at x 196, 396 and so
            // on, one fewer than the cells in a row.
            const int x = columnWidth - columnSplitImage.width() + i * columnWidth;
            painter.drawImage(QPoint(x, y + (rowHeight - columnSplitImage.height()) / 2), columnSplitImage);
        }
        painter.drawImage(QRect(0, y, backgroundImage.width(), rowHeight), backgroundImage);
        y += rowHeight;
        painter.drawImage(QPoint(0, y), rowSplitImage);
        y += rowSplitImage.height();
    }

    const QList<QAction*> actions = q->actions();
    // Each cell spans a row and its splitter; the guard keeps an empty menu from dividing by zero.
    const int cellHeight = rows > 0 ? menuSize.height() / rows : 0;
    const int cellWidth = menuSize.width() / cellsPerRow;
    const int fontHeight = painter.fontMetrics().height();
    for (int k = 0; k < actions.size(); ++k) {
        // Rows fill from the bottom: with 3 per row, cells 42 high and a 126-pixel menu, action 4
        // lands in column 1 at y 126 - 42 * 2 = 42. The cell leaves out the column splitter's
        // width on the right.
        const QRect cell((k % cellsPerRow) * cellWidth, menuSize.height() - cellHeight * (k / cellsPerRow + 1),
                         cellWidth - columnSplitImage.width(), cellHeight);
        // Keyed by action index; press handling and painting look cells up by the same index.
        cellRects.insert(k, cell);
        QAction* action = actions.at(k);
        if (action->icon().isNull()) {
            painter.drawText(cell, Qt::AlignCenter, action->text());
            continue;
        }
        // Icon and one text line are centred as a block: a 32-high icon and 16-high font in a
        // 60-high cell put the icon at top + 6 and the text at top + 38.
        const QSize iconSize = action->icon().actualSize(iconBox, QIcon::Normal);
        const QPixmap pixmap =
            action->icon().pixmap(iconSize, q->isEnabled() ? QIcon::Normal : QIcon::Disabled, QIcon::Off);
        const int top = cell.y() + (cell.height() - iconSize.height() - fontHeight) / 2;
        painter.drawPixmap(cell.x() + (cell.width() - iconSize.width()) / 2, top, pixmap);
        painter.drawText(QRect(cell.x(), top + iconSize.height(), cell.width(), fontHeight), Qt::AlignCenter,
                         action->text());
    }
}

QRXTableMenu::QRXTableMenu(QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(*new QRXTableMenuPrivate)
{
    qrx_d_func()->init();
}

QRXTableMenu::QRXTableMenu(QRXTableMenuPrivate& dd, QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXTableMenu::~QRXTableMenu() = default;

void QRXTableMenu::Popup(const QPoint& pos, QAction* action)
{
    QRX_D(QRXTableMenu);
    // Passing one of the menu's own actions triggers it and leaves the menu hidden or where it is.
    if (action && actions().contains(action)) {
        action->trigger();
        return;
    }
    // The grid is redrawn here only, so actions changed after showing stay as drawn until the next
    // Popup.
    d->RenderMenu();
    move(pos);
    show();
}

bool QRXTableMenu::IsDown() const
{
    return qrx_d_func()->down;
}

QSize QRXTableMenu::sizeHint() const
{
    const QSize size = qrx_d_func()->menuSize;
    // An empty grid still asks for 10 by 10, while the minimum stays the empty size.
    return size.isEmpty() ? QSize(10, 10) : size;
}

QSize QRXTableMenu::minimumSizeHint() const
{
    return qrx_d_func()->menuSize;
}

void QRXTableMenu::actionEvent(QActionEvent* event)
{
    // Keeps the size current as actions come and go; the picture itself waits for Popup.
    qrx_d_func()->UpdateMenuSize();
    QWidget::actionEvent(event);
}

void QRXTableMenu::mouseMoveEvent(QMouseEvent* event)
{
    // Widget coordinates, compared with cell rectangles when painting the hover highlight.
    qrx_d_func()->hoverPos = event->pos();
    QWidget::mouseMoveEvent(event);
    update();
}

void QRXTableMenu::mousePressEvent(QMouseEvent* event)
{
    QRX_D(QRXTableMenu);
    d->down = true;
    d->pressPos = event->pos();
    const QList<QAction*> list = actions();
    for (auto it = d->cellRects.constBegin(); it != d->cellRects.constEnd(); ++it) {
        // Cells come from the last render; the index check skips cells whose actions have since
        // been removed.
        if (it.value().contains(event->pos()) && it.key() < list.size()) {
            // The action fires on press, not release; down stays true until the release repaints.
            list.at(it.key())->activate(QAction::Trigger);
            break;
        }
    }
    QWidget::mousePressEvent(event);
    update();
}

void QRXTableMenu::mouseReleaseEvent(QMouseEvent* event)
{
    qrx_d_func()->down = false;
    QWidget::mouseReleaseEvent(event);
    update();
}

void QRXTableMenu::paintEvent(QPaintEvent*)
{
    QRX_D(QRXTableMenu);
    // Keeps the widget at least as wide as the rendered grid.
    setMinimumWidth(d->menuSize.width());
    QPainter painter(this);
    const int count = actions().size();
    for (int i = 0; i < count; ++i) {
        const QRect cell = d->cellRects.value(i);
        // The press highlight wins while a button is held; otherwise the hovered cell is lit while
        // the mouse is over the menu.
        if (d->down && cell.contains(d->pressPos))
            painter.drawImage(cell, d->pressedImage);
        else if (underMouse() && cell.contains(d->hoverPos))
            painter.drawImage(cell, d->pressedImage);
    }
    // Drawn after the highlights, so they show only where menuImage is transparent.
    painter.drawImage(QPoint(0, 0), d->menuImage);
    painter.end();
    // Resizes the widget to its size hint, i.e. to menuSize.
    adjustSize();
}
