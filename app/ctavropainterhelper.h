#ifndef CTAVROPAINTERHELPER_H
#define CTAVROPAINTERHELPER_H


#include <QBrush>
#include <QColor>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRect>
#include <QSize>

class QPainter;

// TavroDiag's copy of the library's painter helper, for its own button and
// bottom bar: fixed colours and gradients, and the geometry of solid
// borders with elliptical corners and of clip paths that follow them.
// Edges are numbered 0 top, 1 left, 2 bottom, 3 right; corner radii come
// in the order top-left, top-right, bottom-left, bottom-right.
class CTavroPainterHelper
{
public:
    CTavroPainterHelper() {}
    ~CTavroPainterHelper() {}

    static QColor MoveBackgroundColor();
    static QColor ButtonNotFlatBorderColor();
    static QColor DialogBorderColor();
    static QColor DialogBackgroundColor();
    static QColor RoundRectWithLabelColor();
    static QColor RoundRectWithLabelAlternativeColor();
    // Both in object-bounding coordinates: they stretch over what they fill.
    static QLinearGradient GenerationMoveAndPressedBackgroundColor();
    static QLinearGradient GenerationButtonNotFlatBackgroundColor();

    // Closed path along the middle of the border.
    static QPainterPath BorderClip(QRect rect, const QSize* radii, int* borders);
    static void DrawBorder(QPainter* painter, const QRect& rect, const int* borders,
                           const QBrush* colors, const QSize* radii);
    // The border path joined with a triangle pointing out of the label side.
    static QPainterPath RoundRectWithLabelClip(const QRect& rect, const QSize* radii, int* borders,
                                               const QRect& label);

private:
    static void NormalizeRadii(const QRect& rect, const QSize* radii,
                               QSize* tl, QSize* tr, QSize* bl, QSize* br);
    static void DrawEdge(QPainter* painter, qreal x1, qreal y1, qreal x2, qreal y2,
                         qreal dw1, qreal dw2, int edge, QBrush brush);
    static void DrawRoundedCorners(QPainter* painter, qreal x1, qreal y1, qreal x2, qreal y2,
                                   const QSizeF& r1, const QSizeF& r2, int edge, QBrush brush);
    static QPainterPath RoundedPath(const QRect& rect, const QSize& tl, const QSize& tr,
                                    const QSize& bl, const QSize& br, const int* borders);
};

#endif
