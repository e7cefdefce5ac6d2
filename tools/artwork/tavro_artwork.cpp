// Draws TavroDiag's own images into <out>/images and <out>/mydata.
#include "gifwriter.h"
#include "artworkcommon.h"

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

QImage canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Light to dark blue from top to bottom, shared by the icon and the login band.
QLinearGradient brandGradient(const QRectF& r)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor("#3EB9D6"));
    g.setColorAt(0.5, QColor("#1E89B1"));
    g.setColorAt(1, QColor("#015D90"));
    return g;
}

// Drawn on a 32-pixel grid, scaled for the desktop's larger icon sizes.
QImage tavroIcon(int size = 32)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // All coordinates below are on the 32 grid, and the scale maps them to size, for example twice
    // as large for 64.
    p.scale(size / 32.0, size / 32.0);
    const QRectF r(1.5, 1.5, 29, 29);
    p.setPen(QPen(QColor("#01467B"), 1));
    p.setBrush(brandGradient(r));
    p.drawRoundedRect(r, 6, 6);
    // setPixelSize replaces the point size of 1, so the letter is 20 grid pixels high before
    // scaling.
    QFont f("DejaVu Sans", 1, QFont::Bold);
    f.setPixelSize(20);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, "T");
    return img;
}

QImage deviceIcon()
{
    QImage img = canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Half-pixel edges make the 1-pixel outline fall on whole pixels.
    const QRectF body(6.5, 2.5, 19, 27);
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, QColor("#5a6672"));
    g.setColorAt(1, QColor("#2b333b"));
    p.setPen(QPen(QColor("#1b2127"), 1));
    p.setBrush(g);
    p.drawRoundedRect(body, 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#9fe0f0"));
    p.drawRect(QRectF(9, 5, 14, 11));
    p.setBrush(QColor("#3EB9D6"));
    p.drawEllipse(QPointF(16, 22.5), 3, 3);
    p.setBrush(QColor("#c8d0d8"));
    p.drawRect(QRectF(13, 28, 6, 3)); // connector
    return img;
}

QImage downloadIcon()
{
    QImage img = canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(1.5, 1.5, 29, 29);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor("#6cc96a"));
    g.setColorAt(1, QColor("#2e8b2e"));
    p.setPen(QPen(QColor("#22692a"), 1));
    p.setBrush(g);
    p.drawEllipse(r);
    QPainterPath arrow;
    arrow.moveTo(13, 7);
    arrow.lineTo(19, 7);
    arrow.lineTo(19, 15);
    arrow.lineTo(24, 15);
    arrow.lineTo(16, 24);
    arrow.lineTo(8, 15);
    arrow.lineTo(13, 15);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    return img;
}

// The sign-up wizard's mark beside a field whose text is acceptable.
QImage tickMark()
{
    QImage img = canvas(30, 30);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tick;
    tick.moveTo(5, 16);
    tick.lineTo(12, 23);
    tick.lineTo(25, 7);
    p.setPen(QPen(QColor("#2e8b2e"), 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    return img;
}

QImage loginBackground()
{
    // No alpha channel is needed: the gradient covers every pixel and the image is saved as BMP.
    QImage img(591, 339, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient body(0, 0, 0, 339);
    body.setColorAt(0, QColor("#f3f6f9"));
    body.setColorAt(1, QColor("#cfd8e1"));
    p.fillRect(img.rect(), body);

    const QRectF band(0, 0, 591, 56);
    p.fillRect(band, brandGradient(band));
    // The 32-pixel icon at y 12 is centred in the 56-high band: 12 + 32 + 12.
    p.drawImage(QPointF(14, 12), tavroIcon());
    QFont f("DejaVu Sans", 1, QFont::Bold);
    f.setPixelSize(20);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(56, 0, 500, 56), Qt::AlignVCenter | Qt::AlignLeft, "Tavro updrift");

    p.setPen(QPen(QColor("#9fb0c0"), 1));
    // The half-pixel y makes the 1-pixel line cover exactly row 318.
    p.drawLine(QPointF(0, 318.5), QPointF(591, 318.5));
    return img;
}

} // namespace

int main(int argc, char* argv[])
{
    return runArtworkTool(argc, argv, "tavro_artwork", [](const QDir& out) {
        out.mkpath("mydata");
        bool ok = true;
        // The desktop's icon theme (hicolor): the program's icon at the usual sizes.
        for (int size : { 48, 64, 128, 256 }) {
            const QString dir = QString("icons/hicolor/%1x%1/apps").arg(size);
            // Each size gets its own folder, created before its save; && stops at the first
            // failure.
            ok = ok && out.mkpath(dir) && tavroIcon(size).save(out.filePath(dir + "/tavrodiag.png"));
        }
        // Each save runs only if every earlier one succeeded. The BMP format is given explicitly,
        // while the other formats follow the .png suffix.
        return ok && tavroIcon().save(out.filePath("images/tavro.png"))
               && deviceIcon().save(out.filePath("images/device.png"))
               && downloadIcon().save(out.filePath("images/download.png"))
               && tickMark().save(out.filePath("images/tick.png"))
               && loginBackground().save(out.filePath("mydata/login.bmp"), "BMP")
               && writeAnimatedGif(out.filePath("images/loading.gif"), spinnerFrames(), 8);
    });
}
