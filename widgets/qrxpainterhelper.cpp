/*
 * Supplies the suite's fixed colours and gradients, and the geometry for boxes with a border width
 * per edge and a radius per corner. Radii travel as four-element arrays in the order top-left,
 * top-right, bottom-left, bottom-right. Borders and colours use four-element arrays indexed by the
 * Edge values. Every shape or border routine first runs NormalizeRadii, which zeroes corner pairs
 * that would overlap. RoundedPath then traces the outline along the middle of the border;
 * BorderClip returns that outline as it is, and RoundRectWithLabelClip unites it with a pointer
 * triangle. DrawBorder paints each straight edge with DrawEdge and its curved ends with
 * DrawRoundedCorners.
 */
#include "qrxpainterhelper.h"

#include <QPainter>
#include <QPolygonF>

namespace {
// The values double as indexes into the borders and colors arrays, so callers must fill those
// arrays in this order: top, left, bottom, right.
enum Edge { TopEdge = 0, LeftEdge = 1, BottomEdge = 2, RightEdge = 3 };
}

QColor QRXPainterHelper::MoveBackgroundColor()
{
    return QColor(0x32, 0x48, 0x65);
}

QColor QRXPainterHelper::ButtonNotFlatBorderColor()
{
    return QColor(0x6a, 0x6b, 0x6b);
}

QColor QRXPainterHelper::DialogBorderColor()
{
    return QColor(0x3e, 0x3e, 0x3e);
}

QColor QRXPainterHelper::DialogBackgroundColor()
{
    // Alpha 160 of 255 leaves the dialog background partly see-through.
    return QColor(0x0a, 0x12, 0x1e, 160);
}

QColor QRXPainterHelper::RoundRectWithLabelColor()
{
    return QColor(0xb5, 0xd0, 0xfd);
}

QColor QRXPainterHelper::RoundRectWithLabelAlternativeColor()
{
    return QColor(0xfa, 0xdf, 0x92);
}

QLinearGradient QRXPainterHelper::GenerationMoveAndPressedBackgroundColor()
{
    // ObjectBoundingMode makes the 0..1 coordinates relative to whatever shape is filled, so the
    // gradient spans top to bottom at any size. The stops at 0.65 and 0.66 sit almost together and
    // give a hard step instead of a blend.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, QColor(0x3e, 0xb9, 0xd6));
    gradient.setColorAt(0.26, QColor(0x1e, 0x89, 0xb1));
    gradient.setColorAt(0.65, QColor(0x01, 0x5d, 0x90));
    gradient.setColorAt(0.66, QColor(0x01, 0x46, 0x7b));
    gradient.setColorAt(0.9, QColor(0x01, 0x51, 0x8c));
    gradient.setColorAt(1, QColor(0x03, 0x55, 0x8f));
    return gradient;
}

QLinearGradient QRXPainterHelper::GenerationButtonNotFlatBackgroundColor()
{
    // The gradient runs from (0,1) to (0,0), so stop 0 lies at the bottom of the filled shape.
    QLinearGradient gradient(0, 1, 0, 0);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, QColor(0x21, 0x3d, 0x4e));
    gradient.setColorAt(0.3, QColor(0x4b, 0x75, 0x8d));
    gradient.setColorAt(0.45, QColor(0x5b, 0x8b, 0xa3));
    gradient.setColorAt(1, QColor(0x6b, 0xa2, 0xb9));
    return gradient;
}

// Negative sizes are first raised to 0. Then any pair of corners whose radii together exceed the
// side drops both to zero, checked for top, bottom, left and right in turn. For example, a
// 100-wide rect with top radii 60 and 50 loses both top corners, and a corner zeroed this way also
// counts as zero in the later height checks.
void QRXPainterHelper::NormalizeRadii(const QRect& rect, const QSize* radii,
                                      QSize* tl, QSize* tr, QSize* bl, QSize* br)
{
    *tl = radii[0].expandedTo(QSize(0, 0));
    *tr = radii[1].expandedTo(QSize(0, 0));
    *bl = radii[2].expandedTo(QSize(0, 0));
    *br = radii[3].expandedTo(QSize(0, 0));
    if (tl->width() + tr->width() > rect.width())
        *tl = *tr = QSize(0, 0);
    if (bl->width() + br->width() > rect.width())
        *bl = *br = QSize(0, 0);
    if (tl->height() + bl->height() > rect.height())
        *tl = *bl = QSize(0, 0);
    if (tr->height() + br->height() > rect.height())
        *tr = *br = QSize(0, 0);
}

// The outline starts at the left end of the top edge and runs right, down, left and up through
// each corner arc. Each side is offset inward by half its border width, so a pen of that width
// would straddle the path. arcTo adds a line to each arc's start, and its negative spans turn
// clockwise on screen.
QPainterPath QRXPainterHelper::RoundedPath(const QRect& rect, const QSize& tl, const QSize& tr,
                                           const QSize& bl, const QSize& br, const int* borders)
{
    const int T = borders[TopEdge];
    const int L = borders[LeftEdge];
    const int B = borders[BottomEdge];
    const int R = borders[RightEdge];
    const qreal x = rect.x();
    const qreal y = rect.y();
    const qreal right = x + rect.width();
    const qreal bottom = y + rect.height();

    QPainterPath path;
    const qreal y0 = y + T / 2.0;
    path.moveTo(x + tl.width(), y0);
    path.lineTo(right - tr.width(), y0);
    const qreal xr = right - R / 2.0;
    // Each corner's ellipse box is twice the radius minus the border. For example, radius 10 and
    // right border 2 give a box 18 wide that ends at right - 1, the middle of that border.
    path.arcTo(QRectF(xr - 2 * tr.width() + R, y0, 2 * tr.width() - R, 2 * tr.height() - T), 90, -90);
    path.lineTo(xr, bottom - br.height());
    const qreal yb = bottom - B / 2.0;
    path.arcTo(QRectF(xr - 2 * br.width() + R, yb - 2 * br.height() + B, 2 * br.width() - R, 2 * br.height() - B), 0, -90);
    path.lineTo(x + bl.width(), yb);
    const qreal xl = x + L / 2.0;
    path.arcTo(QRectF(xl, bottom - 2 * bl.height() + B / 2, 2 * bl.width() - L, 2 * bl.height() - B), 270, -90);
    path.lineTo(xl, y + tl.height());
    path.arcTo(QRectF(xl, y + T / 2, 2 * tl.width() - L, 2 * tl.height() - T), 180, -90);
    path.closeSubpath();
    return path;
}

// Normalises the radii so that overlapping corners are dropped, then traces the outline from them.
QPainterPath QRXPainterHelper::BorderClip(QRect rect, const QSize* radii, int* borders)
{
    QSize tl, tr, bl, br;
    NormalizeRadii(rect, radii, &tl, &tr, &bl, &br);
    return RoundedPath(rect, tl, tr, bl, br, borders);
}

QPainterPath QRXPainterHelper::RoundRectWithLabelClip(const QRect& rect, const QSize* radii, int* borders,
                                                      const QRect& label)
{
    QSize tl, tr, bl, br;
    NormalizeRadii(rect, radii, &tl, &tr, &bl, &br);
    // When every corner has been zeroed, an empty path comes back, so a box with square corners
    // gets no label clip at all.
    if (tl.isNull() && tr.isNull() && bl.isNull() && br.isNull())
        return QPainterPath();
    const QPainterPath rounded = RoundedPath(rect, tl, tr, bl, br, borders);

    QPainterPath triangle;
    // A label that starts left of the box gets a triangle pointing left: its tip is at the label's
    // left middle and its base lies on the label's right side. Otherwise the base is on the
    // label's left side and the tip points right.
    if (label.x() < rect.x()) {
        triangle.moveTo(label.x(), label.y() + label.height() / 2);
        triangle.lineTo(label.right(), label.y());
        triangle.lineTo(label.right(), label.bottom());
    } else {
        triangle.moveTo(label.x(), label.y());
        triangle.lineTo(label.right(), label.y() + label.height() / 2);
        triangle.lineTo(label.x(), label.bottom());
    }
    triangle.closeSubpath();
    // united merges the two areas into one outline, so the pointer and the box clip as a single
    // shape.
    return rounded.united(triangle);
}

// Edges are painted bottom, right, left, top, and each only when its width is above 0. At a corner
// with no radius, the neighbouring border width is passed to DrawEdge as a dw value, so the two
// straight edges meet on a slant instead of overlapping. At a rounded corner the edge stops short
// by the radius, and DrawRoundedCorners fills that gap.
void QRXPainterHelper::DrawBorder(QPainter* painter, const QRect& rect, const int* borders,
                                  const QBrush* colors, const QSize* radii)
{
    QSize tl, tr, bl, br;
    NormalizeRadii(rect, radii, &tl, &tr, &bl, &br);
    const qreal x = rect.x();
    const qreal y = rect.y();
    const qreal w = rect.width();
    const qreal h = rect.height();
    const int T = borders[TopEdge];
    const int L = borders[LeftEdge];
    const int B = borders[BottomEdge];
    const int R = borders[RightEdge];

    if (B > 0) {
        // For example, a bottom border of 3 with a square bottom-left corner and a left border of
        // 2 makes dw1 = 2, which pulls the bottom edge's inner end in by 2 pixels.
        const qreal dw1 = bl.width() ? 0 : L;
        const qreal dw2 = br.width() ? 0 : R;
        DrawEdge(painter, x + bl.width(), y + h - B, x + w - br.width(), y + h, dw1, dw2, BottomEdge, colors[BottomEdge]);
        if (bl.width() || br.width())
            DrawRoundedCorners(painter, x + bl.width(), y + h - B, x + w - br.width(), y + h, bl, br, BottomEdge, colors[BottomEdge]);
    }
    if (R > 0) {
        const qreal dw1 = tr.height() ? 0 : T;
        const qreal dw2 = br.height() ? 0 : B;
        DrawEdge(painter, x + w - R, y + tr.height(), x + w, y + h - br.height(), dw1, dw2, RightEdge, colors[RightEdge]);
        if (tr.height() || br.height())
            DrawRoundedCorners(painter, x + w - R, y + tr.height(), x + w, y + h - br.height(), tr, br, RightEdge, colors[RightEdge]);
    }
    if (L > 0) {
        const qreal dw1 = tl.height() ? 0 : T;
        const qreal dw2 = bl.height() ? 0 : B;
        DrawEdge(painter, x, y + tl.height(), x + L, y + h - bl.height(), dw1, dw2, LeftEdge, colors[LeftEdge]);
        if (tl.height() || bl.height())
            DrawRoundedCorners(painter, x, y + tl.height(), x + L, y + h - bl.height(), tl, bl, LeftEdge, colors[LeftEdge]);
    }
    if (T > 0) {
        const qreal dw1 = tl.width() ? 0 : L;
        const qreal dw2 = tr.width() ? 0 : R;
        DrawEdge(painter, x + tl.width(), y, x + w - tr.width(), y + T, dw1, dw2, TopEdge, colors[TopEdge]);
        if (tl.width() || tr.width())
            DrawRoundedCorners(painter, x + tl.width(), y, x + w - tr.width(), y + T, tl, tr, TopEdge, colors[TopEdge]);
    }
}

void QRXPainterHelper::DrawEdge(QPainter* painter, qreal x1, qreal y1, qreal x2, qreal y2,
                                qreal dw1, qreal dw2, int edge, QBrush brush)
{
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    const qreal width = (edge == TopEdge || edge == BottomEdge) ? y2 - y1 : x2 - x1;
    // width is the edge's thickness. A 1-pixel edge, or one with no slant at either end, is drawn
    // as a plain rectangle.
    if (width == 1 || (dw1 == 0 && dw2 == 0)) {
        painter->drawRect(QRectF(x1, y1, x2 - x1, y2 - y1));
    } else {
        QPolygonF quad;
        switch (edge) {
        case TopEdge:
            // For every edge the outer side keeps its full length, while the inner side is
            // shortened by dw1 at its start and dw2 at its end, which forms a trapezoid.
            quad << QPointF(x1, y1) << QPointF(x1 + dw1, y2) << QPointF(x2 - dw2, y2) << QPointF(x2, y1);
            break;
        case LeftEdge:
            quad << QPointF(x1, y1) << QPointF(x1, y2) << QPointF(x2, y2 - dw2) << QPointF(x2, y1 + dw1);
            break;
        case BottomEdge:
            quad << QPointF(x1 + dw1, y1) << QPointF(x1, y2) << QPointF(x2, y2) << QPointF(x2 - dw2, y1);
            break;
        default:
            quad << QPointF(x1, y1 + dw1) << QPointF(x1, y2 - dw2) << QPointF(x2, y2) << QPointF(x2, y1);
            break;
        }
        painter->drawConvexPolygon(quad);
    }
    painter->restore();
}

void QRXPainterHelper::DrawRoundedCorners(QPainter* painter, qreal x1, qreal y1, qreal x2, qreal y2,
                                          const QSizeF& r1, const QSizeF& r2, int edge, QBrush brush)
{
    // The pen is as wide as the edge is thick, and each arc's box is shrunk by that width and
    // shifted by half of it. That way the stroke's outer rim lands on the corner's outer curve.
    const qreal pw = (edge == TopEdge || edge == BottomEdge) ? y2 - y1 : x2 - x1;
    const qreal half = pw / 2;
    painter->save();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(brush, pw, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    auto arc = [&](qreal ax, qreal ay, const QSizeF& r, qreal start, qreal span) {
        const QRectF box(ax, ay, 2 * r.width() - pw, 2 * r.height() - pw);
        // drawArc takes sixteenths of a degree, so 45 becomes 720. Each call draws 45 degrees,
        // half of a corner; the neighbouring edge paints the other half in its own colour.
        painter->drawArc(box, qRound(start * 16), qRound(span * 16));
    };
    switch (edge) {
    case TopEdge:
        // r1 is the corner at the edge's start (left for top and bottom, top for left and right)
        // and r2 the corner at its end. An empty size means a square corner, which is skipped.
        if (!r1.isEmpty())
            arc(x1 - r1.width() + half, y1 + half, r1, 135, -45);
        if (!r2.isEmpty())
            arc(x2 - r2.width() + half, y1 + half, r2, 45, 45);
        break;
    case LeftEdge:
        if (!r1.isEmpty())
            arc(x1 + half, y1 - r1.height() + half, r1, 135, 45);
        if (!r2.isEmpty())
            arc(x1 + half, y2 - r2.height() + half, r2, 180, 45);
        break;
    case BottomEdge:
        if (!r1.isEmpty())
            arc(x1 - r1.width() + half, y2 - 2 * r1.height() + half, r1, -90, -45);
        if (!r2.isEmpty())
            arc(x2 - r2.width() + half, y2 - 2 * r2.height() + half, r2, -90, 45);
        break;
    default:
        if (!r1.isEmpty())
            arc(x2 - 2 * r1.width() + half, y1 - r1.height() + half, r1, 45, -45);
        if (!r2.isEmpty())
            arc(x2 - 2 * r2.width() + half, y2 - r2.height() + half, r2, 315, 45);
        break;
    }
    painter->restore();
}
