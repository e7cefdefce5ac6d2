#ifndef RXBOTTOMBARCORE_H
#define RXBOTTOMBARCORE_H

#include "qrxpainterhelper.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QSize>

#include <optional>

// The bottom bar's logic, written once for the library's QRXBottomBar and
// TavroDiag's CTavroBottomBar. Header only and hidden: each of the two
// compiles its own copy, for its own bar and button classes and with its own
// look.
//
// A look is a class with
//   static RxBottomBarStart Start();
//   static constexpr bool WideButtonsTakeOneSlot; // else they keep their width

// What a new bar starts with.
struct Q_DECL_HIDDEN RxBottomBarStart
{
    QSize size;
    QColor textColour; // invalid: the palette keeps its own
    std::optional<QFont> font; // none: the widget's own
    int splitNumber;
};

// The state of a bar: the first bases of QRXBottomBarPrivate and
// CTavroBottomBarPrivate after the private-data base.
template <class Button>
struct Q_DECL_HIDDEN RxBottomBarFields
{
    QList<Button*> buttonList;
    QImage background;
    int splitNumber = 0;
    int areaWidth = 0;
};

template <class Bar, class Button, class Look>
struct Q_DECL_HIDDEN RxBottomBarCore
{
    using Fields = RxBottomBarFields<Button>;

    static void Init(Bar* q, Fields* d)
    {
        const RxBottomBarStart start = Look::Start();
        q->setGeometry(QRect(QPoint(0, 0), start.size));
        QPalette palette = q->palette();
        if (start.textColour.isValid())
            palette.setColor(QPalette::ButtonText, start.textColour);
        q->setPalette(palette);
        if (start.font)
            q->setFont(*start.font);
        d->splitNumber = start.splitNumber;
        d->areaWidth = SlotWidth(d, q->width());
        ResetSlots(d);
    }

    // No slots give 0.
    static int SlotWidth(const Fields* d, int barWidth)
    {
        return d->splitNumber > 0 ? barWidth / d->splitNumber : 0;
    }

    static void ResetSlots(Fields* d)
    {
        d->buttonList.clear();
        for (int i = 0; i < d->splitNumber; ++i)
            d->buttonList.append(nullptr);
    }

    static void RebuildBackground(const Bar* q, Fields* d)
    {
        d->background = QImage(q->size(), QImage::Format_ARGB32_Premultiplied);
        d->background.fill(0);
        QPainter painter(&d->background);
        painter.setPen(q->palette().color(q->foregroundRole()));
        painter.setFont(q->font());
        painter.drawTiledPixmap(QRect(0, 0, q->width(), q->height()), QPixmap(QStringLiteral(":/images/bottombar.png")),
                                QPoint(0, 0));
    }

    static void AddWidget(Bar* q, Fields* d, int index, Button* button)
    {
        if (!button || d->buttonList.contains(button) || index < 0 || index >= d->splitNumber)
            return;
        button->setParent(q);
        if (button->isHidden())
            button->show();
        button->setUnderMoveAndPressedBackground(QRXPainterHelper::GenerationMoveAndPressedBackgroundColor());
        d->buttonList[index] = button;
    }

    // From the right edge leftwards in slot order; empty slots take no room.
    static void Adjust(const Bar* q, const Fields* d)
    {
        int x = q->rect().right();
        Button* previous = nullptr;
        for (int i = d->buttonList.size() - 1; i >= 0; --i) {
            Button* button = d->buttonList.at(i);
            if (!button) {
                previous = nullptr;
                continue;
            }
            if (button->width() <= d->areaWidth) {
                button->resize(d->areaWidth, q->height() - 4);
                x -= d->areaWidth;
            } else {
                const bool previousWide = previous && previous->width() > d->areaWidth;
                button->resize(Look::WideButtonsTakeOneSlot ? d->areaWidth : button->width(), q->height() - 4);
                x -= button->width() + (previousWide ? 6 : 0);
            }
            button->move(x, 2);
            previous = button;
        }
    }

    // The buttons are hidden, not freed: they stay children of the bar.
    static void Clear(Fields* d)
    {
        for (Button* button : qAsConst(d->buttonList)) {
            if (button && !button->isHidden())
                button->hide();
        }
        ResetSlots(d);
    }

    static void Resized(const Bar* q, Fields* d)
    {
        d->areaWidth = SlotWidth(d, q->width());
        RebuildBackground(q, d);
        Adjust(q, d);
    }

    static void Paint(Bar* q, const Fields* d)
    {
        QPainter painter(q);
        painter.drawImage(0, 0, d->background);
    }
};

#endif
