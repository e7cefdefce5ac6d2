// Draws the library's dialog images into <out>/images: the wait dialog's
// animation and the shutdown dialog's three buttons, normal and pressed.
#include "gifwriter.h"
#include "artworkcommon.h"

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Width and height in pixels of every shutdown button image.
const int Side = 85;

enum class Glyph { PowerOff, Reboot, Cancel };

// A rounded tile with a glyph; pressed tiles are darker and lit in the
// accent colour, so the press shows although the button paints no frame.
QImage shutdownButton(Glyph glyph, bool pressed)
{
    QImage img(Side, Side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // Inset by 2.5 so the border, up to 3 pixels wide, stays inside the canvas.
    const QRectF tile(2.5, 2.5, Side - 5, Side - 5);
    QLinearGradient face(tile.topLeft(), tile.bottomLeft());
    const QColor accent = glyph == Glyph::PowerOff ? QColor("#D9463E")
                          : glyph == Glyph::Reboot ? QColor("#3EB9D6")
                                                   : QColor("#9FA6AD");
    if (pressed) {
        face.setColorAt(0, QColor("#0A121E"));
        face.setColorAt(1, QColor("#1B2A3D"));
    } else {
        face.setColorAt(0, QColor("#32485F"));
        face.setColorAt(1, QColor("#1B2A3D"));
    }
    p.setPen(QPen(pressed ? accent : QColor("#6A6B6B"), pressed ? 3 : 2));
    p.setBrush(face);
    p.drawRoundedRect(tile, 14, 14);

    const QPointF c(Side / 2.0, Side / 2.0);
    QPen stroke(pressed ? accent.lighter(130) : accent, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(stroke);
    p.setBrush(Qt::NoBrush);
    const QRectF ring(c.x() - 20, c.y() - 20, 40, 40);
    switch (glyph) {
    case Glyph::PowerOff:
        // Qt arc angles are in sixteenths of a degree, and a negative sweep runs clockwise.
        p.drawArc(ring, 120 * 16, -300 * 16);
        p.drawLine(QPointF(c.x(), c.y() - 27), QPointF(c.x(), c.y() - 4));
        break;
    case Glyph::Reboot: {
        p.drawArc(ring, 60 * 16, -300 * 16);
        // Arrow head at the open end (60 degrees), pointing along the turn.
        QPainterPath head;
        // The tip lies near the ring's point at 60 degrees, which is (20 × 0.5, -20 × 0.866) from
        // the centre, shifted by (9, 2).
        const QPointF tip(c.x() + 20 * 0.5 + 9, c.y() - 20 * 0.866 + 2);
        head.moveTo(tip);
        head.lineTo(tip + QPointF(-15, -8));
        head.lineTo(tip + QPointF(-5, 12));
        head.closeSubpath();
        // The head is filled in the stroke's colour with no outline.
        p.setPen(Qt::NoPen);
        p.setBrush(stroke.color());
        p.drawPath(head);
        break;
    }
    case Glyph::Cancel:
        p.drawLine(c + QPointF(-17, -17), c + QPointF(17, 17));
        p.drawLine(c + QPointF(17, -17), c + QPointF(-17, 17));
        break;
    }
    return img;
}

} // namespace

int main(int argc, char* argv[])
{
    return runArtworkTool(argc, argv, "rx_artwork", [](const QDir& out) {
        const struct
        {
            const char* name;
            Glyph glyph;
        } buttons[] = {
            { "shutdown_poweroff", Glyph::PowerOff },
            { "shutdown_reboot", Glyph::Reboot },
            { "shutdown_cancel", Glyph::Cancel },
        };
        // Delay 8 is 80 ms per frame.
        bool ok = writeAnimatedGif(out.filePath("images/waiting.gif"), spinnerFrames(), 8);
        for (const auto& b : buttons) {
            // && skips every later save once one fails, so the tool reports failure with later
            // images unwritten.
            ok = ok && shutdownButton(b.glyph, false).save(out.filePath(QString("images/%1_normal.png").arg(b.name)));
            ok = ok && shutdownButton(b.glyph, true).save(out.filePath(QString("images/%1_press.png").arg(b.name)));
        }
        return ok;
    });
}
