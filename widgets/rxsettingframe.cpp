/*
 * Draws the settings frame into a new transparent image of the given size; the widget lends only
 * its font.
 */
#include "rxsettingframe.h"

#include "qrxpainterhelper.h"

#include <QPainter>
#include <QWidget>

QImage RxSettingFrame::Render(const QWidget* widget, const QSize& size, int titleHeight, bool fillBody)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A size Qt cannot allocate, such as a zero width, gives a null image, which is returned as
    // is.
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    const int w = size.width();
    const int h = size.height();
    const int t = titleHeight;

    QPainter painter(&image);
    painter.save();
    painter.setFont(widget->font());
    painter.setPen(Qt::NoPen);

    QLinearGradient strip(0, 0, 0, 1);
    // Bounding-box mode stretches the gradient over the strip, so for a titleHeight of 30 the two
    // colours span those 30 rows.
    strip.setCoordinateMode(QGradient::ObjectBoundingMode);
    strip.setColorAt(0, QColor(71, 93, 110));
    strip.setColorAt(1, QColor(45, 61, 76));
    const QSize radii[4] = { QSize(0, 0), QSize(0, 0), QSize(0, 0), QSize(0, 0) };
    int borders[4] = { 0, 0, 0, 0 };
    // The caller's antialiasing setting is put back afterwards, so only the strip is smoothed.
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(QRXPainterHelper::BorderClip(QRect(0, 0, w, t), radii, borders), strip);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);

    if (fillBody)
        painter.fillRect(QRect(0, t, w, h - t), QColor(30, 43, 57, 255));

    const QPen pen(QColor(70, 71, 71), 1);
    painter.setPen(pen);
    // Lines sit one pen width in from the right and bottom edges: for 200 by 100 they fall at x
    // 199 and y 99, the last pixels inside the image.
    const int p = pen.width();
    painter.drawLine(0, t, 0, h - p);
    painter.drawLine(0, h - p, w - p, h - p);
    painter.drawLine(w - p, h - p, w - p, t);
    painter.restore();
    return image;
}
