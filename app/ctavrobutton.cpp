#include "ctavrobutton.h"
#include "ctavrobutton_p.h"

#include "ctavropainterhelper.h"

#include <QPainter>
#include <QResizeEvent>

namespace {
const int InitialWidth = 45;
const int InitialHeight = 50;
}

CTavroButtonPrivate::CTavroButtonPrivate()
    : imageTextSpace(0)
    , buttonType(CTavroButton::MixPattern)
    , flat(true)
    , orientation(Qt::Vertical)
    , marginVSpace(0)
    , marginHSpace(0)
    , normalImageSize(0, 0)
    , resizePolicy(CTavroButton::Expanding)
    , useBackgroundGradient(false)
    , borderVisible(true)
{
}

CTavroButtonPrivate::~CTavroButtonPrivate() = default;

void CTavroButtonPrivate::init()
{
    TAVRO_Q(CTavroButton);
    // The program's buttons have a look of their own, not the library's.
    q->setAttribute(Qt::WA_Hover);
    q->setFocusPolicy(Qt::NoFocus);
    QPalette palette = q->palette();
    palette.setColor(QPalette::ButtonText, QColor(255, 255, 255, 255));
    q->setPalette(palette);
    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSize(13);
    font.setWeight(50);
    font.setItalic(false);
    q->setFont(font);
    q->setCheckable(false);
    q->resize(InitialWidth, InitialHeight);

    normalImage = QIcon();
    pressedImage = QIcon();
    imageTextSpace = 1;
    buttonType = CTavroButton::MixPattern;
    flat = true;
    text.clear();
    orientation = Qt::Vertical;
    disabledImage = QIcon();
    contentSize = QSize(InitialWidth, InitialHeight);
    marginVSpace = 1;
    marginHSpace = 1;
    normalImageSize = QSize(0, 0);
    resizePolicy = CTavroButton::Expanding;
    backgroundImage = QImage();
    backgroundColor = QColor();
    backgroundGradient = QGradient();
    useBackgroundGradient = false;
    borderVisible = true;
}

void CTavroButtonPrivate::CalculateSize()
{
    TAVRO_Q(CTavroButton);
    const QFontMetrics metrics = q->fontMetrics();
    const int textWidth = metrics.horizontalAdvance(text);
    const int fontHeight = metrics.height();
    switch (buttonType) {
    case CTavroButton::OnlyImage:
        contentSize = normalImageSize;
        break;
    case CTavroButton::MixPattern:
        if (text.isEmpty())
            contentSize = normalImageSize;
        else if (orientation == Qt::Horizontal)
            contentSize = QSize(normalImageSize.width() + textWidth + imageTextSpace, normalImageSize.height());
        else
            contentSize = QSize(qMax(normalImageSize.width(), textWidth) + imageTextSpace,
                                normalImageSize.height() + imageTextSpace + fontHeight);
        break;
    case CTavroButton::OnlyText:
        contentSize = QSize(textWidth + 2 * marginHSpace, fontHeight + 2 * marginVSpace);
        break;
    }
    if (!flat)
        contentSize += QSize(2, 2);
}

void CTavroButtonPrivate::ApplyExpanding()
{
    TAVRO_Q(CTavroButton);
    if (resizePolicy != CTavroButton::Expanding)
        return;
    CalculateSize();
    q->resize(contentSize);
}

QSize CTavroButtonPrivate::FirstIconSize(const QIcon& icon)
{
    if (icon.isNull())
        return QSize();
    const QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
    return sizes.isEmpty() ? QSize() : sizes.first();
}

void CTavroButtonPrivate::DrawStateIcon(QPainter* painter, const QPoint& offset, const QIcon& icon)
{
    const QFontMetrics metrics = tavro_q_func()->fontMetrics();
    QSize imageSize = FirstIconSize(icon);
    if (imageSize.width() > contentSize.width())
        imageSize = contentSize; // too wide: drawn at the full content size
    const QPixmap pixmap = icon.pixmap(imageSize, QIcon::Normal, QIcon::Off);

    QPoint position;
    if (buttonType == CTavroButton::OnlyImage || text.isEmpty()) {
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

CTavroButton::CTavroButton(QWidget* parent)
    : QAbstractButton(parent)
    , CTavroBaseObject(*new CTavroButtonPrivate)
{
    tavro_d_func()->init();
}

CTavroButton::CTavroButton(CTavroButtonPrivate& dd, QWidget* parent)
    : QAbstractButton(parent)
    , CTavroBaseObject(dd)
{
    tavro_d_func()->init();
}

CTavroButton::~CTavroButton() = default;

void CTavroButton::SetNormalImage(const QIcon& icon)
{
    TAVRO_D(CTavroButton);
    d->normalImage = icon;
    if (d->resizePolicy == Expanding) {
        d->normalImageSize = CTavroButtonPrivate::FirstIconSize(icon);
        d->ApplyExpanding();
    }
    update();
}

QIcon CTavroButton::GetNormalImage() const
{
    return tavro_d_func()->normalImage;
}

void CTavroButton::SetPressedImage(const QIcon& icon)
{
    tavro_d_func()->pressedImage = icon;
    update();
}

QIcon CTavroButton::GetPressedImage() const
{
    return tavro_d_func()->pressedImage;
}

void CTavroButton::SetDisabledImage(const QIcon& icon)
{
    tavro_d_func()->disabledImage = icon;
    update();
}

QIcon CTavroButton::GetDisabledImage() const
{
    return tavro_d_func()->disabledImage;
}

void CTavroButton::SetImageTextSpace(const int& space)
{
    TAVRO_D(CTavroButton);
    d->imageTextSpace = space;
    d->ApplyExpanding();
    update();
}

int CTavroButton::GetImageTextSpace() const
{
    return tavro_d_func()->imageTextSpace;
}

void CTavroButton::SetButtonType(const ButtonType& type)
{
    TAVRO_D(CTavroButton);
    QPalette pal = palette();
    pal.setColor(QPalette::ButtonText, QColor(155, 0, 210));
    setPalette(pal);
    d->buttonType = type;
    d->ApplyExpanding();
    update();
}

CTavroButton::ButtonType CTavroButton::GetButtonType() const
{
    return tavro_d_func()->buttonType;
}

void CTavroButton::SetText(const QString& text)
{
    TAVRO_D(CTavroButton);
    d->text = text;
    d->ApplyExpanding();
    update();
}

QString CTavroButton::GetText() const
{
    return tavro_d_func()->text;
}

void CTavroButton::SetFlat(bool flat)
{
    TAVRO_D(CTavroButton);
    if (d->flat == flat)
        return;
    d->flat = flat;
    // The frame's two pixels; the widget follows at the end of the next paint.
    if (d->resizePolicy == Expanding)
        d->contentSize += flat ? QSize(-2, -2) : QSize(2, 2);
    update();
}

void CTavroButton::SetFlat(bool flat, bool border)
{
    tavro_d_func()->borderVisible = border;
    SetFlat(flat);
}

bool CTavroButton::GetFlat() const
{
    return tavro_d_func()->flat;
}

void CTavroButton::SetOrientation(Qt::Orientation orientation)
{
    TAVRO_D(CTavroButton);
    d->orientation = orientation;
    d->ApplyExpanding();
    update();
}

Qt::Orientation CTavroButton::GetOrientation() const
{
    return tavro_d_func()->orientation;
}

QSize CTavroButton::GetNormalImageSize() const
{
    return tavro_d_func()->normalImageSize;
}

void CTavroButton::SetResizePolicy(ResizePolicy policy)
{
    tavro_d_func()->resizePolicy = policy;
}

CTavroButton::ResizePolicy CTavroButton::GetResizePolicy() const
{
    return tavro_d_func()->resizePolicy;
}

void CTavroButton::setUnderMoveAndPressedBackground(QImage image)
{
    TAVRO_D(CTavroButton);
    d->useBackgroundGradient = false;
    d->backgroundImage = image;
    d->backgroundColor = QColor();
}

void CTavroButton::setUnderMoveAndPressedBackground(QColor color)
{
    TAVRO_D(CTavroButton);
    d->useBackgroundGradient = false;
    d->backgroundColor = color;
    d->backgroundImage = QImage();
}

void CTavroButton::setUnderMoveAndPressedBackground(QGradient gradient)
{
    TAVRO_D(CTavroButton);
    d->useBackgroundGradient = true;
    d->backgroundGradient = gradient;
    d->backgroundColor = QColor();
    d->backgroundImage = QImage();
}

QSize CTavroButton::sizeHint() const
{
    const QSize size = tavro_d_func()->contentSize;
    return size.isEmpty() ? QSize(100, 100) : size;
}

void CTavroButton::resizeEvent(QResizeEvent* event)
{
    tavro_d_func()->contentSize = event->size();
    QAbstractButton::resizeEvent(event);
}

void CTavroButton::paintEvent(QPaintEvent*)
{
    TAVRO_D(CTavroButton);
    const QSize savedSize = d->contentSize;
    const bool pressedLook = isDown() || isChecked();
    QPainter painter(this);

    if (!d->flat) {
        painter.save();
        if (d->borderVisible) {
            QPen pen = painter.pen();
            pen.setWidth(1);
            pen.setColor(CTavroPainterHelper::ButtonNotFlatBorderColor());
            painter.setPen(pen);
        } else {
            painter.setPen(Qt::NoPen);
        }
        if (pressedLook)
            painter.setBrush(Qt::NoBrush);
        else
            painter.setBrush(CTavroPainterHelper::GenerationButtonNotFlatBackgroundColor());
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
            painter.fillRect(area, QBrush(CTavroPainterHelper::GenerationMoveAndPressedBackgroundColor()));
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
        painter.save();
        if (isDown())
            painter.setPen(QColor(150, 150, 150));
        else if (!isEnabled())
            painter.setPen(QColor(100, 100, 100));
        const Qt::Alignment align = width() <= textWidth ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
        painter.drawText(rect(), align, d->text);
        painter.restore();
    } else if (d->buttonType == MixPattern && !d->text.isEmpty()) {
        painter.save();
        if (isDown())
            painter.setPen(QColor(50, 100, 200));
        else if (!isEnabled())
            painter.setPen(QColor(140, 140, 140));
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
