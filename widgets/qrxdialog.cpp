/*
 * Implements the framed dialog. init creates the title strip, button strip and content box, and
 * sizes both strips from their background images; LayoutParts stacks the three parts inside an
 * area of a given size. With an empty GlobalConfigPath the dialog lays them out on itself at each
 * resize. Otherwise the first showEvent moves the direct children into a named group box, grows
 * the dialog to the overlay size and centres the box. The box's later resizes reach LayoutParts
 * through the event filter.
 */
#include "qrxdialog.h"
#include "qrxdialog_p.h"

#include "qrxconfig.h"
#include "rxoverlay.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QResizeEvent>

namespace {

// Object name by which GroupBox finds the holder again, so that showEvent builds it only once.
const char* const GroupBoxName = "qrxdiglog_groupbox";

} // namespace

QRXDialogPrivate::QRXDialogPrivate()
    : titleLabel(nullptr)
    , contentBox(nullptr)
    , buttonBox(nullptr)
    , coveringDesktop(false)
{
}

QRXDialogPrivate::~QRXDialogPrivate() = default;

void QRXDialogPrivate::init()
{
    QRX_Q(QRXDialog);
    q->setAttribute(Qt::WA_TranslucentBackground);
    q->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    q->setWindowModality(Qt::WindowModal);
    q->setFocusPolicy(Qt::NoFocus);
    q->setStyleSheet(QRXConfig::Instance()->GetStyleSheet());

    titleLabel = new QLabel(q);
    titleLabel->setObjectName(QStringLiteral("qrx_dialog_title_label"));
    titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The strip's height comes from its background image; LayoutParts keeps that height and sets
    // only the width and position.
    titleLabel->resize(q->width(), QImage(QStringLiteral(":/images/messagebox_title_bg.png")).height());

    buttonBox = new QLabel(q);
    buttonBox->setObjectName(QStringLiteral("qrx_dialog_buttonbox_bg"));
    buttonBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttonBox->resize(q->width(), QImage(QStringLiteral(":/images/messagebox_buttonsbox.png")).height());
    QHBoxLayout* buttons = new QHBoxLayout(buttonBox);
    buttons->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    buttons->setContentsMargins(3, 0, 3, 0);

    contentBox = new QLabel(q);
    contentBox->setObjectName(QStringLiteral("qrx_dialog_contentbox"));
    contentBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QVBoxLayout* content = new QVBoxLayout(contentBox);
    content->setContentsMargins(3, 3, 3, 3);
}

void QRXDialogPrivate::LayoutParts(int w, int h)
{
    // Example: in a 400×300 area with a 30 px title and a 40 px button strip, the content box gets
    // 398×228 at (1, 31) and the buttons sit at y 259. This leaves a 1 px border all round.
    const int t = titleLabel->height();
    const int b = buttonBox->height();
    titleLabel->setGeometry(1, 1, w - 2, t);
    buttonBox->setGeometry(1, h - b - 1, w - 2, b);
    contentBox->setGeometry(1, t + 1, w - 2, h - t - b - 2);
}

QGroupBox* QRXDialogPrivate::GroupBox() const
{
    const QRXDialog* q = qrx_q_func();
    // Only direct children count, so a group box inside the subclass's content is never taken for
    // the holder.
    return q->findChild<QGroupBox*>(QLatin1String(GroupBoxName), Qt::FindDirectChildrenOnly);
}

QRXDialog::QRXDialog(QWidget* parent)
    : QDialog(parent)
    , QRXBaseObject(*new QRXDialogPrivate)
{
    qrx_d_func()->init();
}

QRXDialog::QRXDialog(QRXDialogPrivate& dd, QWidget* parent)
    : QDialog(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXDialog::~QRXDialog() = default;

QWidget* QRXDialog::GetContentWidgetBox()
{
    return qrx_d_func()->contentBox;
}

QWidget* QRXDialog::GetBottomWidgetBox()
{
    return qrx_d_func()->buttonBox;
}

int QRXDialog::GetBottomWidgetBoxHeight()
{
    return qrx_d_func()->buttonBox->height();
}

int QRXDialog::GetTitleHeight()
{
    return qrx_d_func()->titleLabel->height();
}

QWidget* QRXDialog::GetContainer()
{
    if (QGroupBox* group = qrx_d_func()->GroupBox())
        return group;
    return this;
}

void QRXDialog::RetranslateMyUi()
{
}

bool QRXDialog::eventFilter(QObject* watched, QEvent* event)
{
    QRX_D(QRXDialog);
    if (event->type() == QEvent::Resize && watched == d->GroupBox()) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        d->LayoutParts(size.width(), size.height());
        // Returning false lets the group box still handle its own resize.
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

void QRXDialog::paintEvent(QPaintEvent*)
{
    RxPaintDialogBackground(this);
}

void QRXDialog::resizeEvent(QResizeEvent* event)
{
    QRX_D(QRXDialog);
    const int w = event->size().width();
    const int h = event->size().height();
    if (GlobalConfigPath().isEmpty()) {
        d->LayoutParts(w, h);
    } else {
        // Once the parts sit in the group box, the title's parent is that box rather than the
        // dialog.
        QWidget* holder = d->titleLabel->parentWidget();
        const MainStruct main = QRXConfig::Instance()->GetMainConfig();
        // A subclass resizing the shown overlay to its box size means the
        // box: the overlay itself keeps the size the show gave it.
        if (!d->coveringDesktop && holder && holder != this && (w < main.width || h < main.height)) {
            d->LayoutParts(w, h);
            holder->resize(w, h);
            holder->move((width() - w) / 2, (height() - h) / 2);
        }
    }
    QDialog::resizeEvent(event);
}

void QRXDialog::showEvent(QShowEvent* event)
{
    QRX_D(QRXDialog);
    QDialog::showEvent(event);
    // Nothing moves with the embedded configuration, and a second show finds the existing group
    // box and keeps the arrangement.
    if (GlobalConfigPath().isEmpty() || d->GroupBox())
        return;

    QGroupBox* group = new QGroupBox(this);
    group->setObjectName(QLatin1String(GroupBoxName));
    group->installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child == group || child->isWindow())
            continue;
        // setParent hides a widget, so each child's visibility is read first and restored
        // afterwards.
        const bool hidden = child->isHidden();
        child->setParent(group);
        child->setVisible(!hidden);
    }
    // The minimum size stops the box from shrinking below the size the dialog had when shown.
    group->setMinimumSize(size());
    group->resize(size());
    d->LayoutParts(group->width(), group->height());

    // On a desktop lower than the main window the overlay's own resize
    // would otherwise pass for the subclass sizing its box.
    d->coveringDesktop = true;
    // Pins the dialog at the overlay size; move(0, 0) then puts this top-level dialog at the
    // screen's top-left.
    setFixedSize(RxOverlaySize());
    d->coveringDesktop = false;
    move(0, 0);
    group->move((width() - group->width()) / 2, (height() - group->height()) / 2);
    group->show();
}

void QRXDialog::changeEvent(QEvent* event)
{
    QRX_D(QRXDialog);
    if (event->type() == QEvent::WindowTitleChange)
        d->titleLabel->setText(windowTitle());
    else if (event->type() == QEvent::LanguageChange)
        RetranslateMyUi();
    else
        QDialog::changeEvent(event); // fonts and styles still update the dialog
}
