/*
 * Restyles a QMessageBox by finding its parts by object name and moving them onto a grid inside a
 * group box. init, run by each constructor, makes the window frameless, translucent and
 * window-modal, adds the group box, the title label and the button strip, and reads the title and
 * strip heights from images. ShowBox adds the buttons, then calls ChangeMessageBoxLayout once
 * before exec. showEvent sizes the window to the overlay, sizes the parts from the configured box
 * size and centres the group, after which the event filter swallows the box's layout requests.
 */
#include "qrxmessagebox.h"
#include "qrxmessagebox_p.h"

#include "qrxconfig.h"
#include "rxoverlay.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>

namespace {

// init sets the group box, title label and strip names. The other three are looked up among the
// children QMessageBox creates, so a name that does not match makes every layout step below return
// early.
const char* const GroupBoxName = "qt_msgbox_groupbox";
const char* const TitleLabelName = "qt_msgbox_title_label";
const char* const ButtonStripName = "qt_msgbox_buttonbox_bg";
const char* const IconLabelName = "qt_msgboxex_icon_label";
const char* const TextLabelName = "qt_msgbox_label";
const char* const ButtonBoxName = "qt_msgbox_buttonbox";

template <typename T>
T* part(QWidget* box, const char* name)
{
    // findChild searches recursively, so a part is still found after it moves into the group box
    // or the strip.
    return box->findChild<T*>(QLatin1String(name));
}

// Makes w a shown child of parent.
void adopt(QWidget* w, QWidget* parent)
{
    // setParent hides a widget, so it is called only when the parent changes; show runs either
    // way.
    if (w->parentWidget() != parent)
        w->setParent(parent);
    w->show();
}

} // namespace

QRXMessageBoxPrivate::QRXMessageBoxPrivate()
    : buttonStripHeight(0)
    , titleHeight(0)
    , boxWidth(0)
    , boxHeight(0)
{
}

QRXMessageBoxPrivate::~QRXMessageBoxPrivate() = default;

void QRXMessageBoxPrivate::init(const QString& title)
{
    QRX_Q(QRXMessageBox);
    boxWidth = 0;
    boxHeight = 0;

    q->setAttribute(Qt::WA_TranslucentBackground);
    // Window modality blocks input to the parent's window while the box is open.
    q->setWindowModality(Qt::WindowModal);
    q->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);

    QGroupBox* group = new QGroupBox(q);
    group->setObjectName(QLatin1String(GroupBoxName));

    QLabel* titleLabel = new QLabel(title, group);
    titleLabel->setObjectName(QLatin1String(TitleLabelName));
    titleLabel->setWordWrap(true);
    // A missing image gives a null QImage of height 0, so the title row would get no height.
    titleHeight = QImage(QStringLiteral(":/images/messagebox_title_bg.png")).height();

    QLabel* strip = new QLabel(group);
    strip->setObjectName(QLatin1String(ButtonStripName));
    buttonStripHeight = QImage(QStringLiteral(":/images/messagebox_buttonsbox.png")).height();

    q->setStyleSheet(QRXConfig::Instance()->GetStyleSheet());
    // The private object filters the box's own events; see eventFilter.
    q->installEventFilter(this);
}

bool QRXMessageBoxPrivate::eventFilter(QObject* watched, QEvent* event)
{
    // Returns true, consuming the event before QMessageBox::event, only for the box's own layout
    // requests once showEvent has set boxWidth; until then they pass through.
    return watched == static_cast<QObject*>(qrx_q_func()) && event->type() == QEvent::LayoutRequest && boxWidth > 0;
}

QGridLayout* QRXMessageBoxPrivate::GroupGrid()
{
    QRX_Q(QRXMessageBox);
    // Finds the grid that holds the parts: the group's own layout, or else the box's grid if the
    // group has none yet.
    QGroupBox* group = part<QGroupBox>(q, GroupBoxName);
    if (!group)
        return nullptr;
    QGridLayout* grid = qobject_cast<QGridLayout*>(group->layout());
    if (!grid) {
        grid = qobject_cast<QGridLayout*>(q->layout());
        // Gives up when the box has no grid, or when the group already holds some other layout,
        // since setLayout would refuse a second one.
        if (!grid || group->layout())
            return nullptr;
        // Takes the grid, and the widgets it manages, from the box.
        group->setLayout(grid);
    }
    // Once its grid has moved to the group, the box gets a new empty grid of its own.
    if (!q->layout())
        q->setLayout(new QGridLayout);
    return grid;
}

QRXMessageBox::QRXMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                             QMessageBox::StandardButtons buttons, QWidget* parent, Qt::WindowFlags flags)
    : QMessageBox(icon, title, text, buttons, parent, flags)
    , QRXBaseObject(*new QRXMessageBoxPrivate)
{
    qrx_d_func()->init(title);
}

QRXMessageBox::QRXMessageBox(QRXMessageBoxPrivate& dd, QMessageBox::Icon icon, const QString& title,
                             const QString& text, QMessageBox::StandardButtons buttons, QWidget* parent,
                             Qt::WindowFlags flags)
    : QMessageBox(icon, title, text, buttons, parent, flags)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init(title);
}

QRXMessageBox::~QRXMessageBox() = default;

void QRXMessageBox::ChangeMessageBoxLayout(QRXMessageBox* box)
{
    // Takes the grid from this box's layout but looks the parts up in box; ShowBox passes the box
    // itself.
    QGridLayout* grid = qobject_cast<QGridLayout*>(layout());
    if (!grid)
        return;
    grid->setSpacing(0);

    QGroupBox* group = part<QGroupBox>(box, GroupBoxName);
    QLabel* title = part<QLabel>(box, TitleLabelName);
    QLabel* icon = part<QLabel>(box, IconLabelName);
    QLabel* text = part<QLabel>(box, TextLabelName);
    QDialogButtonBox* buttons = part<QDialogButtonBox>(box, ButtonBoxName);
    QLabel* strip = part<QLabel>(box, ButtonStripName);
    if (!group || !title || !icon || !text || !buttons || !strip)
        return;

    // The grid goes to the group box first, so that the parts are added to
    // a layout of the widget they belong to.
    if (group->layout() != grid) {
        // A group that already has some other layout cannot take the grid, so nothing is moved.
        if (group->layout())
            return;
        group->setLayout(grid);
    }
    // QMessageBox sizes itself through a layout of its own: an empty one.
    if (!layout())
        setLayout(new QGridLayout);

    // Grid cells: row 0 holds the title across both columns, rows 1 and 2 the icon in column 0,
    // row 1 the text in column 1 and row 3 the button strip across both columns.
    grid->addWidget(title, 0, 0, 1, 2);
    icon->setParent(group);
    grid->addWidget(icon, 1, 0, 2, 1);
    text->setIndent(0);
    text->setMargin(5);
    text->setParent(group);
    text->setWordWrap(true);
    grid->addWidget(text, 1, 1, 1, 1);
    // The button box leaves the grid and moves into the strip, which showEvent sizes; the strip
    // takes its cell in the grid.
    grid->removeWidget(buttons);
    buttons->setParent(strip);
    grid->setContentsMargins(0, 0, 0, 0);
    strip->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    grid->addWidget(strip, 3, 0, 1, 2);
}

QMessageBox::StandardButton QRXMessageBox::ShowBox(Icon icon, QWidget* parent, const QString& title,
                                                   const QString& text, StandardButtons buttons,
                                                   StandardButton defaultButton)
{
    // The box starts with no buttons; the loop below adds them one flag at a time.
    QRXMessageBox box(icon, title, text, NoButton, parent);
    // Callers pass on texts that servers sent: never read as markup.
    box.setTextFormat(Qt::PlainText);
    // QMessageBox's own button box, used here only to read button roles.
    QDialogButtonBox* buttonBox = box.findChild<QDialogButtonBox*>();
    // Walks the single-bit flags from FirstButton to LastButton, so the buttons are added in
    // ascending flag value, whatever order the caller combined them in.
    for (uint mask = FirstButton; mask <= LastButton; mask <<= 1) {
        if (!(buttons & mask))
            continue;
        QPushButton* button = box.addButton(StandardButton(mask));
        button->setFocusPolicy(Qt::NoFocus);
        if (box.defaultButton())
            continue;
        // Example: Ok | Cancel with no default makes Ok the default, as the first AcceptRole
        // button; Cancel, added later, is skipped by the check above.
        if (defaultButton == NoButton) {
            if (buttonBox && buttonBox->buttonRole(button) == QDialogButtonBox::AcceptRole)
                box.setDefaultButton(button);
        } else if (uint(defaultButton) == mask) {
            box.setDefaultButton(button);
        }
    }
    box.ChangeMessageBoxLayout(&box);
    if (box.exec() == -1)
        return Cancel;
    return box.standardButton(box.clickedButton());
}

QMessageBox::StandardButton QRXMessageBox::critical(QWidget* parent, const QString& title, const QString& text,
                                                    StandardButtons buttons, StandardButton defaultButton)
{
    return ShowBox(Critical, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton QRXMessageBox::information(QWidget* parent, const QString& title,
                                                       const QString& text, StandardButtons buttons,
                                                       StandardButton defaultButton)
{
    return ShowBox(Information, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton QRXMessageBox::question(QWidget* parent, const QString& title, const QString& text,
                                                    StandardButtons buttons, StandardButton defaultButton)
{
    return ShowBox(Question, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton QRXMessageBox::warning(QWidget* parent, const QString& title, const QString& text,
                                                   StandardButtons buttons, StandardButton defaultButton)
{
    return ShowBox(Warning, parent, title, text, buttons, defaultButton);
}

void QRXMessageBox::paintEvent(QPaintEvent*)
{
    // QMessageBox's own paintEvent never runs; RxPaintDialogBackground draws the background and
    // the parts paint themselves as children.
    RxPaintDialogBackground(this);
}

void QRXMessageBox::showEvent(QShowEvent* event)
{
    QRX_D(QRXMessageBox);
    // The base show runs first, so QMessageBox has done its own sizing before the box is resized
    // to the overlay.
    QMessageBox::showEvent(event);

    const QRXConfig* config = QRXConfig::Instance();
    const MessageBoxStruct m = config->GetMessageBoxConfig();
    const int t = d->titleHeight;
    const int b = d->buttonStripHeight;

    // The window takes the overlay size and sits at 0, 0; the visible box is the group centred
    // inside it.
    const QSize window = RxOverlaySize();
    setFixedSize(window);
    move(0, 0);

    QGroupBox* group = part<QGroupBox>(this, GroupBoxName);
    QLabel* title = part<QLabel>(this, TitleLabelName);
    QLabel* icon = part<QLabel>(this, IconLabelName);
    QLabel* text = part<QLabel>(this, TextLabelName);
    QDialogButtonBox* buttons = part<QDialogButtonBox>(this, ButtonBoxName);
    QLabel* strip = part<QLabel>(this, ButtonStripName);
    QGridLayout* grid = d->GroupGrid();
    // With a part or the grid missing, the box keeps the overlay size with its parts unplaced, and
    // boxWidth stays 0, so layout requests keep passing.
    if (!group || !title || !icon || !text || !buttons || !strip || !grid)
        return;

    grid->setContentsMargins(0, 0, 0, 0);
    group->resize(m.width, m.height);

    // Example: a configured 402 by 202 box gives W 400 and H 200, so the title and strip are 400
    // wide and each button is 100.
    const int W = m.width - 2;
    const int H = m.height - 2;
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    adopt(title, group);
    title->setMinimumSize(W, t);
    title->setMaximumSize(W, t);

    buttons->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    adopt(strip, group);
    strip->setMinimumSize(W, b);
    strip->setMaximumSize(W, b);
    for (QAbstractButton* button : buttons->buttons()) {
        button->setMinimumWidth(W / 4);
        button->setMaximumWidth(W / 4);
    }
    // ChangeMessageBoxLayout normally has already put the buttons in the strip; this moves them
    // only when it has not.
    if (buttons->parentWidget() != strip)
        buttons->setParent(strip);
    buttons->setFixedSize(W, b);
    buttons->move(0, 0);
    buttons->setCenterButtons(true);
    buttons->show();

    icon->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    adopt(icon, group);
    adopt(text, group);
    // Icon and text share the height between title and strip: with H 200, a title of 40 and a
    // strip of 50 leave 110. The icon gets an eighth of W and the text seven eighths.
    icon->setMaximumSize(W / 8, H - t - b);
    text->setMaximumSize(7 * W / 8, H - t - b);
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    text->setWordWrap(true);

    // Once boxWidth is positive, the event filter consumes the box's layout requests.
    d->boxWidth = m.width;
    d->boxHeight = m.height;

    // Puts the parts in the same cells ChangeMessageBoxLayout uses.
    grid->addWidget(title, 0, 0, 1, 2);
    grid->addWidget(icon, 1, 0, 2, 1);
    grid->addWidget(text, 1, 1, 1, 1);
    grid->addWidget(strip, 3, 0, 1, 2);

    // Example: an 800 by 600 overlay and a 400 by 200 box put the group at 200, 200.
    group->move((window.width() - d->boxWidth) / 2, (window.height() - d->boxHeight) / 2);
}
