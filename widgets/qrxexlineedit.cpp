/*
 * Implements a frame widget that holds an inner line edit and optional side widgets. The frame
 * owns the focus, since the inner edit's focus proxy points at it. It forwards key,
 * shortcut-override, input-method and focus events straight to the inner edit's handler. It paints
 * the line-edit panel itself, while the inner edit is frameless with a transparent base. On each
 * resize, updateGeometries divides the style's contents rectangle among the left widget, the inner
 * edit and the right widget.
 */
#include "qrxexlineedit.h"
#include "qrxexlineedit_p.h"

#include "qrxlineedit.h"

#include <QCompleter>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

namespace {

// Delay in milliseconds between a focus-in and DoSetFocus toggling the selection.
const int SelectDelayMs = 100;

// QObject::event is public: the frame hands events to the inner edit's
// handler directly, past its event filters, as if they had been its own.
bool deliver(QWidget* target, QEvent* event)
{
    return static_cast<QObject*>(target)->event(event);
}

} // namespace

QRXExLineEditPrivate::QRXExLineEditPrivate()
    : leftWidget(nullptr)
    , lineEdit(nullptr)
    , rightWidget(nullptr)
{
}

QRXExLineEditPrivate::~QRXExLineEditPrivate() = default;

void QRXExLineEditPrivate::init()
{
    QRX_Q(QRXExLineEdit);
    lineEdit = new QRXLineEdit(q);
    leftWidget = nullptr;
    rightWidget = nullptr;

    // The frame copies the inner edit's focus and size policies, background role and palette, so
    // it takes focus and space as a plain line edit would.
    q->setFocusPolicy(lineEdit->focusPolicy());
    q->setSizePolicy(lineEdit->sizePolicy());
    q->setBackgroundRole(lineEdit->backgroundRole());
    q->setPalette(lineEdit->palette());
    q->setAttribute(Qt::WA_InputMethodEnabled);
    q->setAttribute(Qt::WA_MacShowFocusRect);
    q->setMouseTracking(true);

    lineEdit->setFrame(false);
    // With the frame as focus proxy, focusing the inner edit focuses the frame, which then
    // forwards its focus events back to the edit.
    lineEdit->setFocusProxy(q);
    lineEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = lineEdit->palette();
    // A transparent base lets the panel painted by the frame show through behind the text.
    palette.setBrush(QPalette::Base, QBrush(Qt::transparent));
    lineEdit->setPalette(palette);
}

void QRXExLineEditPrivate::ConnectCompleter()
{
    QCompleter* completer = lineEdit->completer();
    if (!completer)
        return;
    // By name: these must match the links QLineEdit makes itself by name (and
    // _q_completionHighlighted is private), for UniqueConnection and disconnect.
    QObject::connect(completer, SIGNAL(activated(QString)), lineEdit, SLOT(setText(QString)),
                     Qt::UniqueConnection);
    QObject::connect(completer, SIGNAL(highlighted(QString)), lineEdit,
                     SLOT(_q_completionHighlighted(QString)), Qt::UniqueConnection);
}

void QRXExLineEditPrivate::DisconnectCompleter()
{
    QCompleter* completer = lineEdit->completer();
    if (!completer)
        return;
    // By name, to drop QLineEdit's own links by name as well as ours.
    QObject::disconnect(completer, SIGNAL(activated(QString)), lineEdit, SLOT(setText(QString)));
    QObject::disconnect(completer, SIGNAL(highlighted(QString)), lineEdit,
                        SLOT(_q_completionHighlighted(QString)));
}

void QRXExLineEditPrivate::DoSetFocus()
{
    if (lineEdit->hasSelectedText())
        lineEdit->deselect();
    else
        lineEdit->selectAll();
}

QRXExLineEdit::QRXExLineEdit(QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(*new QRXExLineEditPrivate)
{
    qrx_d_func()->init();
}

QRXExLineEdit::QRXExLineEdit(QRXExLineEditPrivate& dd, QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXExLineEdit::~QRXExLineEdit() = default;

QLineEdit* QRXExLineEdit::GetLineEdit() const
{
    return qrx_d_func()->lineEdit;
}

void QRXExLineEdit::SetLeftWidget(QWidget* widget)
{
    qrx_d_func()->leftWidget = widget;
}

QWidget* QRXExLineEdit::GetLeftWidget() const
{
    return qrx_d_func()->leftWidget;
}

void QRXExLineEdit::SetRightWidget(QWidget* widget)
{
    qrx_d_func()->rightWidget = widget;
}

QWidget* QRXExLineEdit::GetRightWidget() const
{
    return qrx_d_func()->rightWidget;
}

void QRXExLineEdit::initStyleOption(QStyleOptionFrame* option) const
{
    const QRXExLineEditPrivate* d = qrx_d_func();
    option->initFrom(this);
    option->rect = contentsRect();
    option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, option, this);
    option->midLineWidth = 0;
    option->state |= QStyle::State_Sunken;
    if (d->lineEdit->isReadOnly())
        option->state |= QStyle::State_ReadOnly;
    option->features = QStyleOptionFrame::None;
}

void QRXExLineEdit::updateGeometries()
{
    QRX_D(QRXExLineEdit);
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);

    // The left widget keeps its width at the left edge, the right widget keeps its width at the
    // right edge, and the inner edit takes the rest. For example, a 200 px contents width with 20
    // px and 30 px side widgets puts the edit at x + 20, 150 px wide.
    int x = r.x();
    int used = 0;
    if (d->leftWidget) {
        const int w = d->leftWidget->width();
        d->leftWidget->setGeometry(x, r.y(), w, r.height());
        x += w;
        used = w;
    }
    if (d->rightWidget) {
        const int w = d->rightWidget->width();
        used += w;
        d->rightWidget->setGeometry(r.x() + r.width() - w, r.y(), w, r.height());
    }
    d->lineEdit->setGeometry(x, r.y(), r.width() - used, r.height());
}

QSize QRXExLineEdit::sizeHint() const
{
    const QRXExLineEditPrivate* d = qrx_d_func();
    // The inner edit's hint is taken with its frame on, so the size includes the frame the outer
    // widget paints; the frame is then turned off again.
    d->lineEdit->setFrame(true);
    QSize size = d->lineEdit->sizeHint();
    d->lineEdit->setFrame(false);
    if (d->leftWidget)
        size.rwidth() += d->leftWidget->width();
    if (d->rightWidget)
        size.rwidth() += d->rightWidget->width();
    return size;
}

QVariant QRXExLineEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    return qrx_d_func()->lineEdit->inputMethodQuery(query);
}

bool QRXExLineEdit::event(QEvent* event)
{
    // ShortcutOverride goes to the inner edit, so keys it uses for editing, such as Ctrl+C, are
    // not taken by application shortcuts while the frame has focus.
    if (event->type() == QEvent::ShortcutOverride)
        return deliver(qrx_d_func()->lineEdit, event);
    return QWidget::event(event);
}

bool QRXExLineEdit::eventFilter(QObject* watched, QEvent* event)
{
    return QObject::eventFilter(watched, event);
}

void QRXExLineEdit::keyPressEvent(QKeyEvent* event)
{
    deliver(qrx_d_func()->lineEdit, event);
}

void QRXExLineEdit::inputMethodEvent(QInputMethodEvent* event)
{
    deliver(qrx_d_func()->lineEdit, event);
}

void QRXExLineEdit::focusInEvent(QFocusEvent* event)
{
    QRX_D(QRXExLineEdit);
    // Repaints so the panel can show its focused state.
    update();
    // The inner edit links its completer itself when it gains the focus;
    // the link kept from the last focus-out would make a second one.
    d->DisconnectCompleter();
    deliver(d->lineEdit, event);
    // d is the timer's context, so the delayed selection toggle is cancelled if the frame is
    // destroyed first.
    QTimer::singleShot(SelectDelayMs, d, &QRXExLineEditPrivate::DoSetFocus);
    QWidget::focusInEvent(event);
}

void QRXExLineEdit::focusOutEvent(QFocusEvent* event)
{
    QRX_D(QRXExLineEdit);
    deliver(d->lineEdit, event);
    // The inner edit drops its completer's links on focus-out; a choice
    // made in the completer's popup must still reach it.
    d->ConnectCompleter();
    QWidget::focusOutEvent(event);
}

void QRXExLineEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    // Only the panel is drawn here; the inner edit paints its text over it.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
}

void QRXExLineEdit::resizeEvent(QResizeEvent* event)
{
    updateGeometries();
    QWidget::resizeEvent(event);
}
