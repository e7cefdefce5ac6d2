#include "qrxbutton.h"
#include "qrxbutton_p.h"

#include "qrxconfig.h"
#include "qrxpainterhelper.h"

#include <QPainter>
#include <QResizeEvent>

QRXButtonPrivate::QRXButtonPrivate()
    : imageTextSpace(0)
    , buttonType(QRXButton::MixPattern)
    , flat(true)
    , orientation(Qt::Vertical)
    , marginVSpace(0)
    , marginHSpace(0)
    , normalImageSize(0, 0)
    , resizePolicy(QRXButton::Expanding)
    , useBackgroundGradient(false)
    , borderVisible(true)
{
}

QRXButtonPrivate::~QRXButtonPrivate() = default;

void QRXButtonPrivate::init()
{
    QRX_Q(QRXButton);
    const ButtonStruct mix = QRXConfig::Instance()->GetMixButtonConfig();
    const ButtonStruct onlyText = QRXConfig::Instance()->GetTextButtonConfig();

    q->setAttribute(Qt::WA_Hover);
    q->setFocusPolicy(Qt::NoFocus);
    QPalette palette = q->palette();
    if (mix.color.isValid())
        palette.setColor(QPalette::ButtonText, mix.color);
    q->setPalette(palette);
    q->setFont(mix.font);
    q->setCheckable(false);
    q->resize(mix.width, mix.height);

    normalImage = QIcon();
    pressedImage = QIcon();
    imageTextSpace = mix.imageTextSpace;
    buttonType = QRXButton::MixPattern;
    flat = true;
    text.clear();
    orientation = Qt::Vertical;
    disabledImage = QIcon();
    contentSize = QSize(mix.width, mix.height);
    marginVSpace = onlyText.marginVSpace;
    marginHSpace = onlyText.marginHSpace;
    normalImageSize = QSize(0, 0);
    resizePolicy = QRXButton::Expanding;
    backgroundImage = QImage();
    backgroundColor = QColor();
    backgroundGradient = QGradient();
    useBackgroundGradient = false;
    borderVisible = true;
}

void QRXButtonPrivate::CalculateSize()
{
    QRX_Q(QRXButton);
    const QFontMetrics metrics = q->fontMetrics();
    const int textWidth = metrics.horizontalAdvance(text);
    const int fontHeight = metrics.height();
    switch (buttonType) {
    case QRXButton::OnlyImage:
        contentSize = normalImageSize;
        break;
    case QRXButton::MixPattern:
        if (text.isEmpty())
            contentSize = normalImageSize;
        else if (orientation == Qt::Horizontal)
            contentSize = QSize(normalImageSize.width() + textWidth + imageTextSpace, normalImageSize.height());
        else
            contentSize = QSize(qMax(normalImageSize.width(), textWidth) + imageTextSpace,
                                normalImageSize.height() + imageTextSpace + fontHeight);
        break;
    case QRXButton::OnlyText:
        contentSize = QSize(textWidth + 2 * marginHSpace, fontHeight + 2 * marginVSpace);
        break;
    }
    if (!flat)
        contentSize += QSize(2, 2);
}

void QRXButtonPrivate::ApplyExpanding()
{
    QRX_Q(QRXButton);
    if (resizePolicy != QRXButton::Expanding)
        return;
    CalculateSize();
    q->resize(contentSize);
}

QSize QRXButtonPrivate::FirstIconSize(const QIcon& icon)
{
    if (icon.isNull())
        return QSize();
    const QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
    return sizes.isEmpty() ? QSize() : sizes.first();
}

void QRXButtonPrivate::DrawStateIcon(QPainter* painter, const QPoint& offset, const QIcon& icon)
{
    const QFontMetrics metrics = qrx_q_func()->fontMetrics();
    QSize imageSize = FirstIconSize(icon);
    if (imageSize.width() > contentSize.width())
        imageSize = contentSize; // too wide: drawn at the full content size
    const QPixmap pixmap = icon.pixmap(imageSize, QIcon::Normal, QIcon::Off);

    QPoint position;
    if (buttonType == QRXButton::OnlyImage || text.isEmpty()) {
        position = QPoint((contentSize.width() - imageSize.width()) / 2,
                          (contentSize.height() - imageSize.height()) / 2);
    } else if (orientation == Qt::Vertical) {
        position = QPoint((contentSize.width() - imageSize.width()) / 2,
                          (contentSize.height() - (imageSize.height() + imageTextSpace + metrics.height())) / 2);
    } else {
        position = QPoint(0, (contentSize.height() - imageSize.height()) / 2);
    }
    painter->drawPixmap(offset + position, pixmap);
}

QRXButton::QRXButton(QWidget* parent)
    : QAbstractButton(parent)
    , QRXBaseObject(*new QRXButtonPrivate)
{
    qrx_d_func()->init();
}

QRXButton::QRXButton(QRXButtonPrivate& dd, QWidget* parent)
    : QAbstractButton(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXButton::~QRXButton() = default;

void QRXButton::SetNormalImage(const QIcon& icon)
{
    QRX_D(QRXButton);
    d->normalImage = icon;
    if (d->resizePolicy == Expanding) {
        d->normalImageSize = QRXButtonPrivate::FirstIconSize(icon);
        d->ApplyExpanding();
    }
    update();
}

QIcon QRXButton::GetNormalImage() const
{
    return qrx_d_func()->normalImage;
}

void QRXButton::SetPressedImage(const QIcon& icon)
{
    qrx_d_func()->pressedImage = icon;
    update();
}

QIcon QRXButton::GetPressedImage() const
{
    return qrx_d_func()->pressedImage;
}

void QRXButton::SetDisabledImage(const QIcon& icon)
{
    qrx_d_func()->disabledImage = icon;
    update();
}

QIcon QRXButton::GetDisabledImage() const
{
    return qrx_d_func()->disabledImage;
}

void QRXButton::SetImageTextSpace(const int& space)
{
    QRX_D(QRXButton);
    d->imageTextSpace = space;
    d->ApplyExpanding();
    update();
}

int QRXButton::GetImageTextSpace() const
{
    return qrx_d_func()->imageTextSpace;
}

void QRXButton::SetButtonType(const ButtonType& type)
{
    QRX_D(QRXButton);
    const QRXConfig* config = QRXConfig::Instance();
    const ButtonStruct record = type == OnlyText ? config->GetTextButtonConfig() : config->GetMixButtonConfig();
    QPalette pal = palette();
    if (record.color.isValid())
        pal.setColor(QPalette::ButtonText, record.color);
    setPalette(pal);
    // Text buttons take the mix record's font too.
    setFont(config->GetMixButtonConfig().font);
    d->buttonType = type;
    d->ApplyExpanding();
    update();
}

QRXButton::ButtonType QRXButton::GetButtonType() const
{
    return qrx_d_func()->buttonType;
}

void QRXButton::SetText(const QString& text)
{
    QRX_D(QRXButton);
    d->text = text;
    d->ApplyExpanding();
    update();
}

QString QRXButton::GetText() const
{
    return qrx_d_func()->text;
}

void QRXButton::SetFlat(bool flat)
{
    QRX_D(QRXButton);
    if (d->flat == flat)
        return;
    d->flat = flat;
    // The frame's two pixels; the widget follows at the end of the next paint.
    if (d->resizePolicy == Expanding)
        d->contentSize += flat ? QSize(-2, -2) : QSize(2, 2);
    update();
}

void QRXButton::SetFlat(bool flat, bool border)
{
    qrx_d_func()->borderVisible = border;
    SetFlat(flat);
}

bool QRXButton::GetFlat() const
{
    return qrx_d_func()->flat;
}

void QRXButton::SetOrientation(Qt::Orientation orientation)
{
    QRX_D(QRXButton);
    d->orientation = orientation;
    d->ApplyExpanding();
    update();
}

Qt::Orientation QRXButton::GetOrientation() const
{
    return qrx_d_func()->orientation;
}

QSize QRXButton::GetNormalImageSize() const
{
    return qrx_d_func()->normalImageSize;
}

void QRXButton::SetResizePolicy(ResizePolicy policy)
{
    qrx_d_func()->resizePolicy = policy;
}

QRXButton::ResizePolicy QRXButton::GetResizePolicy() const
{
    return qrx_d_func()->resizePolicy;
}

void QRXButton::setUnderMoveAndPressedBackground(QImage image)
{
    QRX_D(QRXButton);
    d->useBackgroundGradient = false;
    d->backgroundImage = image;
    d->backgroundColor = QColor();
}

void QRXButton::setUnderMoveAndPressedBackground(QColor color)
{
    QRX_D(QRXButton);
    d->useBackgroundGradient = false;
    d->backgroundColor = color;
    d->backgroundImage = QImage();
}

void QRXButton::setUnderMoveAndPressedBackground(QGradient gradient)
{
    QRX_D(QRXButton);
    d->useBackgroundGradient = true;
    d->backgroundGradient = gradient;
    d->backgroundColor = QColor();
    d->backgroundImage = QImage();
}

QSize QRXButton::sizeHint() const
{
    const QSize size = qrx_d_func()->contentSize;
    return size.isEmpty() ? QSize(100, 100) : size;
}

void QRXButton::resizeEvent(QResizeEvent* event)
{
    qrx_d_func()->contentSize = event->size();
    QAbstractButton::resizeEvent(event);
}

void QRXButton::paintEvent(QPaintEvent*)
{
    QRX_D(QRXButton);
    const QRXConfig* config = QRXConfig::Instance();
    const QSize savedSize = d->contentSize;
    const bool pressedLook = isDown() || isChecked();
    QPainter painter(this);

    if (!d->flat) {
        painter.save();
        if (d->borderVisible) {
            QPen pen = painter.pen();
            pen.setWidth(1);
            pen.setColor(QRXPainterHelper::ButtonNotFlatBorderColor());
            painter.setPen(pen);
        } else {
            painter.setPen(Qt::NoPen);
        }
        if (pressedLook)
            painter.setBrush(Qt::NoBrush);
        else
            painter.setBrush(QRXPainterHelper::GenerationButtonNotFlatBackgroundColor());
        if (d->borderVisible) {
            d->contentSize -= QSize(2, 2);
            painter.drawRect(QRect(0, 0, d->contentSize.width() + 1, d->contentSize.height() + 1));
        } else {
            painter.drawRect(QRect(QPoint(0, 0), d->contentSize));
        }
        painter.restore();
    }

    if (isEnabled() && pressedLook) {
        const int o = (!d->flat && d->borderVisible) ? 1 : 0;
        const QRect area(QPoint(o, o), d->contentSize);
        if (!d->backgroundImage.isNull())
            painter.drawImage(area, d->backgroundImage);
        else if (d->backgroundColor.isValid())
            painter.fillRect(area, d->backgroundColor);
        else if (d->useBackgroundGradient)
            painter.fillRect(area, QBrush(d->backgroundGradient));
        else if (d->buttonType == OnlyText || !d->flat)
            painter.fillRect(area, QBrush(QRXPainterHelper::GenerationMoveAndPressedBackgroundColor()));
    }

    if (d->buttonType == OnlyImage || d->buttonType == MixPattern) {
        const QPoint offset = d->flat ? QPoint(0, 0) : QPoint(1, 1);
        QIcon icon;
        if (isEnabled()) {
            if (isDown())
                icon = d->pressedImage.isNull() ? d->normalImage : d->pressedImage;
            else
                icon = d->normalImage;
        } else {
            icon = d->disabledImage.isNull() ? d->normalImage : d->disabledImage;
        }
        if (!icon.isNull())
            d->DrawStateIcon(&painter, offset, icon);
    }

    const QFontMetrics metrics = fontMetrics();
    const int textWidth = metrics.horizontalAdvance(d->text);
    if (d->buttonType == OnlyText) {
        const ButtonStruct record = config->GetTextButtonConfig();
        painter.save();
        if (isDown())
            painter.setPen(record.pressedColor);
        else if (!isEnabled())
            painter.setPen(record.disabledColor);
        const Qt::Alignment align = width() <= textWidth ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
        painter.drawText(rect(), align, d->text);
        painter.restore();
    } else if (d->buttonType == MixPattern && !d->text.isEmpty()) {
        const ButtonStruct record = config->GetMixButtonConfig();
        painter.save();
        if (isDown())
            painter.setPen(record.pressedColor);
        else if (!isEnabled())
            painter.setPen(record.disabledColor);
        const QSize imageSize = d->normalImageSize.isEmpty() ? QSize(30, 31) : d->normalImageSize;
        const QSize& content = d->contentSize;
        if (d->orientation == Qt::Vertical) {
            const int y = (content.height() - imageSize.height() - d->imageTextSpace - metrics.height()) / 2
                          + imageSize.height() + d->imageTextSpace;
            const Qt::Alignment align = content.width() < textWidth ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
            painter.drawText(QRect(0, y, content.width(), metrics.height()), align, d->text);
        } else {
            const int x = imageSize.width() + d->imageTextSpace;
            painter.drawText(QRect(x, 0, content.width() - x, content.height()), Qt::AlignLeft | Qt::AlignVCenter, d->text);
        }
        painter.restore();
    }

    d->contentSize = savedSize;
    painter.end();
    adjustSize();
}
