/*
 * The address box adds a page icon label on the left and a refresh/stop button on the right of the
 * inherited line edit. The private object creates both children in init() and saves the field's
 * starting Base colour. Every paint later restores that colour, and the progress gradient fades
 * into it. Button clicks go through the private slot LoadUrl, and Return goes through
 * keyPressEvent; both emit ButtonClicked. The public setters only change private state or child
 * widgets: style, progress, text and icon.
 */
#include "qrxbrowseredit.h"
#include "qrxbrowseredit_p.h"

#include "qrxbutton.h"
#include "qrxlineedit.h"
#include "qrxpainterhelper.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QUrl>

QRXBrowserEditPrivate::QRXBrowserEditPrivate()
    : iconLabel(nullptr)
    , button(nullptr)
    , progress(0)
    , buttonStyle(QRXBrowserEdit::Refresh)
{
}

QRXBrowserEditPrivate::~QRXBrowserEditPrivate() = default;

void QRXBrowserEditPrivate::init()
{
    QRX_Q(QRXBrowserEdit);
    iconLabel = nullptr;
    button = nullptr;
    progress = 0;

    // The label is 22x22 and holds a 16x16 pixmap, so the icon gets a margin inside the left
    // widget area.
    iconLabel = new QLabel(q);
    iconLabel->resize(22, 22);
    iconLabel->setPixmap(QIcon(QStringLiteral(":/images/webbrowser_default_urlicon.png"))
                             .pixmap(16, 16, QIcon::Normal, QIcon::Off));
    q->SetLeftWidget(iconLabel);

    buttonStyle = QRXBrowserEdit::Refresh;

    button = new QRXButton(q);
    button->SetButtonType(QRXButton::OnlyImage);
    SetButtonImages(QRXBrowserEdit::Refresh);
    // The button is widened by 10 px beyond its own size so the image has space around it.
    button->resize(button->width() + 10, button->height());
    button->setUnderMoveAndPressedBackground(QRXPainterHelper::GenerationMoveAndPressedBackgroundColor());
    QObject::connect(button, &QRXButton::clicked, this, &QRXBrowserEditPrivate::LoadUrl);
    q->SetRightWidget(button);

    // The colour is read once, before any paint changes the palette. Later paints and gradients
    // use this value.
    defaultBaseColor = q->palette().color(QPalette::Base);
}

void QRXBrowserEditPrivate::SetButtonImages(QRXBrowserEdit::ButtonStyle style)
{
    // Both styles use the same three suffixes. For example, Stop gives
    // ":/images/webbrowser_stop_pressed.png" as the pressed image.
    const QString base = style == QRXBrowserEdit::Stop ? QStringLiteral(":/images/webbrowser_stop")
                                                       : QStringLiteral(":/images/webbrowser_refresh");
    button->SetNormalImage(QIcon(base + QStringLiteral("_normal.png")));
    button->SetPressedImage(QIcon(base + QStringLiteral("_pressed.png")));
    button->SetDisabledImage(QIcon(base + QStringLiteral("_disabled.png")));
}

void QRXBrowserEditPrivate::LoadUrl()
{
    QRX_Q(QRXBrowserEdit);
    emit q->ButtonClicked();
}

QRXBrowserEdit::QRXBrowserEdit(QWidget* parent)
    : QRXExLineEdit(*new QRXBrowserEditPrivate, parent)
{
    qrx_d_func()->init();
}

QRXBrowserEdit::~QRXBrowserEdit() = default;

void QRXBrowserEdit::ToggleButton(ButtonStyle style)
{
    QRX_D(QRXBrowserEdit);
    // Asking for the style already shown returns early, so the images are not set again.
    if (style == d->buttonStyle)
        return;
    d->buttonStyle = style;
    // The resize policy is set to Fixed before the images change.
    d->button->SetResizePolicy(QRXButton::Fixed);
    d->SetButtonImages(style);
}

void QRXBrowserEdit::UpdateProgress(int progress)
{
    // Zero and negative values leave the old value in place, so this call never sets progress back
    // to 0.
    if (progress > 0 && progress <= 100)
        qrx_d_func()->progress = progress;
}

void QRXBrowserEdit::SetUrl(const QUrl& url)
{
    // toEncoded gives the percent-encoded form, so a space in the path appears as %20 in the
    // field.
    SetUrl(QString::fromUtf8(url.toEncoded()));
}

void QRXBrowserEdit::SetUrl(const QString& url)
{
    QRX_D(QRXBrowserEdit);
    d->lineEdit->setText(url);
    // Moving the cursor to 0 keeps the start of a long address in view.
    d->lineEdit->setCursorPosition(0);
}

void QRXBrowserEdit::SetIcon(const QIcon& icon)
{
    qrx_d_func()->iconLabel->setPixmap(icon.pixmap(16, 16, QIcon::Normal, QIcon::Off));
}

QLinearGradient QRXBrowserEdit::GenerateGradient(const QColor& color) const
{
    const QRXBrowserEditPrivate* d = qrx_d_func();
    // The gradient runs vertically over the full widget height. It starts and ends in the saved
    // Base colour, is 20% lighter at 15% and 85%, and uses the given colour at the middle.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, d->defaultBaseColor);
    gradient.setColorAt(0.15, color.lighter(120));
    gradient.setColorAt(0.5, color);
    gradient.setColorAt(0.85, color.lighter(120));
    gradient.setColorAt(1, d->defaultBaseColor);
    return gradient;
}

void QRXBrowserEdit::keyPressEvent(QKeyEvent* event)
{
    // Return is used here and never reaches the line edit. Other keys, including the keypad Enter
    // key, go to the base class.
    if (event->key() == Qt::Key_Return) {
        emit ButtonClicked();
        return;
    }
    QRXExLineEdit::keyPressEvent(event);
}

void QRXBrowserEdit::paintEvent(QPaintEvent* event)
{
    QRX_D(QRXBrowserEdit);
    QPalette pal = palette();
    // Base goes back to the saved colour before the base class paints the field.
    pal.setBrush(QPalette::Base, QBrush(d->defaultBaseColor));
    setPalette(pal);

    QRXExLineEdit::paintEvent(event);

    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    // Progress is drawn only while the box has no focus, so it never covers the text being typed.
    if (!hasFocus()) {
        painter.setBrush(GenerateGradient(QColor(116, 192, 250, 255)));
        painter.setPen(QColor(Qt::transparent));
        // The width is divided by 100 before the multiplication. A 250 px content rectangle gives
        // 2 px per percent, so 50 gives 100 px. Any content rectangle under 100 px wide paints
        // nothing.
        const int w = (r.width() / 100) * d->progress;
        painter.drawRect(r.x(), r.y(), w, r.height());
    }
}
