/*
 * Shared static logic for a styled push button, parameterised on the button class and a look that
 * supplies start values, per-type colour and font, and text pens. Setters store into
 * RxButtonFields and, under the Expanding resize policy, recompute contentSize from text width,
 * font height, the normal image's first available size and the spacing, then resize the widget to
 * it. Paint draws in a fixed order, frame, pressed background, state icon and text, all placed
 * from contentSize. The frame may shrink contentSize while drawing, so Paint restores it
 * afterwards and then calls adjustSize.
 */
#ifndef RXBUTTONCORE_H
#define RXBUTTONCORE_H

#include "qrxpainterhelper.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGradient>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>

#include <optional>

// The styled button's logic, written once for the library's QRXButton and
// TavroDiag's CTavroButton. Header only and hidden: each of the two compiles
// its own copy, for its own public class and with its own look, which says
// where colours, font and start sizes come from.
//
// A look is a class with
//   static RxButtonStart Start();
//   static RxButtonTypeLook TypeLook(typename Button::ButtonType type);
//   static RxButtonTextPens TextPens(typename Button::ButtonType type);

// What a new button starts with.
struct Q_DECL_HIDDEN RxButtonStart
{
    QColor textColour; // invalid: the palette keeps its own
    QFont font;
    // Both the widget's first size and the first contentSize.
    QSize size;
    // Pixels: imageTextSpace separates image and text, and the two margins pad OnlyText content on
    // each side.
    int imageTextSpace;
    int marginVSpace;
    int marginHSpace;
};

// What a change of button type applies.
struct Q_DECL_HIDDEN RxButtonTypeLook
{
    QColor textColour; // invalid: the palette keeps its own
    std::optional<QFont> font; // none: the font stays
};

// The text pen while the button is down and while it is disabled.
struct Q_DECL_HIDDEN RxButtonTextPens
{
    // When the button is neither down nor disabled, the painter keeps its current pen.
    QColor pressed;
    QColor disabled;
};

// The state of a button: the first bases of QRXButtonPrivate and
// CTavroButtonPrivate after the private-data base.
template <class Button>
struct Q_DECL_HIDDEN RxButtonFields
{
    // Drawn when the button is up, and used instead of pressedImage or disabledImage whenever
    // those are null.
    QIcon normalImage;
    QIcon pressedImage;
    int imageTextSpace = 0;
    typename Button::ButtonType buttonType = Button::MixPattern;
    bool flat = true;
    QString text;
    Qt::Orientation orientation = Qt::Vertical;
    QIcon disabledImage;
    // The area the content is laid out in; Expanding resizes the widget to it, and a bordered
    // frame shrinks it by 2 x 2 for the length of one paint.
    QSize contentSize;
    int marginVSpace = 0;
    int marginHSpace = 0;
    // First available size of normalImage, measured only under Expanding; while empty, PaintText
    // places the text as if for a 30 x 31 image.
    QSize normalImageSize = QSize(0, 0);
    // Under Expanding the text, type, spacing, orientation and normal-image setters resize the
    // widget; other policies leave the size to the caller.
    typename Button::ResizePolicy resizePolicy = Button::Expanding;
    // Used only by the pressed background, in this order of preference: image, colour, gradient.
    QImage backgroundImage;
    QColor backgroundColor;
    QGradient backgroundGradient;
    bool useBackgroundGradient = false;
    // Matters only when not flat: it decides whether the frame is outlined and whether it takes
    // the outer pixels.
    bool borderVisible = true;
};

template <class Button, class Look>
struct Q_DECL_HIDDEN RxButtonCore
{
    using Fields = RxButtonFields<Button>;
    using ButtonType = typename Button::ButtonType;

    // Resets every field to its default before applying the look's start values, so any earlier
    // state is discarded.
    static void Init(Button* q, Fields* d)
    {
        const RxButtonStart start = Look::Start();
        // Hover makes the widget repaint when the mouse enters or leaves it.
        q->setAttribute(Qt::WA_Hover);
        q->setFocusPolicy(Qt::NoFocus);
        QPalette palette = q->palette();
        if (start.textColour.isValid())
            palette.setColor(QPalette::ButtonText, start.textColour);
        q->setPalette(palette);
        q->setFont(start.font);
        q->setCheckable(false);
        q->resize(start.size);

        *d = Fields();
        // Only these four come from the look; the rest keep the defaults just restored.
        d->imageTextSpace = start.imageTextSpace;
        d->contentSize = start.size;
        d->marginVSpace = start.marginVSpace;
        d->marginHSpace = start.marginHSpace;
    }

    // Vertical MixPattern with a 32 x 32 image, text 50 wide, font height 16 and spacing 4 gives
    // (max(32, 50) + 4) x (32 + 4 + 16) = 54 x 52; a non-flat button adds 2 x 2, giving 56 x 54.
    static void CalculateSize(const Button* q, Fields* d)
    {
        const QFontMetrics metrics = q->fontMetrics();
        const int textWidth = metrics.horizontalAdvance(d->text);
        const int fontHeight = metrics.height();
        const QSize image = d->normalImageSize;
        switch (d->buttonType) {
        case Button::OnlyImage:
            d->contentSize = image;
            break;
        case Button::MixPattern:
            if (d->text.isEmpty())
                d->contentSize = image;
            else if (d->orientation == Qt::Horizontal)
                d->contentSize = QSize(image.width() + textWidth + d->imageTextSpace, image.height());
            else
                d->contentSize = QSize(qMax(image.width(), textWidth) + d->imageTextSpace,
                                       image.height() + d->imageTextSpace + fontHeight);
            break;
        // The image is ignored and the margins pad both sides: text 60 wide, font 16 high, margins
        // 8 and 4 give 76 x 24.
        case Button::OnlyText:
            d->contentSize = QSize(textWidth + 2 * d->marginHSpace, fontHeight + 2 * d->marginVSpace);
            break;
        }
        if (!d->flat)
            d->contentSize += QSize(2, 2);
    }

    // Other policies keep whatever sizes the widget and contentSize already have.
    static void ApplyExpanding(Button* q, Fields* d)
    {
        if (d->resizePolicy != Button::Expanding)
            return;
        CalculateSize(q, d);
        q->resize(d->contentSize);
    }

    static QSize FirstIconSize(const QIcon& icon)
    {
        // An empty QSize comes back when the icon is null or lists no sizes for Normal and Off.
        if (icon.isNull())
            return QSize();
        const QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
        return sizes.isEmpty() ? QSize() : sizes.first();
    }

    static void DrawStateIcon(const Button* q, const Fields* d, QPainter* painter, const QPoint& offset,
                              const QIcon& icon)
    {
        const QFontMetrics metrics = q->fontMetrics();
        const QSize content = d->contentSize;
        QSize imageSize = FirstIconSize(icon);
        if (imageSize.width() > content.width())
            imageSize = content; // too wide: drawn at the full content size
        const QPixmap pixmap = icon.pixmap(imageSize, QIcon::Normal, QIcon::Off);

        QPoint position;
        // Centred alone when there is no text; vertically the image tops a centred block of image,
        // spacing and one text line: for 54 x 52 content, a 32 x 32 image, spacing 4 and font 16
        // it lands at ((54 - 32) / 2, (52 - 52) / 2) = (11, 0).
        if (d->buttonType == Button::OnlyImage || d->text.isEmpty()) {
            position = QPoint((content.width() - imageSize.width()) / 2, (content.height() - imageSize.height()) / 2);
        } else if (d->orientation == Qt::Vertical) {
            position = QPoint((content.width() - imageSize.width()) / 2,
                              (content.height() - (imageSize.height() + d->imageTextSpace + metrics.height())) / 2);
        } else {
            position = QPoint(0, (content.height() - imageSize.height()) / 2);
        }
        painter->drawPixmap(offset + position, pixmap);
    }

    static void SetNormalImage(Button* q, Fields* d, const QIcon& icon)
    {
        d->normalImage = icon;
        // Outside Expanding the image is not measured, so normalImageSize keeps its last value.
        if (d->resizePolicy == Button::Expanding) {
            d->normalImageSize = FirstIconSize(icon);
            ApplyExpanding(q, d);
        }
        q->update();
    }

    static void SetPressedImage(Button* q, Fields* d, const QIcon& icon)
    {
        d->pressedImage = icon;
        q->update();
    }

    static void SetDisabledImage(Button* q, Fields* d, const QIcon& icon)
    {
        d->disabledImage = icon;
        q->update();
    }

    static void SetImageTextSpace(Button* q, Fields* d, int space)
    {
        d->imageTextSpace = space;
        ApplyExpanding(q, d);
        q->update();
    }

    static void SetButtonType(Button* q, Fields* d, ButtonType type)
    {
        // The look may change colour and font per type, which changes the text measurement, so the
        // size is recomputed after applying them.
        const RxButtonTypeLook look = Look::TypeLook(type);
        QPalette palette = q->palette();
        if (look.textColour.isValid())
            palette.setColor(QPalette::ButtonText, look.textColour);
        q->setPalette(palette);
        if (look.font)
            q->setFont(*look.font);
        d->buttonType = type;
        ApplyExpanding(q, d);
        q->update();
    }

    static void SetText(Button* q, Fields* d, const QString& text)
    {
        d->text = text;
        ApplyExpanding(q, d);
        q->update();
    }

    static void SetFlat(Button* q, Fields* d, bool flat)
    {
        // The early return keeps the two-pixel adjustment below from being applied twice.
        if (d->flat == flat)
            return;
        d->flat = flat;
        // The frame's two pixels; the widget follows at the end of the next paint.
        if (d->resizePolicy == Button::Expanding)
            d->contentSize += flat ? QSize(-2, -2) : QSize(2, 2);
        q->update();
    }

    static void SetFlat(Button* q, Fields* d, bool flat, bool border)
    {
        // The border flag is stored before the flat check, so it is kept even when flat does not
        // change.
        d->borderVisible = border;
        SetFlat(q, d, flat);
    }

    static void SetOrientation(Button* q, Fields* d, Qt::Orientation orientation)
    {
        d->orientation = orientation;
        ApplyExpanding(q, d);
        q->update();
    }

    // Each overload makes its own kind the one in effect by clearing the others; a gradient is
    // chosen through its flag rather than by testing the gradient.
    static void SetBackground(Fields* d, const QImage& image)
    {
        d->useBackgroundGradient = false;
        d->backgroundImage = image;
        d->backgroundColor = QColor();
    }

    static void SetBackground(Fields* d, const QColor& color)
    {
        d->useBackgroundGradient = false;
        d->backgroundColor = color;
        d->backgroundImage = QImage();
    }

    static void SetBackground(Fields* d, const QGradient& gradient)
    {
        d->useBackgroundGradient = true;
        d->backgroundGradient = gradient;
        d->backgroundColor = QColor();
        d->backgroundImage = QImage();
    }

    static QSize SizeHint(const Fields* d)
    {
        // An OnlyImage button with no measured image has 0 x 0 content and so hints 100 x 100.
        return d->contentSize.isEmpty() ? QSize(100, 100) : d->contentSize;
    }

    static void Paint(Button* q, Fields* d)
    {
        // PaintFrame may shrink contentSize by 2 x 2; putting the saved value back keeps that
        // shrink from adding up over repeated paints.
        const QSize savedSize = d->contentSize;
        const bool pressedLook = q->isDown() || q->isChecked();
        QPainter painter(q);

        if (!d->flat)
            PaintFrame(&painter, d, pressedLook);
        // The pressed look covers both down and checked, but only for an enabled button.
        if (q->isEnabled() && pressedLook)
            PaintPressedBackground(&painter, d);
        if (d->buttonType == Button::OnlyImage || d->buttonType == Button::MixPattern)
            PaintStateIcon(q, d, &painter);
        PaintText(q, d, &painter);

        d->contentSize = savedSize;
        // The painter must end before adjustSize, which may resize the widget and so bring another
        // paint.
        painter.end();
        q->adjustSize();
    }

private:
    // With a visible border the frame takes the outermost pixels: the
    // content shrinks by them until the end of the paint.
    static void PaintFrame(QPainter* painter, Fields* d, bool pressedLook)
    {
        painter->save();
        if (d->borderVisible) {
            QPen pen = painter->pen();
            pen.setWidth(1);
            pen.setColor(QRXPainterHelper::ButtonNotFlatBorderColor());
            painter->setPen(pen);
        } else {
            painter->setPen(Qt::NoPen);
        }
        // A pressed framed button gets no fill here; its background comes from
        // PaintPressedBackground.
        if (pressedLook)
            painter->setBrush(Qt::NoBrush);
        else
            painter->setBrush(QRXPainterHelper::GenerationButtonNotFlatBackgroundColor());
        // For 56 x 54 content, contentSize becomes 54 x 52 and the outline runs over 0..55 by
        // 0..53, so the one-pixel pen covers exactly the outer pixels.
        if (d->borderVisible) {
            d->contentSize -= QSize(2, 2);
            painter->drawRect(QRect(0, 0, d->contentSize.width() + 1, d->contentSize.height() + 1));
        } else {
            painter->drawRect(QRect(QPoint(0, 0), d->contentSize));
        }
        painter->restore();
    }

    static void PaintPressedBackground(QPainter* painter, const Fields* d)
    {
        // Inside a bordered frame the area starts at (1, 1), matching the shrunken contentSize.
        const int o = (!d->flat && d->borderVisible) ? 1 : 0;
        const QRect area(QPoint(o, o), d->contentSize);
        // The first background set wins; with none, only text buttons and framed buttons get the
        // default colour, and flat image buttons show no pressed background.
        if (!d->backgroundImage.isNull())
            painter->drawImage(area, d->backgroundImage);
        else if (d->backgroundColor.isValid())
            painter->fillRect(area, d->backgroundColor);
        else if (d->useBackgroundGradient)
            painter->fillRect(area, QBrush(d->backgroundGradient));
        else if (d->buttonType == Button::OnlyText || !d->flat)
            painter->fillRect(area, QBrush(QRXPainterHelper::GenerationMoveAndPressedBackgroundColor()));
    }

    // Checked alone keeps the normal image.
    static void PaintStateIcon(const Button* q, const Fields* d, QPainter* painter)
    {
        // Framed buttons draw the icon one pixel in, clear of the frame's outline.
        const QPoint offset = d->flat ? QPoint(0, 0) : QPoint(1, 1);
        QIcon icon;
        // Down uses pressedImage and disabled uses disabledImage, each falling back to normalImage
        // when null.
        if (q->isEnabled()) {
            if (q->isDown())
                icon = d->pressedImage.isNull() ? d->normalImage : d->pressedImage;
            else
                icon = d->normalImage;
        } else {
            icon = d->disabledImage.isNull() ? d->normalImage : d->disabledImage;
        }
        if (!icon.isNull())
            DrawStateIcon(q, d, painter, offset, icon);
    }

    static void PaintText(const Button* q, const Fields* d, QPainter* painter)
    {
        const bool onlyText = d->buttonType == Button::OnlyText;
        // Text is drawn for OnlyText always, and for MixPattern only when it is not empty.
        if (!onlyText && (d->buttonType != Button::MixPattern || d->text.isEmpty()))
            return;
        const QFontMetrics metrics = q->fontMetrics();
        const int textWidth = metrics.horizontalAdvance(d->text);
        const RxButtonTextPens pens = Look::TextPens(d->buttonType);
        painter->save();
        if (q->isDown())
            painter->setPen(pens.pressed);
        else if (!q->isEnabled())
            painter->setPen(pens.disabled);
        if (onlyText) {
            // Text wider than the button is left-aligned so its start stays visible instead of
            // being cut at both ends.
            const Qt::Alignment align = q->width() <= textWidth ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
            painter->drawText(q->rect(), align, d->text);
        } else {
            // Under Fixed the image was never measured: text goes where a 30 x 31 one leaves room.
            const QSize imageSize = d->normalImageSize.isEmpty() ? QSize(30, 31) : d->normalImageSize;
            const QSize& content = d->contentSize;
            if (d->orientation == Qt::Vertical) {
                // The text sits below the centred block: content 54 x 52, a 32 x 32 image, spacing
                // 4 and font 16 give y = (52 - 32 - 4 - 16) / 2 + 32 + 4 = 36.
                const int y = (content.height() - imageSize.height() - d->imageTextSpace - metrics.height()) / 2
                              + imageSize.height() + d->imageTextSpace;
                const Qt::Alignment align =
                    content.width() < textWidth ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
                painter->drawText(QRect(0, y, content.width(), metrics.height()), align, d->text);
            } else {
                // Text starts right after image and spacing: a 32-wide image and spacing 4 put it
                // at x 36, in the remaining content width.
                const int x = imageSize.width() + d->imageTextSpace;
                painter->drawText(QRect(x, 0, content.width() - x, content.height()), Qt::AlignLeft | Qt::AlignVCenter,
                                  d->text);
            }
        }
        painter->restore();
    }
};

#endif
